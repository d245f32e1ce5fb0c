// A device on another machine: the archive travels through the remote
// transfer command to test host beta.
#include <gtest/gtest.h>
#include <unistd.h>

#include "archive_reader.h"
#include "testsupport.h"
#include "vorn_run.h"

using archive_test::vorn;
using vorntest::run_result;

namespace {

// Each test starts host beta, then works in a fresh local directory holding the tree r, so
// relative names in the archiver's words resolve there.
class Remote : public ::testing::Test {
protected:
    void SetUp() override {
        vorntest::start_host("beta");
        dir = vorntest::make_temp_dir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        mkdir("r", 0755);
        // With its header this file takes 1 + 137 blocks; the directory header and r/small add 3,
        // so the members fill 141 blocks. Padded to whole records of 10 blocks that makes 15
        // records, 15 * 5120 = 76800 bytes.
        vorntest::write_file("r/data", std::string(70000, 'r'));
        vorntest::write_file("r/small", "small\n");
    }
    // Copies the remote file back through cat and parses it here. Each single quote in the path
    // becomes '\'' inside the quoted word, so the remote shell sees the literal name, even one
    // holding $( ) or a semicolon.
    archive_test::archive fetch(const std::string& path) {
        std::string quoted;
        for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        run_result r = vorntest::on_host("beta", "cat '" + quoted + "'");
        return archive_test::read_archive(r.out);
    }
    std::string dir;
};

}  // namespace

TEST_F(Remote, DefaultTransferRunsDdOnTheOtherMachine) {
    run_result r = vorn({"cvf", "beta:/tmp/remote.tar", "r"}, "", {"NET_DELAY=0"});
    ASSERT_EQ(r.status, 0) << r.out;
    archive_test::archive a = fetch("/tmp/remote.tar");
    EXPECT_EQ(a.error, "");
    // The directory r counts as a member beside its two files.
    ASSERT_EQ(a.members.size(), 3u);
    for (const auto& m : a.members) {
        if (m.name == "r/data") {
            EXPECT_EQ(m.data, std::string(70000, 'r'));
        }
    }
    // A pipe to the transfer command: records of 10 blocks.
    EXPECT_EQ(vorntest::on_host("beta", "stat -c %s /tmp/remote.tar").out, "76800\n");
}

TEST_F(Remote, RemotePutTemplateWithTheBlockCopier) {
    run_result r = vorn({"cvf", "beta:/tmp/put.tar", "r/small"}, "",
                        {"NET_DELAY=0", "REMOTE_PUT=rcmd %s /usr/lib/vorn/bin/vorn.dd 5120 1 %s"});
    ASSERT_EQ(r.status, 0) << r.out;
    // The first %s of the template took the host, the second the path on it.
    EXPECT_NE(r.out.find("Running remote command: rcmd beta /usr/lib/vorn/bin/vorn.dd 5120 1 /tmp/put.tar\n"),
              std::string::npos)
        << r.out;
    archive_test::archive a = fetch("/tmp/put.tar");
    ASSERT_EQ(a.members.size(), 1u);
    EXPECT_EQ(a.members[0].data, "small\n");
}

TEST_F(Remote, DeviceNamesNeverBecomeShellSyntax) {
    // An injected "touch pwned" would run in the remote home directory.
    for (std::string device : {"/tmp/odd name's.tar", "/tmp/x;touch pwned", "/tmp/$(touch pwned)"}) {
        run_result r = vorn({"cvf", "beta:" + device, "r/small"}, "", {"NET_DELAY=0"});
        ASSERT_EQ(r.status, 0) << r.out;
        // Finding the archive under the literal name shows that no shell split or expanded it.
        archive_test::archive a = fetch(device);
        ASSERT_EQ(a.members.size(), 1u) << device;
    }
    // Nonzero means neither file exists on beta; the next check covers a shell on this side, which
    // would have run the touch in the test directory.
    EXPECT_NE(vorntest::on_host("beta", "test -e /root/pwned || test -e pwned").status, 0);
    EXPECT_NE(access("pwned", F_OK), 0);
}

TEST_F(Remote, FailedTransferIsABrokenLink) {
    run_result r = vorn({"cvf", "nosuchhost:/tmp/x.tar", "r/small"}, "", {"NET_DELAY=0"});
    EXPECT_EQ(r.status, 4) << r.out;
    // The leading newline in the pattern requires the message to start on a line of its own.
    EXPECT_NE(r.out.find("\nvorn:\a NETWORK LINK just FAILED!!\nCommand was: \"rcmd nosuchhost     dd of=/tmp/x.tar "
                         "obs=15k ibs=8k 2>/dev/null \"\nMust abort...\n"),
              std::string::npos)
        << r.out;
}
