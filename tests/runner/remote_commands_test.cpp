// Commands on test host beta through real ssh: the three forms of the
// remote command line, replies, exit statuses and bad machines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "base/base.h"
#include "runner/machine_info.h"
#include "runner/unicmd.h"
#include "testsupport.h"

using namespace vorntest;

namespace {

// Each case starts beta, gives a unicmd one command line and checks what comes back. Output is
// read from the descriptor run hands out, NAME=value replies are gathered by retrieve_env, and
// wait then yields the exit status; run_remote does it all in one call and returns the status
// itself. Cases about unusable machine names do without this fixture, as they need no host.
class RemoteCommand : public ::testing::Test {
protected:
    void SetUp() override { start_host("beta"); }

    // Runs command on beta and returns its output; status_out its status.
    static std::string output_of(unicmd& cmd, const std::string& command, int* status_out = nullptr)
    {
        // Stays -1 when run fails, so the read loop is skipped instead of reading from a stray
        // descriptor.
        int fd = -1;
        EXPECT_EQ(cmd.run("beta", command, &fd), 0) << cmd.get_machine_status();
        std::string out;
        char buf[512];
        ssize_t got;
        // The output is drained to its end before wait, so a command that writes a lot is not left
        // blocked on a full pipe.
        while (fd >= 0 && (got = read(fd, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(got));
        int status = cmd.wait();
        if (status_out != nullptr)
            *status_out = status;
        return out;
    }
};

}  // namespace

TEST_F(RemoteCommand, PlainEncodedAndRshFormsRunOnBeta)
{
    unicmd plain;
    EXPECT_EQ(output_of(plain, "hostname"), "beta\n") << "through VORN_RCMD";
    unicmd encoded;
    // The two blanks, the quoted separators and the letter Z, which the encoding itself uses as
    // its escape, must all survive the trip.
    EXPECT_EQ(output_of(encoded, "echo \"a  b\" 'Z;|'; hostname"), "a  b Z;|\nbeta\n") << "through vorn.remote -Z";
    unicmd rsh;
    rsh.set_use_rsh(1);
    EXPECT_EQ(output_of(rsh, "hostname"), "beta\n") << "through vorn.rsh";
    unicmd rsh_encoded;
    rsh_encoded.set_use_rsh(1);
    // The command substitution makes this line more than plain words, so it goes out encoded
    // although rsh is set, unlike the bare hostname above.
    EXPECT_EQ(output_of(rsh_encoded, "echo $(hostname)"), "beta\n")
        << "through vorn.remote -Z -u";
    unicmd verbatim;
    verbatim.set_verbatim();
    // printf repeats its format for each argument: it's, then $(x) kept literal by its single
    // quotes, then bq from the backquotes, which the remote shell does run.
    EXPECT_EQ(output_of(verbatim, "printf '%s|' \"it's\" '$(x)' `echo bq`"), "it's|$(x)|bq|")
        << "a verbatim line reaches the remote shell as written";
}

TEST_F(RemoteCommand, RepliesAndExitStatusesCrossSsh)
{
    unicmd cmd;
    // Single quotes around a value are stripped, while double quotes inside them belong to the
    // value. The exit 7 does not make retrieve_env fail; it shows up only in wait.
    ASSERT_EQ(cmd.run("beta", "echo \"NAME='a b'\"; echo 'QUOTED=\"x\"'; echo HOST=`hostname`; exit 7"), 0);
    ASSERT_EQ(cmd.retrieve_env(), 0);
    EXPECT_STREQ(cmd.get_env("NAME"), "a b");
    EXPECT_STREQ(cmd.get_env("QUOTED"), "\"x\"");
    EXPECT_STREQ(cmd.get_env("HOST"), "beta");
    EXPECT_EQ(cmd.wait(), 7);

    unicmd plain;
    ASSERT_EQ(plain.run("beta", "false"), 0);
    EXPECT_EQ(plain.wait(), 1);
}

TEST_F(RemoteCommand, RunRemoteGivesTheStatus)
{
    unicmd cmd;
    EXPECT_EQ(cmd.run_remote("beta", "hostname > /tmp/ran_here; exit 5"), 5);
    EXPECT_EQ(on_host("beta", "cat /tmp/ran_here").out, "beta\n");
    EXPECT_EQ(cmd.run_remote("beta", "no_such_command_anywhere"), 127);
}

TEST_F(RemoteCommand, RemoteChildHoldingTheOutputIsWaitedFor)
{
    unicmd cmd;
    // The remote shell exits at once with 0, but its background child keeps the output open for
    // another second.
    ASSERT_EQ(cmd.run("beta", "(sleep 1; touch /tmp/late; echo late) &"), 0);
    EXPECT_EQ(cmd.wait(0, false), 0);
    // Nothing sleeps between wait and this check, so the file can exist only if wait lasted until
    // the child had run.
    EXPECT_EQ(on_host("beta", "test -e /tmp/late").status, 0);
}

TEST_F(RemoteCommand, CommandThatCannotStartGivesStatus127)
{
    unicmd cmd;
    // run succeeds because the connection does; that the command is missing is known only from the
    // shell's status 127.
    ASSERT_EQ(cmd.run("beta", "no_such_command_anywhere --with args"), 0);
    EXPECT_EQ(cmd.wait(), 127);
}

// After a failed run the object must still answer every query with a failure value. Note that run
// reports 1 but run_remote -1, which cannot be mistaken for an exit status of the command.
TEST(RemoteMachine, UnknownHostIsUnusable)
{
    unicmd cmd;
    EXPECT_EQ(cmd.run("nosuchhost", "true"), 1);
    EXPECT_EQ(cmd.get_machine_status(), "Machine Is Down");
    EXPECT_EQ(cmd.get_env("X"), nullptr);
    EXPECT_EQ(cmd.wait(), -1);
    EXPECT_EQ(cmd.retrieve_env(), 1);
    EXPECT_EQ(cmd.get_fd(1), -1);
    EXPECT_EQ(cmd.run_remote("nosuchhost", "true"), -1);
}

TEST(RemoteMachine, NameThatIsNoHostNameIsRefusedUnrun)
{
    const std::string dir = make_temp_dir();
    // A command separator, a command substitution, a word ssh would take for an option, and the
    // empty name.
    for (const std::string& name : std::vector<std::string>{"beta;touch " + dir + "/ran", "$(touch " + dir + "/ran)", "-oProxyCommand=x", ""}) {
        unicmd cmd;
        EXPECT_EQ(cmd.run(name.c_str(), "touch " + dir + "/ran"), 1) << name;
        EXPECT_EQ(cmd.get_machine_status(), "Invalid Machine Name") << name;
        EXPECT_EQ(check_machine(name.c_str()), 0) << name;
    }
    // Both the names and the command would create this file, so its absence shows that neither
    // reached a shell.
    EXPECT_NE(access((dir + "/ran").c_str(), F_OK), 0);
}

TEST(RemoteMachine, PercentSignsOfTheRemoteShellFormatAreNoPrintfFormat)
{
    // With the format handed to printf, "%n" and friends would write memory.
    start_host("beta");
    init_base_config();
    const std::string dir = make_temp_dir();
    // Logs its arguments one a line, then drops the first, %n%d, which ssh could not use, and
    // passes the machine and command on.
    write_file(dir + "/rcmd", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + dir + "/args\nshift\nexec ssh \"$@\"\n", 0755);
    base_cfg.VORN_RCMD = dir + "/rcmd %n%d %s";
    unicmd cmd;
    ASSERT_EQ(cmd.run("beta", "hostname"), 0) << cmd.get_machine_status();
    ASSERT_EQ(cmd.retrieve_env(), 0);
    EXPECT_EQ(cmd.wait(), 0);
    // Two calls are logged because run first checks the machine through the same remote shell,
    // asking vorn.uci for its version.
    EXPECT_EQ(read_file(dir + "/args"),
              "%n%d\nbeta\n/usr/lib/vorn/bin/vorn.uci\n-version\n"  // the machine check
              "%n%d\nbeta\nhostname\n");
}

namespace {

// A bin directory whose vorn.remote and vorn.rsh log their arguments, one
// a line, before they hand over to the real ones.
class logging_bin : public machine_info {
public:
    logging_bin()
    {
        EXPECT_EQ(mkdir(DIR, 0755), 0);
        // Each script logs its own name first, so the log tells which program was chosen; exec
        // then keeps the real program's output and status.
        for (const char* name : {"vorn.remote", "vorn.rsh"})
            write_file(std::string(DIR) + "/" + name,
                       std::string("#!/bin/sh\nprintf '%s\\n' ") + name + " \"$@\" >> " + DIR +
                           "/log\nexec /usr/lib/vorn/bin/" + name + " \"$@\"\n",
                       0755);
    }
    std::string vornbin(const char*) const override { return DIR; }
    // Deletes the log after reading it, so each expectation sees only the calls made since the one
    // before.
    static std::string take_log()
    {
        std::string log = read_file(std::string(DIR) + "/log");
        unlink((std::string(DIR) + "/log").c_str());
        return log;
    }

private:
    static constexpr const char* DIR = "/tmp/logbin";
};

}  // namespace

TEST_F(RemoteCommand, LineFormsAsTheRemoteProgramsSeeThem)
{
    logging_bin bin;
    set_machine_info(&bin);
    unicmd encoded;
    EXPECT_EQ(output_of(encoded, "echo Zeta; ls -d /tmp"), "Zeta\n/tmp\n");
    // In the encoded line a blank is ZA, a semicolon ZC, a slash ZT and a literal Z becomes ZY, so
    // "echo Zeta;" turns into echoZAZYetaZC.
    EXPECT_EQ(logging_bin::take_log(), "vorn.remote\n-Z\nbeta\nechoZAZYetaZCZAlsZA-dZAZTtmp\n");

    unicmd rsh;
    rsh.set_use_rsh(1);
    EXPECT_EQ(output_of(rsh, "hostname"), "beta\n");
    EXPECT_EQ(logging_bin::take_log(), "vorn.rsh\n--\nbeta\nhostname\n");
    // The same object picks its program anew for each command: the single word above went through
    // vorn.rsh, this line with blanks through vorn.remote with -u.
    EXPECT_EQ(output_of(rsh, "ls -d /tmp"), "/tmp\n");
    EXPECT_EQ(logging_bin::take_log(), "vorn.remote\n-Z\n-u\nbeta\nlsZA-dZAZTtmp\n");

    unicmd sync;
    EXPECT_EQ(sync.run_remote("beta", "exit 4"), 4);
    EXPECT_EQ(logging_bin::take_log(), "vorn.remote\n-Z\n-r\nbeta\nexitZA4\n");
    sync.set_use_rsh(1);
    EXPECT_EQ(sync.run_remote("beta", "exit 4"), 4);
    // run_remote adds -r, and here -u stands before -Z, whereas run puts it after.
    EXPECT_EQ(logging_bin::take_log(), "vorn.remote\n-u\n-Z\n-r\nbeta\nexitZA4\n");
    // bin is a local object, so the global pointer must be reset before it goes out of scope.
    set_machine_info(nullptr);
}
