// The installer chain in a real terminal: a distribution archive of the
// stage tree installed by "vorn.install -stage2 ARCHIVE" without -terse,
// through tmux: the welcome page, the binary-set list, the remote shell
// chosen for remote transport, the autodetect page (no device on this
// machine), the scheduling offer declined, the virtual-file check skipped
// and the closing page on the screen; then the records, the marker, the
// transport link, the null device and vorn.cfg in place.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "installer_fixture.h"
#include "testsupport.h"
#include "tmux_session.h"

namespace {

using installer_test::device;
using installer_test::device_log;
using installer_test::fixture_path;
using installer_test::record_value;
using uitest::shows;

const std::string RECORDS = "/usr/lib/vorn/system/pconfig";

class FullScreenChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = vorntest::make_temp_dir();
        const char* stage = getenv("VORN_STAGE");
        ASSERT_NE(stage, nullptr);
        const std::string dist = work + "/dist";
        ASSERT_EQ(vorntest::sh("mkdir -p " + dist + " && cp -a " + stage + "/. " + dist + "/ && mkdir -p " + dist +
                               "/usr/lib/vorn/config " + dist + RECORDS + "/incoming")
                      .status,
                  0);
        vorntest::write_file(dist + "/usr/lib/vorn/config/vorn.instopts",
                             "Which binaries?\nStandard binaries\n1\nLarge-file binaries\n2\n");
        vorntest::write_file(dist + RECORDS + "/incoming/email",
                             "INCOMING_GROUP=defaults\nINCOMING_NAME=email\nINCOMING_ORIGNAME=email\nNF_TYPE=email\n"
                             "NF_PROGRAM=\"|/usr/bin/mailx -s %S %n\"\n");
        ASSERT_EQ(vorntest::sh("tar cf " + work + "/dist.tar -C " + dist + " .").status, 0);
        vorntest::sh("mkdir -p /usr/lib/vorn/config && echo '# defaults' > /usr/lib/vorn/config/colors");
    }
    std::string work;
};

