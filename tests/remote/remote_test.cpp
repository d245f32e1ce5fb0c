// vorn.remote and vorn.rsh: commands run locally and on test host beta
// through real ssh, with their output, input and exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/specials.h"
#include "testsupport.h"

using namespace vorntest;

namespace {

const char REMOTE[] = "/usr/lib/vorn/bin/vorn.remote";
const char RSH[] = "/usr/lib/vorn/bin/vorn.rsh";

// A line that every layer of shells on the way would spoil unless it
// arrives exactly as written.
const char TRICKY[] =
    "printf '<%s>' \"a  b\" 'c;d' \"$((6*7))\" `echo bq` \"$(echo sub)\" '~!@#%^&*(),./?|Z' \\$HOME; "
    "echo; exit 5";

// The command is always encoded here, so the options have to include -Z for vorn.remote to decode
// it. The arguments go to run as separate words, with the machine before the command.
run_result remote(const std::vector<std::string>& options, const std::string& machine, const std::string& command,
                  const std::string& input = "")
{
    std::vector<std::string> argv{REMOTE};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(machine);
    argv.push_back(encode_specials(command));
    return run(argv, input);
}

class RemoteCommands : public ::testing::Test {
protected:
    // The same file gets different text on each host, so printing it shows where a command ran. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        start_host("beta");
        ASSERT_EQ(on_host("beta", "echo beta-file > /etc/vorn.whoami").status, 0);
        write_file("/etc/vorn.whoami", "alpha-file\n");
    }
};

}  // namespace

TEST_F(RemoteCommands, EncodedCommandRunsOnBeta)
{
    // An exit status of 3 can only come from the command itself, so it shows that the status is
    // carried back through ssh.
    run_result r = remote({"-Z"}, "beta", "hostname; cat /etc/vorn.whoami; exit 3");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, "beta\nbeta-file\n");
}

TEST_F(RemoteCommands, SpecialCharactersArriveUnchanged)
{
    // The local shell gives the reference output. printf repeats its format for each of the seven
    // arguments, and the escaped $HOME has to stay text: one expansion too many would turn it into
    // a path.
    const std::string expected = sh(TRICKY).out;
    // Checking the reference against fixed text first keeps a local shell that behaves differently
    // from passing as correct.
    ASSERT_EQ(expected, "<a  b><c;d><42><bq><sub><~!@#%^&*(),./?|Z><$HOME>\n");
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-Z"}, {"-Z", "-r"}, {"-u", "-Z"}, {"-u", "-Z", "-r"}}) {
        run_result r = remote(options, "beta", TRICKY);
        EXPECT_EQ(r.status, 5) << options.size() << r.err;
        EXPECT_EQ(r.out, expected) << options.size();
    }
}

