// The sandbox every test runs in: a private machine that forgets what it was
// given, and test hosts reached through real ssh.
#include <gtest/gtest.h>
#include <unistd.h>

#include "testsupport.h"

using namespace vorntest;

TEST(Sandbox, SystemPathsArePrivate) {
    // Written here, these must not reach the machine's own copies; the
    // sandbox script's caller checks that from outside (see sandbox_escape.sh).
    write_file("/etc/default/vorn.cfg", "VORNDIR=/somewhere\n");
    write_file("/usr/bin/vorn.sandbox-probe", "#!/bin/sh\necho probe\n", 0755);
    EXPECT_EQ(sh("/usr/bin/vorn.sandbox-probe").out, "probe\n");
    char name[100] = {};
    gethostname(name, sizeof name - 1);
    EXPECT_STREQ(name, "alpha");
}

TEST(Sandbox, EachCaseStartsClean) {
    // Runs in its own sandbox, so the files of the case above are not here.
    EXPECT_EQ(access("/usr/bin/vorn.sandbox-probe", F_OK), -1);
}

TEST(Sandbox, TestHostHasItsOwnFilesAndSshd) {
    start_host("beta");
    write_file("/etc/vorn.whoami", "alpha\n");
    ASSERT_EQ(on_host("beta", "echo beta > /etc/vorn.whoami").status, 0);
    EXPECT_EQ(read_file("/etc/vorn.whoami"), "alpha\n");
    run_result r = sh("rcmd beta 'hostname; cat /etc/vorn.whoami'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "beta\nbeta\n");
    r = sh("rcmd beta 'exit 7'");
    EXPECT_EQ(r.status, 7);
}

TEST(Sandbox, TestHostThatCannotStartFailsAtOnceSayingWhy) {
    // sshd replaced: in a mount namespace of this case only, by something
    // that is no program; and, since a host builds its root from the
    // machine's files, through the stand-in sshd the host runs, by a program
    // that exits at once.
    const struct {
        const char* start;
        const char* message;
    } cases[] = {
        {"unshare -m --propagation private sh -c 'mount --bind /dev/null /usr/sbin/sshd && exec \"$VORN_TESTHOST\" start beta'",
         "cannot start test host beta: /usr/sbin/sshd is missing (Debian package openssh-server)"},
        {"VORN_TESTHOST_SSHD=/bin/false \"$VORN_TESTHOST\" start beta", "sshd of beta exited"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const time_t start = time(nullptr);
        run_result r = sh(c.start);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_LT(time(nullptr) - start, 120) << "no waiting for an answer that cannot come";
    }
}

TEST(Sandbox, EveryHostKeepsItsWritesAtTheTopOfItsRoot) {
    // A new name at the top of the root, as a program that marks its media
    // there makes one: each host has its own, and none is the machine's (the
    // caller checks that from outside, see sandbox_escape.sh).
    start_host("beta");
    write_file("/.vorn.sandbox-top", "alpha\n");
    ASSERT_EQ(on_host("beta", "cat /.vorn.sandbox-top 2>/dev/null; echo beta > /.vorn.sandbox-top").status, 0);
    EXPECT_EQ(read_file("/.vorn.sandbox-top"), "alpha\n");
    EXPECT_EQ(on_host("beta", "cat /.vorn.sandbox-top").out, "beta\n");
}
