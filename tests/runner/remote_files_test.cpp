// Files on test host beta: open for writing and reading, stat, rename and
// remove, through vorn.uci there. The paths hold blanks and quotes, which
// must reach beta as data.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runner/machine_info.h"
#include "runner/unicmd.h"
#include "testsupport.h"

using namespace vorntest;

namespace {

// The cases pass these paths to unicmd raw and check the result on beta through a separate shell,
// where the same names need escaping. An apostrophe, double quotes, blanks, a command substitution
// and backquotes would each change the command if a shell on the way interpreted them.
const char FILE_A[] = "/tmp/it's a dir/a \"b\" $(c)";
const char FILE_B[] = "/tmp/it's a dir/moved `here`";

class RemoteFiles : public ::testing::Test {
protected:
    // The host must be up before the directory is made, and a failed assertion here keeps the case
    // body from running.
    void SetUp() override
    {
        start_host("beta");
        ASSERT_EQ(on_host("beta", "mkdir \"/tmp/it's a dir\"").status, 0);
    }
    static std::string on_beta(const std::string& line) { return on_host("beta", line).out; }
};

// A read error ends the loop just as end of file does, so callers must look at the result of Close
// to tell a failure from an empty file.
std::string read_all(int fd)
{
    std::string out;
    char buf[4096];
    ssize_t got;
    while ((got = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(got));
    return out;
}

}  // namespace

TEST_F(RemoteFiles, WriteThenReadBack)
{
    std::string content;
    // This makes 48890 bytes, so read_all needs at least twelve rounds of its 4096-byte buffer to
    // get it back.
    for (int i = 0; i < 5000; ++i)
        content += "line " + std::to_string(i) + "\n";
    unicmd io;
    int h = io.Open("beta", FILE_A, UNICMD_WRITE | UNICMD_TRUNCATE, 0640);
    ASSERT_GE(h, 0) << io.get_machine_status();
    ASSERT_EQ(write(h, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    // Close must come before the check on beta, since it reports how the remote side ended.
    EXPECT_EQ(io.Close(h), 0);
    EXPECT_EQ(on_beta("cat \"/tmp/it's a dir/a \\\"b\\\" \\$(c)\" | wc -l"), "5000\n");
    // The same path is looked up on this machine, where it must not exist.
    EXPECT_EQ(access(FILE_A, F_OK), -1) << "written on alpha instead of beta";

    h = io.Open("beta", FILE_A, UNICMD_READ, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(read_all(h), content);
    EXPECT_EQ(io.Close(h), 0);

    // Without truncation the earlier content has to stay in front of the new line.
    h = io.Open("beta", FILE_A, UNICMD_WRITE | UNICMD_APPEND, 0640);
    ASSERT_GE(h, 0);
    ASSERT_EQ(write(h, "end\n", 4), 4);
    EXPECT_EQ(io.Close(h), 0);
    h = io.Open("beta", FILE_A, UNICMD_READ, 0);
    EXPECT_EQ(read_all(h), content + "end\n");
    EXPECT_EQ(io.Close(h), 0);
}

TEST_F(RemoteFiles, FailuresReachTheCaller)
{
    unicmd io;
    int h = io.Open("beta", "/tmp/no such dir/x", UNICMD_WRITE | UNICMD_TRUNCATE, 0644);
    ASSERT_GE(h, 0) << "the handle is the pipe; the failure comes with Close";
    EXPECT_NE(io.Close(h), 0);
    // A missing file opens like an existing one and reads as empty; only the nonzero Close tells
    // the two apart.
    h = io.Open("beta", "/tmp/missing", UNICMD_READ, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(read_all(h), "");
    EXPECT_NE(io.Close(h), 0);
}

TEST_F(RemoteFiles, StatRenameAndRemove)
{
    // Exactly five bytes, with no newline, and mode 604, which a newly created file would hardly
    // have by default, so the values below must come from the real file.
    ASSERT_EQ(on_host("beta", "printf 12345 > \"/tmp/it's a dir/a \\\"b\\\" \\$(c)\"; chmod 604 /tmp/it*/a*").status, 0);
    unicmd io;
    struct stat st;
    ASSERT_EQ(io.stat("beta", FILE_A, &st), 0);
    EXPECT_EQ(st.st_size, 5);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_GT(st.st_mtime, 0);
    EXPECT_NE(io.stat("beta", "/tmp/missing", &st), 0);

    EXPECT_EQ(io.rename("beta", FILE_A, FILE_B), 0);
    EXPECT_EQ(on_beta("cat \"/tmp/it's a dir/moved \\`here\\`\""), "12345");
    EXPECT_NE(io.rename("beta", FILE_A, FILE_B), 0) << "the source is gone";
    // The failed second rename must leave the target's content alone.
    EXPECT_EQ(on_beta("cat \"/tmp/it's a dir/moved \\`here\\`\""), "12345");

    ASSERT_EQ(on_host("beta", "mkfifo /tmp/fifo").status, 0);
    EXPECT_EQ(io.delete_pipe("beta", "/tmp/fifo"), 0);
    EXPECT_NE(on_host("beta", "test -e /tmp/fifo").status, 0);
    EXPECT_NE(io.delete_pipe("beta", "/tmp/fifo"), 0);
}

namespace {

// A bin directory whose vorn.uci on beta answers -stat with a reply of our
// choosing; vorn.remote on this side stays the real one.
class reply_bin : public machine_info {
public:
    // The same path serves both machines: here it holds a link to the real vorn.remote, on beta
    // the scripted vorn.uci.
    std::string vornbin(const char*) const override { return "/tmp/replybin"; }
};

}  // namespace

TEST_F(RemoteFiles, StatReplyWithoutRetcodeCountsTheUtilitysStatus)
{
    ASSERT_EQ(mkdir("/tmp/replybin", 0755), 0);
    ASSERT_EQ(symlink("/usr/lib/vorn/bin/vorn.remote", "/tmp/replybin/vorn.remote"), 0);
    // The quoted EOF keeps $(cat ...) unexpanded while the script is written, so it is evaluated
    // at each run and the status can be changed later without rewriting the script. The reply has
    // a mode wrapped in double quotes and a line without an equals sign, both of which stat must
    // cope with.
    ASSERT_EQ(on_host("beta", "mkdir /tmp/replybin && echo 0 > /tmp/replybin/status && "
                              "cat > /tmp/replybin/vorn.uci <<'EOF'\n"
                              "#!/bin/sh\n"
                              "echo VU_SIZE=42\n"
                              "echo 'VU_MODE=\"33188\"'\n"
                              "echo NOISE\n"
                              "exit $(cat /tmp/replybin/status)\n"
                              "EOF\n"
                              "chmod 755 /tmp/replybin/vorn.uci")
                  .status,
              0);
    reply_bin bin;
    set_machine_info(&bin);
    unicmd io;
    struct stat st;
    EXPECT_EQ(io.stat("beta", "/anything", &st), 0);
    EXPECT_EQ(st.st_size, 42);
    // 33188 is octal 0100644, a regular file with mode 644; the quotes around it in the reply are
    // no part of the number.
    EXPECT_EQ(st.st_mode, 33188u);
    ASSERT_EQ(on_host("beta", "echo 3 > /tmp/replybin/status").status, 0);
    // The reply is the same as before, so only the script's exit status can account for the 3.
    EXPECT_EQ(io.stat("beta", "/anything", &st), 3);
    // Reset while bin still exists, as the pointer refers to this local object.
    set_machine_info(nullptr);
}