TEST_F(RemoteCommands, StandardInputPassesThrough)
{
    std::string input;
    // The 20000 lines come to 208890 bytes, more than the 64 KiB a Linux pipe holds by default.
    // Input therefore has to be passed on while the command is reading it.
    for (int i = 0; i < 20000; ++i)
        input += "line " + std::to_string(i) + "\n";
    run_result r = remote({"-Z"}, "beta", "wc -l; exit 0", input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "20000\n");
    // vorn.rsh takes its command as plain words, with no encoding.
    r = run({RSH, "--", "beta", "tr", "a-z", "A-Z"}, "shout\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "SHOUT\n");
}

TEST_F(RemoteCommands, RshJoinsItsWordsIntoOneCommand)
{
    // The words are joined with blanks into "cat /etc/vorn.whoami; exit 9". The semicolon inside a
    // word therefore ends the first command, and the status 9 comes from the second.
    run_result r = run({RSH, "--", "beta", "cat", "/etc/vorn.whoami;", "exit", "9"});
    EXPECT_EQ(r.status, 9) << r.err;
    EXPECT_EQ(r.out, "beta-file\n");
    // The "--" may be left out when the machine name follows directly.
    r = run({RSH, "beta", "hostname"});
    EXPECT_EQ(r.out, "beta\n");
}

// With -u the command goes on through vorn.rsh of the bin directory.
TEST_F(RemoteCommands, UseRshGoesThroughVornRsh)
{
    // The real program moves aside for a wrapper that notes each argument with a '|' after it and
    // then runs the real one, so the command still reaches beta.
    ASSERT_EQ(rename(RSH, "/usr/lib/vorn/bin/vorn.rsh.real"), 0);
    write_file(RSH, "#!/bin/sh\nprintf '%s|' \"$@\" > /tmp/rsh.args\nexec /usr/lib/vorn/bin/vorn.rsh.real \"$@\"\n",
               0755);
    run_result r = remote({"-u", "-Z"}, "beta", "echo 'x y'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "x y\n");
    // vorn.rsh gets the command already decoded and as a single word. The "--" ahead of the
    // machine keeps a name from being read as an option.
    EXPECT_EQ(read_file("/tmp/rsh.args"), "--|beta|echo 'x y'|");
}

// The base configuration's remote shell is used, with the machine filled
// in by the program and the format's other '%' left as text.
TEST_F(RemoteCommands, RemoteShellComesFromTheBaseConfiguration)
{
    write_file("/tmp/myrcmd",
               "#!/bin/sh\nhost=$1\necho \"$1|$2|$3\" > /tmp/myrcmd.args\nshift 3\nexec rcmd \"$host\" \"$@\"\n", 0755);
    // Of the format's sequences only %s is replaced: %d stays as text and %% becomes a single '%'.
    // The script sees beta, %d and 100%, drops these three and gives the rest to rcmd.
    write_file("/etc/default/vorn.cfg", "VORN_RCMD=\"/tmp/myrcmd %s %d 100%%\"\n");
    run_result r = remote({"-Z"}, "beta", "hostname");
    EXPECT_EQ(r.out, "beta\n") << r.err;
    EXPECT_EQ(read_file("/tmp/myrcmd.args"), "beta|%d|100%\n");
}

TEST(LocalCommands, LocalMachineRunsThroughTheLocalShell)
{
    write_file("/etc/vorn.whoami", "alpha-file\n");
    // The local machine is recognised as localhost in any case, by its short name and by its full
    // name.
    for (const char* machine : {"localhost", "LOCALHOST", "alpha", "alpha.vorntest"}) {
        // The first cat proves which host ran the command, and the second one copies the standard
        // input to show that it arrives locally as well.
        run_result r = remote({"-Z"}, machine, "cat /etc/vorn.whoami; cat; exit 6", "in\n");
        EXPECT_EQ(r.status, 6) << machine << r.err;
        EXPECT_EQ(r.out, "alpha-file\nin\n") << machine;
    }
    run_result r = run({RSH, "--", "localhost", "echo", "here"});
    EXPECT_EQ(r.out, "here\n");
}

TEST(BadMachines, UnknownHostGivesAClearError)
{
    run_result r = remote({"-Z"}, "nosuchhost", "true");
    // 255 is also the status ssh itself uses for a failed connection. Both programs have to agree
    // on it.
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("unknown host 'nosuchhost'"), std::string::npos) << r.err;
    r = run({RSH, "--", "nosuchhost", "true"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("unknown host 'nosuchhost'"), std::string::npos) << r.err;
}

TEST(BadMachines, HostThatIsNotUpFails)
{
    // gamma is known to the resolver but not started.
    run_result r = remote({"-Z"}, "gamma", "true");
    // The name resolves, so the failure comes from connecting. Just a status other than 0 is
    // required.
    EXPECT_NE(r.status, 0);
}

TEST(BadMachines, MachineNameIsNotAnOption)
{
    // The first name looks like an ssh option, and the other two would run touch if a shell ever
    // saw them.
    for (const char* machine : {"-oProxyCommand=touch /tmp/pwned", "beta;touch /tmp/pwned", "$(touch /tmp/pwned)"}) {
        run_result r = remote({"-Z"}, machine, "true");
        // Status 2 means the name was refused outright, unlike the 255 for a well-formed name that
        // cannot be resolved.
        EXPECT_EQ(r.status, 2) << machine;
        // A name with a leading dash may already be rejected as an option, with another message,
        // so its text is not checked.
        if (machine[0] != '-') {
            EXPECT_NE(r.err.find("invalid machine name"), std::string::npos) << r.err;
        }
        // After "--" the dash no longer marks an option for vorn.rsh, which has to refuse the name
        // by itself.
        r = run({RSH, "--", machine, "true"});
        EXPECT_EQ(r.status, 2) << machine;
    }
    EXPECT_NE(access("/tmp/pwned", F_OK), 0);
}

TEST(BadCommandLines, UsageAndMalformedEncoding)
{
    // Encoded text that cannot be decoded is refused before anything is run, as are the missing
    // command and the unknown option below.
    EXPECT_EQ(run({REMOTE, "-Z", "localhost", "echoZ"}).status, 2);
    EXPECT_EQ(run({REMOTE, "-Z", "localhost"}).status, 2);
    EXPECT_EQ(run({REMOTE, "-x", "localhost", "true"}).status, 2);
    EXPECT_EQ(run({RSH, "--", "localhost"}).status, 2);
}
