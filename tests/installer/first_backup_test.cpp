// A new machine's first backup, made only of what the installer made: the
// suite installed by a terse run from a distribution archive onto a
// machine with nothing of it, a file resource defined with the resource
// manager, the basic schedule made by its wizard on the terminal (through
// tmux, every night), and then the command of its crontab line run as
// cron runs it. The job must pass, and its archive must restore the files
// of the system domain that /etc/vorn.exclude leaves in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "testsupport.h"
#include "tmux_session.h"

namespace {

using uitest::shows;

const std::string BIN = "/usr/lib/vorn/bin";

class FirstBackup : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = vorntest::make_temp_dir();
        const char* stage = getenv("VORN_STAGE");
        ASSERT_NE(stage, nullptr);
        installer = std::string(stage) + BIN + "/vorn.install";
        ASSERT_EQ(vorntest::sh("tar cf " + work + "/dist.tar -C " + stage + " .").status, 0);
        // Nothing of the suite on this machine.
        ASSERT_EQ(vorntest::sh("rm -rf /usr/lib/vorn /usr/lib/custom /usr/bin/vorn.uci /etc/default/vorn.cfg* "
                               "/etc/vorn.exclude; crontab -r 2>/dev/null; true")
                      .status,
                  0);
    }
    // Names, types, modes and checksums of the files below dir.
    static std::string describe(const std::string& dir)
    {
        return vorntest::sh("cd '" + dir +
                            "' && find . -mindepth 1 | sort | while read -r f; do stat -c '%n %F %a %s' \"$f\"; "
                            "[ -f \"$f\" ] && cksum < \"$f\"; done")
            .out;
    }
    std::string work, installer;
};

TEST_F(FirstBackup, TheBasicScheduleTheInstallerMadeBacksUpTheSystemDomain)
{
    const vorntest::run_result install =
        vorntest::sh(installer + " -terse -stage2 -host alpha.vorntest " + work + "/dist.tar 2>" + work + "/err");
    ASSERT_EQ(install.status, 0) << install.out << vorntest::read_file(work + "/err")
                                 << vorntest::read_file("/tmp/init.vorn.err");

    // The administrator's part: the files to keep, in /opt/data, and
    // everything else of the machine listed in /etc/vorn.exclude; a file
    // resource for the archive.
    ASSERT_EQ(vorntest::sh("findmnt -n /opt >/dev/null").status, 0) << "/opt is not the sandbox's own";
    ASSERT_EQ(vorntest::sh("mkdir -p /opt/data/docs && printf 'first night\\n' > /opt/data/readme && "
                           "head -c 300000 /dev/urandom > /opt/data/docs/blob && seq 1 5000 > '/opt/data/docs/a list' "
                           "&& chmod 0640 /opt/data/docs/blob && "
                           "ls -A / | grep -vx opt | sed 's|^|/|' > /etc/vorn.exclude")
                  .status,
              0);
    // A file resource has no device interface: nothing but the file is needed.
    ASSERT_EQ(vorntest::sh(BIN + "/vorn.resmgr -update other disk0 -dnode " + work + "/system.vorn -iface 2").status,
              0);

    {
        SCOPED_TRACE("the basic schedule made on the terminal");
        uitest::tmux_session tmux("sh -c '" + BIN + "/vorn.install 2>" + work +
                                  "/err2; echo \"[exit $?]\"; exec sleep 600'");
        ASSERT_TRUE(shows(tmux, "Device Autodetection"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "No (new) backup devices were found."));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "Unattended Backup Scheduling"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "This wizard will guide you"));
        tmux.send_keys({"Enter"});
        // The only sequence is taken without asking.
        ASSERT_TRUE(shows(tmux, "Now, you must select the resource"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "Select Primary Device"));
        ASSERT_TRUE(shows(tmux, "disk0"));
        tmux.send_keys({"Down", "Enter"});
        ASSERT_TRUE(shows(tmux, "At what time (24 hour clock)"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "Pick which days"));
        // Every night: Saturday, then Sunday checked, back down to Next.
        tmux.send_keys({"Up", "Space", "Up", "Up", "Up", "Up", "Up", "Up", "Space"});
        tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
        ASSERT_TRUE(shows(tmux, "Edit Backup Schedule"));
        ASSERT_TRUE(shows(tmux, "alpha.vorntest:vsequence/onsite_system"));
        ASSERT_TRUE(shows(tmux, "alpha.vorntest:vdomain/system"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "To setup or change the UNATTENDED backup"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "Virtual File Check"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "If you wish to start the virtual file"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "Installation / Setup Complete"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "[exit 0]"));
    }

    // The crontab line's command, as cron runs it.
    std::string line;
    std::istringstream tab(vorntest::sh("crontab -l").out);
    for (std::string l; std::getline(tab, l);)
        if (l.find(":schent/simple_job") != std::string::npos)
            line = l;
    ASSERT_EQ(line.rfind("00\t23\t*\t*\t0,1,2,3,4,5,6\t", 0), 0u) << line;
    const std::string command = line.substr(line.rfind('\t') + 1);
    const vorntest::run_result night = vorntest::sh(command);
    const std::string summary = vorntest::read_file("/usr/lib/vorn/lists/simple_job/vorn_summary.log");
    EXPECT_EQ(night.status, 0) << command << "\n" << night.out << summary;
    EXPECT_NE(summary.find("BACKUP_PASS/VERIFY_PASS"), std::string::npos) << summary;

    // The archive restores the files kept.
    const vorntest::run_result restore =
        vorntest::sh("mkdir " + work + "/restored && " + BIN + "/vorn xf " + work + "/system.vorn -zWHERE=" + work +
                     "/restored");
    EXPECT_EQ(restore.status, 0) << restore.out;
    EXPECT_EQ(describe(work + "/restored/opt/data"), describe("/opt/data"));
    // An excluded directory is kept as an empty one; the medium's label
    // comes first.
    EXPECT_EQ(vorntest::sh("cd " + work + "/restored && find . -type f ! -path './opt/*' ! -name Vornsafe.lbl").out,
              "")
        << "nothing excluded was backed up";
}

}  // namespace
