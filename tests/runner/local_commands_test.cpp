// Commands on the local machine: replies, exit statuses, the wait for the
// whole process group, and local file access.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "runner/unicmd.h"
#include "testsupport.h"

using namespace vorntest;

namespace {

bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

}  // namespace

TEST(LocalCommand, ReplyLinesLoseSingleQuotesAndKeepDoubleQuotes)
{
    unicmd cmd;
    // printf repeats its format for each argument, so every argument becomes a reply line, the
    // empty one included. The name ends at the first equals sign: D=x=y gives D the value x=y.
    ASSERT_EQ(cmd.run(nullptr, "printf '%s\\n' \"A='a b'\" 'B=\"q r\"' C= D=x=y '' \"E='\" F=last G=after"),
              0);
    ASSERT_EQ(cmd.retrieve_env("F"), 0);
    EXPECT_STREQ(cmd.get_env("A"), "a b");
    EXPECT_STREQ(cmd.get_env("B"), "\"q r\"");
    EXPECT_STREQ(cmd.get_env("C"), "");
    EXPECT_STREQ(cmd.get_env("D"), "x=y");
    EXPECT_STREQ(cmd.get_env("E"), "'") << "a lone quote is no pair of quotes";
    EXPECT_STREQ(cmd.get_env("F"), "last");
    EXPECT_EQ(cmd.get_env("G"), nullptr) << "reading stops after the stop name's line";
    EXPECT_EQ(cmd.wait(), 0);
}

TEST(LocalCommand, LastReplyLineWithoutNewlineKeepsItsLastCharacter)
{
    unicmd cmd;
    // The last line ends at end of file; cutting one character off every line would leave xy here.
    ASSERT_EQ(cmd.run(nullptr, "printf 'A=1\\nB=xyz'"), 0);
    ASSERT_EQ(cmd.retrieve_env(), 0);
    EXPECT_STREQ(cmd.get_env("B"), "xyz");
    cmd.wait();
}

