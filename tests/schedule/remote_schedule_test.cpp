// An entry of another machine (test host beta): its line goes into that
// machine's crontab, with that machine's bin directory, and comes out of
// it when the entry moves here.
#include "schedule_fixture.h"

namespace {

using schedule_test::Schedule;

TEST_F(Schedule, EntryOfAnotherMachineIsInThatMachinesCrontab)
{
    vorntest::start_host("beta");
    ASSERT_EQ(vorntest::on_host("beta", std::string("mkdir -p /etc/default ") + vorntest::SYSTEM_RECORDS + " " +
                                            vorntest::USER_RECORDS + "/schent && printf 'VORN_SYS_PCONF=" +
                                            vorntest::SYSTEM_RECORDS + "\\nVORN_USER_PCONF=" + vorntest::USER_RECORDS +
                                            "\\n' > /etc/default/vorn.cfg && crontab -r 2>/dev/null; "
                                            "printf 'MAILTO=\"\"\\n' | crontab -")
                  .status,
              0);
    sched_ent* e = sched_ent::get_sched_ent("beta:schent/nightly");
    e->set_value(sched_ent::KEY_MINUTE, "10");
    e->set_value(sched_ent::KEY_HOUR, "2");
    e->set_value(sched_ent::KEY_MDAY, "*");
    e->set_value(sched_ent::KEY_MONTH, "*");
    e->set_value(sched_ent::KEY_WDAY, "*");
    e->set_value(sched_ent::KEY_ENABLED, "YES");
    e->set_value(sched_ent::KEY_ACTION, "beta:action/nightly");
    ASSERT_EQ(e->save(), 0);
    EXPECT_EQ(vorntest::on_host("beta", "crontab -l").out,
              "MAILTO=\"\"\n10\t2\t*\t*\t*\t/usr/lib/vorn/bin/vorn.action beta:schent/nightly beta:action/nightly\n");
    EXPECT_EQ(crontab(), "");

    // Moved here: out of beta's crontab, into this one.
    e->set_value(pconfig::KEY_MACH, host().c_str());
    ASSERT_EQ(e->save(), 0);
    EXPECT_EQ(vorntest::on_host("beta", "crontab -l").out, "MAILTO=\"\"\n");
    EXPECT_EQ(crontab(), "10\t2\t*\t*\t*\t/usr/lib/vorn/bin/vorn.action " + host() +
                             ":schent/nightly beta:action/nightly\n");
    pconfig::free_pconfig(e);
}

}  // namespace
