// The installer chain in a real terminal: a distribution archive of the
// stage tree installed by "vorn.install -stage2 ARCHIVE" without -terse,
// through tmux: the welcome page, the binary-set list, the remote shell
// chosen for remote transport, the autodetect page (no device on this
// machine), the scheduling offer declined, the virtual-file check skipped
// and the closing page on the screen; then the records, the marker, the
// transport link, the null device and vorn.cfg in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "installer_fixture.h"
#include "testsupport.h"
#include "tmux_session.h"

namespace {

using installer_test::record_value;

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
    static testing::AssertionResult shows(const uitest::tmux_session& tmux, const std::string& text)
    {
        if (tmux.wait_for(text, 120))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no \"" << text << "\" on\n" << tmux.screen();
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

}  // namespace
