// A configuration exported on test host beta and imported on gamma: the
// records arrive renamed to gamma, whose crontab then holds exactly the
// enabled entries beside its own lines; a later -reschedule there puts
// every entry in again.
#include "hostconf_fixture.h"
#include "schjob/scheduledjob.h"

namespace {

using hostconf_test::ends_with;
using hostconf_test::FOREIGN;
using hostconf_test::holds;
using hostconf_test::record;

// A scheduled job made here through the classes, as the dialogs make one.
void make_schedule(const char* name, const char* enabled)
{
    scheduledjob* s = scheduledjob::get_scheduledjob(name);
    s->set_schent_value(sched_ent::KEY_ENABLED, enabled);
    s->set_job_value(vjob::KEY_RESOURCE1, (get_local_host_name() + ":tape!st0").c_str());
    ASSERT_EQ(s->save(), 0) << name;
    pconfig::free_pconfig(s);
}

// The line of the enabled entry "nightly" on host.
std::string nightly_line(const std::string& host)
{
    return "00\t23\t*\t*\t1,2,3,4,5\t/usr/lib/vorn/bin/vorn.action " + host + ":schent/nightly " + host +
           ":action/nightly\n";
}

// The machine part of the schedule entry's action on host.
std::string entry_machine(const std::string& host)
{
    const std::string entry = record("schent/nightly", host);
    const std::string prefix = "SCHENT_ACTION=";
    const size_t at = entry.find(prefix);
    if (at == std::string::npos)
        return "";
    return entry.substr(at + prefix.size(), entry.find(':', at) - at - prefix.size());
}

TEST(AcrossHosts, ExportOnBetaImportOnGammaRenamesAndReschedules)
{
    hostconf_test::set_up_machine();
    for (const char* host : {"beta", "gamma"}) {
        vorntest::start_host(host);
        hostconf_test::set_up_machine(host);
    }
    // Beta's configuration: made here, moved to beta and renamed there from
    // this host's name, as after a change of host name.
    make_schedule("nightly", "YES");
    make_schedule("weekly", "NO");
    ASSERT_EQ(vorntest::sh("tar cf /tmp/records.tar -C / usr/lib/vorn/pconfig && "
                           "rcmd beta 'tar xf - -C /' < /tmp/records.tar")
                  .status,
              0);
    vorntest::run_result r =
        vorntest::on_host("beta", "/usr/lib/vorn/bin/vorn.machupd " + get_local_host_name() + " </dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string beta = entry_machine("beta");
    EXPECT_EQ(beta.substr(0, 4), "beta") << r.err;
    const std::string beta_crontab = vorntest::on_host("beta", "crontab -l").out;
    ASSERT_EQ(beta_crontab, FOREIGN + nightly_line(beta));

    r = vorntest::on_host("beta", "/usr/lib/vorn/bin/vorn.cfgmgr export /tmp/conf.vorn");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(vorntest::sh("rcmd beta cat /tmp/conf.vorn > /tmp/conf.vorn && "
                           "rcmd gamma 'cat > /tmp/conf.vorn' < /tmp/conf.vorn")
                  .status,
              0);

    r = vorntest::on_host("gamma", "/usr/lib/vorn/bin/vorn.cfgmgr import /tmp/conf.vorn </dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Vornsafe Config Import Utility\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(Using name '" + beta + "')\n"), std::string::npos) << r.err;
    EXPECT_TRUE(ends_with(r.err, "notice: done rescheduling, success\n")) << r.err;

    // Every reference names gamma now.
    const std::string gamma = entry_machine("gamma");
    EXPECT_EQ(gamma.substr(0, 5), "gamma");
    EXPECT_TRUE(holds(record("vjob/nightly_master", "gamma"), "VJOB_RESOURCE1=\"" + gamma + ":tape!st0\""))
        << record("vjob/nightly_master", "gamma");
    EXPECT_EQ(vorntest::on_host("gamma", "grep -rlie alpha -e beta /usr/lib/vorn/pconfig").out, "");

    const std::string gamma_line = nightly_line(gamma);
    EXPECT_EQ(vorntest::on_host("gamma", "crontab -l").out, FOREIGN + gamma_line);
    EXPECT_EQ(vorntest::on_host("beta", "crontab -l").out, beta_crontab);

    // A stale line and a missing one: -reschedule takes out every line of
    // the runner and puts the enabled entries back.
    ASSERT_EQ(vorntest::on_host("gamma", "(crontab -l | grep -v schent/nightly; printf '1 1 * * * "
                                         "/usr/lib/vorn/bin/vorn.action " + gamma + ":schent/gone " + gamma +
                                             ":action/gone\\n') | crontab -")
                  .status,
              0);
    r = vorntest::on_host("gamma", "/usr/lib/vorn/bin/vorn.machupd -reschedule");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ends_with(r.err, "notice: done rescheduling, success\n")) << r.err;
    EXPECT_EQ(vorntest::on_host("gamma", "crontab -l").out, FOREIGN + gamma_line);
}

}  // namespace