TEST_F(FullScreenChain, WelcomeBinarySetAndClosingPagesThenTheInstalledFiles)
{
    uitest::tmux_session tmux("sh -c 'cd " + work + " && /usr/lib/vorn/bin/vorn.install -stage2 " + work +
                              "/dist.tar 2>" + work + "/err; echo \"[exit $?]\"; exec sleep 600'");
    ASSERT_TRUE(shows(tmux, "Vornsafe 01.02.04 Installation Manager"));
    EXPECT_NE(tmux.screen().find("[Begin]"), std::string::npos) << tmux.screen();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Which binaries?"));
    EXPECT_NE(tmux.screen().find("Large-file binaries"), std::string::npos) << tmux.screen();
    tmux.send_keys({"Down", "Enter"});
    // The remote shell for remote transport.
    ASSERT_TRUE(shows(tmux, "Remote Transport Selection"));
    EXPECT_NE(tmux.screen().find("(X) Use Remote Shell"), std::string::npos) << tmux.screen();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Device Autodetection"));
    EXPECT_NE(tmux.screen().find("(X) Perform Autodetection"), std::string::npos) << tmux.screen();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "No (new) backup devices were found."));
    tmux.send_keys({"Enter"});
    // No backups scheduled now, no virtual-file check.
    ASSERT_TRUE(shows(tmux, "Unattended Backup Scheduling"));
    tmux.send_keys({"Down", "Enter"});
    ASSERT_TRUE(shows(tmux, "To setup or change the UNATTENDED backup"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Virtual File Check"));
    EXPECT_NE(tmux.screen().find("[Skip]"), std::string::npos) << tmux.screen();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "If you wish to start the virtual file"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Installation / Setup Complete"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "[exit 0]"));

    EXPECT_NE(vorntest::read_file("/tmp/init.vorn.err").find("vorn.init: argument [2]"), std::string::npos)
        << "the set-up script got the large-file set chosen on the list";
    EXPECT_EQ(vorntest::sh("cmp -s /etc/default/vorn.cfg /usr/lib/vorn/bin/vorn.cfg").status, 0);
    EXPECT_NE(vorntest::read_file("/usr/lib/vorn/config/.installed"), "");
    EXPECT_NE(vorntest::read_file(RECORDS + "/defaults/email").find("mailx"), std::string::npos)
        << "the release's record merged in";
    EXPECT_EQ(vorntest::sh("ls " + RECORDS + "/incoming").out, "") << "incoming records deleted";
    EXPECT_EQ(record_value(RECORDS + "/defaults/default", "USING_SSH"), "NO");
    const std::string link = vorntest::sh("readlink /usr/lib/vorn/bin/links/rcmd").out;
    EXPECT_TRUE(link == "/bin/rcmd\n" || link == "/usr/bin/rcmd\n") << link;
    EXPECT_NE(vorntest::read_file(RECORDS + "/defaults/printer").find("NF_TYPE"), std::string::npos)
        << "the default printer notifier made";
    EXPECT_EQ(vorntest::run({"/usr/lib/vorn/bin/vorn.resmgr", "-terse", "NullDevice"}).status, 0)
        << "the scan found no device and made the null device";
}

// A whole installation on the terminal: a tape drive and an autochanger
// on the sandbox's own device nodes, a legacy crontab line of an older
// release, and a mail server whose tools are installed. From the welcome
// page through the files, the host name, the remote transport, the
// autodetection (a page per device, the drive put into the changer, the
// drive and its changer chosen as the default device), the
// legacy schedule, the mail server's special backups, the basic schedule
// made by its wizard and the virtual-file check started, to the closing
// page; then what each step stored.
TEST_F(FullScreenChain, AWholeInstallationFromWelcomeToClosingPage)
{
    // This machine's devices.
    device("/dev/xStp0", "VT_SCSILEV=2\nVT_VENDOR=HP\nVT_PRODUCT=Ultrium\nVT_RTYPE=2\n");
    device("/dev/Sjk0", "VT_SCSILEV=2\nVT_VENDOR=EXABYTE\nVT_PRODUCT=EXB-480\nVT_RTYPE=1\n");
    vorntest::write_file(fixture_path("changer0"), "dt0=\nst1=A1\nst2=\n");
    // Its host name is known without its domain.
    ASSERT_EQ(vorntest::sh("sed -i 's/^10.77.0.1.*/10.77.0.1\talpha/' /etc/hosts").status, 0);
    // An older release's schedule and its configuration file.
    vorntest::write_file("/usr/lib/vorn/config/cfg.daily", "CF_RESMACH1=localhost\nCF_RESOURCE1=tape0\n");
    const std::string foreign = "17 3 * * * /usr/bin/backup-etc --quiet\n";
    ASSERT_EQ(vorntest::sh("crontab -", foreign + "30 22 * * 1-5 /etc/vorn.nightly -M -c daily -n root\n").status, 0);
    // The operating system's mail server with its LDAP tools, in the
    // sandbox's own /opt.
    ASSERT_EQ(vorntest::sh("findmnt -n /opt >/dev/null").status, 0) << "/opt is not the sandbox's own";
    ASSERT_EQ(vorntest::sh("mkdir -p /opt/lsb-sco.com/msg && printf '#!/bin/sh\\n' > "
                           "/usr/bin/slapcat && cp /usr/bin/slapcat /usr/bin/slapadd && chmod 755 "
                           "/usr/bin/slap*")
                  .status,
              0);

    uitest::tmux_session tmux("sh -c 'cd " + work + " && VORN_VFIND_DIRS=" + work +
                              " /usr/lib/vorn/bin/vorn.install " + work + "/dist.tar 2>" + work +
                              "/err; echo \"[exit $?]\"; exec sleep 600'");
    ASSERT_TRUE(shows(tmux, "Vornsafe 01.02.04 Installation Manager"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Which binaries?"));
    tmux.send_keys({"Enter"});
    // The host name page proposes the node name, which lacks its domain.
    ASSERT_TRUE(shows(tmux, "alpha"));
    ASSERT_TRUE(shows(tmux, "[Next]"));
    tmux.send_text("alpha.vorntest");
    // Enter leaves the field for the Next button.
    tmux.send_keys({"Enter", "Enter"});
    // The next runs: the remote transport, then the autodetection.
    ASSERT_TRUE(shows(tmux, "Remote Transport Selection"));
    tmux.send_keys({"Down", "Enter"});
    ASSERT_TRUE(shows(tmux, "Device Autodetection"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "tape0"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "changer0"));
    tmux.send_keys({"Enter"});
    // The changer's one drive element is empty: the drive goes into it.
    ASSERT_TRUE(shows(tmux, "Autochanger & Resource Association"));
    ASSERT_TRUE(shows(tmux, "changer0:dt0:NONE"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Data Trans. Element"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "changer0:dt0:tape0"));
    tmux.send_keys({"Enter"});
    // The default device: the drive, with its changer.
    ASSERT_TRUE(shows(tmux, "Backup Device Selection"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Resource : tape0"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "You have selected your default backup"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "autochanger changer0:dt0."));
    ASSERT_TRUE(shows(tmux, "[Yes]"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "TapeAlert Messages from alpha.vorntest:tape0:"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Enable SCOmail Special Processing"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "1 legacy schedules from a previous"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Unattended Backup Scheduling"));
    tmux.send_keys({"Enter"});
    // The basic schedule's wizard: the system sequence, the drive, 23:00 on
    // weekdays, saved.
    ASSERT_TRUE(shows(tmux, "This wizard will guide you"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Now, you must select the resource"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Select Primary Device"));
    tmux.send_keys({"Enter"});
    // The drive sits in the changer: the changer changes the tapes.
    ASSERT_TRUE(shows(tmux, "autochanger changer0:dt0."));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "At what time (24 hour clock)"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Pick which days"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Edit Backup Schedule"));
    // The sequence and domain the installer made for it.
    ASSERT_TRUE(shows(tmux, "alpha.vorntest:vsequence/onsite_system"));
    ASSERT_TRUE(shows(tmux, "alpha.vorntest:vdomain/system"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "To setup or change the UNATTENDED backup"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Virtual File Check"));
    tmux.send_keys({"Right", "Enter"});
    ASSERT_TRUE(shows(tmux, "The virtual file check has been"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Installation / Setup Complete"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "[exit 0]"));

    EXPECT_EQ(vorntest::read_file("/usr/lib/vorn/config/vorn.fqhn"), "alpha.vorntest\n");
    const auto resource = [](const std::string& name) {
        return vorntest::run({"/usr/lib/vorn/bin/vorn.resmgr", "-terse", name}).out;
    };
    const std::string drive = resource("tape0"), changer = resource("changer0");
    EXPECT_NE(drive.find("VM_DNODE=\"/dev/rStp0\""), std::string::npos) << drive;
    EXPECT_NE(drive.find("VM_CHGRESC=\"changer0\""), std::string::npos) << drive;
    EXPECT_NE(drive.find("VM_CHGDTE=\"dt0\""), std::string::npos) << drive;
    EXPECT_NE(changer.find("VM_RTYPE=\"changer\""), std::string::npos) << changer;
    EXPECT_NE(device_log("tape0").find("-i tape0\n"), std::string::npos) << "prepared by the tape utility";
    const std::string vars = RECORDS + "/defaults/default";
    EXPECT_EQ(record_value(vars, "INSTALL_ADVERS"), "01.02.04");
    // The default device chosen for the unattended backups.
    EXPECT_EQ(record_value("/usr/lib/vorn/config/cfg.cron", "CF_RESOURCE1"), "tape0");
    EXPECT_EQ(record_value("/usr/lib/vorn/config/cfg.cron", "CF_CHGRESOURCE"), "changer0");
    EXPECT_EQ(record_value(vars, "USING_SSH"), "YES");
    EXPECT_EQ(record_value(vars, "ENABLE_VMS"), "YES");
    EXPECT_EQ(record_value(vars, "ENABLE_ADVANCED"), "YES") << "the converted schedule is no basic schedule";
    const std::string vms = vorntest::read_file("/usr/lib/vorn/bin/vorn.vms");
    EXPECT_NE(vms.find("/slapcat\"\nSLAPADD=\""), std::string::npos) << vms;
    EXPECT_NE(vms.find("\n#exit 0\n"), std::string::npos) << vms;
    // The converted schedule and the basic one, each with its crontab line.
    EXPECT_EQ(record_value(RECORDS + "/schent/daily", "SCHENT_HOUR"), "22");
    EXPECT_EQ(record_value(RECORDS + "/schj/simple_job", "PCONFIG_DESC"), "Basic Schedule");
    EXPECT_EQ(record_value(RECORDS + "/schent/simple_job", "SCHENT_WDAY"), "1,2,3,4,5");
    EXPECT_NE(record_value(RECORDS + "/vjob/simple_job_master", "VJOB_RESOURCE1").find("tape0"), std::string::npos);
    const std::string tab = vorntest::sh("crontab -l").out;
    EXPECT_EQ(tab.rfind(foreign, 0), 0u) << tab;
    EXPECT_EQ(tab.find("/etc/vorn.nightly"), std::string::npos) << tab;
    EXPECT_NE(tab.find("00\t23\t*\t*\t1,2,3,4,5\t"), std::string::npos) << tab;
    EXPECT_NE(tab.find(":schent/simple_job"), std::string::npos) << tab;
    EXPECT_NE(tab.find("30\t22\t*\t*\t1-5\t"), std::string::npos) << tab;
    // The virtual-file finder ran in the background and told root.
    EXPECT_TRUE(tmux.wait_for("[exit 0]"));
    bool logged = false;
    for (int i = 0; i < 600 && !logged; ++i, usleep(100000))
        logged = vorntest::read_file("/usr/lib/vorn/config/vorn.vfind.log").find("vorn.vfind: started") !=
                 std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