TEST(LocalCommand, ExitStatuses)
{
    const struct {
        const char* command;
        int status;
    } cases[] = {
        {"true", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -TERM $$", UNICMD_SIGNALLED},
        {"no_such_command_anywhere", 127},
    };
    for (const auto& c : cases) {
        unicmd cmd;
        // The shell itself starts in every case, so run gives 0 even for an unknown command; the
        // failure, 127 from the shell, shows only in wait.
        ASSERT_EQ(cmd.run(nullptr, c.command), 0) << c.command;
        EXPECT_EQ(cmd.wait(), c.status) << c.command;
        EXPECT_EQ(cmd.wait(), -1) << c.command << ": the command counts as finished";
    }
    unicmd idle;
    EXPECT_EQ(idle.wait(), -1) << "nothing was started";
}

TEST(LocalCommand, InputPipeReachesTheCommand)
{
    const std::string dir = make_temp_dir();
    unicmd cmd;
    ASSERT_EQ(cmd.run(nullptr, "cat > " + dir + "/got"), 0);
    // The text may still sit in the stream's buffer and cat reads until end of input, so wait has
    // to flush and close this stream first; otherwise it would never return.
    fputs("through the pipe\n", cmd.to_command());
    EXPECT_EQ(cmd.wait(), 0);
    EXPECT_EQ(read_file(dir + "/got"), "through the pipe\n");
}

TEST(LocalCommand, WaitLastsUntilTheWholeGroupHasEnded)
{
    const std::string dir = make_temp_dir();
    unicmd cmd;
    // The shell ends at once and the child's output goes to /dev/null, so the process group alone
    // can hold the wait for the two seconds.
    ASSERT_EQ(cmd.run(nullptr, "(sleep 2; touch " + dir + "/done) >/dev/null 2>&1 &"), 0);
    // The first argument is the kill mode, 0 for none; the second says whether to skip the group.
    EXPECT_EQ(cmd.wait(0, false), 0);
    EXPECT_TRUE(exists(dir + "/done")) << "wait returned while the background child still ran";
}

TEST(LocalCommand, SkippingTheGroupReturnsWhenTheShellHasEnded)
{
    const std::string dir = make_temp_dir();
    unicmd cmd;
    // The child goes on only when told, however long the wait takes.
    ASSERT_EQ(cmd.run(nullptr, "(until [ -e " + dir + "/go ]; do sleep 0.05; done; touch " + dir +
                                   "/done) >/dev/null 2>&1 &"),
              0);
    EXPECT_EQ(cmd.wait(0, true), 0);
    EXPECT_FALSE(exists(dir + "/done"));
    // Without this file the loop would go on polling after the test.
    write_file(dir + "/go", "");
}

TEST(LocalCommand, ChildHoldingTheOutputHoldsUpEvenASkippingWait)
{
    const std::string dir = make_temp_dir();
    unicmd cmd;
    // The child inherits the output pipe here, as nothing is redirected. wait returns only after
    // that pipe has reached its end, which is after touch has run.
    ASSERT_EQ(cmd.run(nullptr, "(sleep 1; touch " + dir + "/done; echo late) &"), 0);
    EXPECT_EQ(cmd.wait(0, true), 0);
    EXPECT_TRUE(exists(dir + "/done"));
}

TEST(LocalCommand, KillModesEndTheWholeGroup)
{
    for (int mode : {1, 2}) {
        unicmd cmd;
        ASSERT_EQ(cmd.run(nullptr, "sleep 60 & sleep 60"), 0);
        // Without a kill, this would take a minute and give 0.
        EXPECT_EQ(cmd.wait(mode, false), UNICMD_SIGNALLED) << "kill mode " << mode;
    }
}

TEST(LocalCommand, NoPipesGiveDevNull)
{
    unicmd cmd;
    // The last argument asks for no pipes. read fails with 1 at end of input and exit passes that
    // on to wait; the 1 from retrieve_env is separate and means there is no output to read.
    ASSERT_EQ(cmd.run(nullptr, "read line; exit $?", nullptr, true), 0);
    EXPECT_EQ(cmd.to_command(), nullptr);
    EXPECT_EQ(cmd.from_command(), nullptr);
    EXPECT_EQ(cmd.retrieve_env(), 1);
    EXPECT_EQ(cmd.wait(), 1) << "standard input is /dev/null, at its end at once";
}

TEST(LocalCommand, RepliesAfterHandingOutTheOutputAreAnInternalError)
{
    // The statement runs in a child process, since retrieve_env ends the program with status 44
    // once the output descriptor has gone to the caller.
    EXPECT_EXIT(
        {
            unicmd cmd;
            int fd = -1;
            cmd.run(nullptr, "echo A=1", &fd);
            cmd.retrieve_env();
        },
        ::testing::ExitedWithCode(44), "unicmd::retrieve_env\\(\\): ixerr: out==");
}

TEST(LocalFiles, OpenModes)
{
    const std::string path = make_temp_dir() + "/file";
    write_file(path, "old\n");
    unicmd io;
    int h = io.Open(nullptr, path, UNICMD_WRITE | UNICMD_APPEND, 0644);
    ASSERT_GE(h, 0);
    ASSERT_EQ(write(h, "more\n", 5), 5);
    EXPECT_EQ(io.Close(h), 0);
    EXPECT_EQ(read_file(path), "old\nmore\n");

    // Without truncation, the four new bytes would overwrite only the start of the nine old ones
    // and leave "new\nmore\n".
    h = io.Open(nullptr, path, UNICMD_WRITE | UNICMD_TRUNCATE, 0644);
    ASSERT_GE(h, 0);
    ASSERT_EQ(write(h, "new\n", 4), 4);
    EXPECT_EQ(io.Close(h), 0);
    EXPECT_EQ(read_file(path), "new\n");

    EXPECT_EQ(io.Open(nullptr, path, UNICMD_TRUNCATE, 0644), -1) << "truncate alone is no write mode";
    EXPECT_EQ(io.Close(-1), -1);

    h = io.Open(nullptr, path, UNICMD_READ, 0);
    ASSERT_GE(h, 0);
    char buf[16] = {};
    // Four bytes also show that the refused open with UNICMD_TRUNCATE alone did not empty the
    // file.
    EXPECT_EQ(read(h, buf, sizeof buf), 4);
    EXPECT_EQ(io.Close(h), 0);
}

TEST(LocalFiles, StatRenameAndRemove)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/a", "12345");
    unicmd io;
    struct stat st;
    ASSERT_EQ(io.stat(nullptr, dir + "/a", &st), 0);
    EXPECT_EQ(st.st_size, 5);
    EXPECT_NE(io.stat(nullptr, dir + "/missing", &st), 0);

    ASSERT_EQ(io.rename(nullptr, dir + "/a", dir + "/b"), 0);
    EXPECT_EQ(read_file(dir + "/b"), "12345");
    EXPECT_FALSE(exists(dir + "/a"));

    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    EXPECT_EQ(io.delete_pipe("localhost", dir + "/fifo"), 0);
    EXPECT_FALSE(exists(dir + "/fifo"));
}

TEST(LocalFiles, FailedRenameLeavesTheTargetAlone)
{
    // Removing the target before linking would lose it when the source is
    // not there.
    const std::string dir = make_temp_dir();
    write_file(dir + "/target", "keep me");
    unicmd io;
    EXPECT_NE(io.rename(nullptr, dir + "/missing", dir + "/target"), 0);
    EXPECT_EQ(read_file(dir + "/target"), "keep me");
}

namespace {

// Writes to a command that exits without reading, through its descriptor
// or its stream, until the pipe breaks; exits 0 when every write failed
// with EPIPE and the process lived on.
void write_to_vanished_reader(bool stream)
{
    // Must come before run: under the default action a broken pipe kills the process unless unicmd
    // changes that, which is what the test looks for.
    signal(SIGPIPE, SIG_DFL);  // as a program starts
    unicmd cmd;
    if (cmd.run(nullptr, "exit 0") != 0)
        _exit(2);
    const std::string chunk(4096, 'x');
    // Early writes may succeed while the shell is still ending, so one write proves nothing.
    for (int i = 0; i < 1000; ++i) {
        bool ok;
        // fwrite may only fill the buffer, so fflush is needed to bring the error out.
        if (stream)
            ok = fwrite(chunk.data(), 1, chunk.size(), cmd.to_command()) == chunk.size() &&
                 fflush(cmd.to_command()) == 0;
        else
            ok = write(cmd.get_fd(0), chunk.data(), chunk.size()) == ssize_t(chunk.size());
        if (!ok)
            _exit(errno == EPIPE ? 0 : 3);
    }
    _exit(4);  // the reader never went away
}

}  // namespace

TEST(LocalCommand, WriteToACommandThatExitedFailsWithoutEndingTheCaller)
{
    EXPECT_EXIT(write_to_vanished_reader(false), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(write_to_vanished_reader(true), testing::ExitedWithCode(0), "");
}
