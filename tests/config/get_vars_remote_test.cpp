// Shell-variable files on test host beta: read through vorn.uci there,
// rewritten through the command runner's remote file access.
#include <gtest/gtest.h>
#include <unistd.h>

#include "config/get_vars.h"
#include "testsupport.h"

using namespace vorntest;

namespace {

// Each test starts host beta and makes a directory with an apostrophe in its name, so a path put
// unquoted or badly quoted into a remote command line breaks at once. A failed ASSERT in SetUp
// skips the test body.
class RemoteShellVariables : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_host("beta");
        ASSERT_EQ(on_host("beta", "mkdir \"/tmp/it's\"").status, 0);
    }
    // Only the output is returned; tests that need the exit status call on_host directly.
    static std::string on_beta(const std::string& line) { return on_host("beta", line).out; }
};

// The same path in two forms: PATH goes to get_vars as it is, SHELL_PATH carries double quotes for
// command lines typed by the tests. They must be changed together.
const char PATH[] = "/tmp/it's/re cord";
const char SHELL_PATH[] = "\"/tmp/it's/re cord\"";

}  // namespace

TEST_F(RemoteShellVariables, RewriteExampleOnBeta)
{
    ASSERT_EQ(on_host("beta", std::string("printf 'A=1\\n#B=2\\nC=3\\nA=4\\n' > ") + SHELL_PATH).status, 0);
    get_vars t;
    t.set_machine("beta");
    t.set_file(PATH);
    t.set_variable("A", "x y");
    t.set_variable("B", "2");
    t.set_variable("C", nullptr);
    t.set_variable("D", "5");
    ASSERT_EQ(t.write_out_table(), 0);
    EXPECT_EQ(on_beta(std::string("cat ") + SHELL_PATH), "A=\"x y\"\nB=2\n#C=3\n#A=4\n\nD=5\n");
    // The suffix stands outside the quotes, and the shell joins both parts into one word.
    EXPECT_NE(on_host("beta", std::string("test -e ") + SHELL_PATH + ".tmp").status, 0);
    EXPECT_NE(access(PATH, F_OK), 0) << "nothing is written on alpha";
}

TEST_F(RemoteShellVariables, AwkwardValuesSurviveOnBeta)
{
    const char* const values[] = {"x y", "$(hostname > /tmp/ran)", "`hostname > /tmp/ran`", "a\\b\"c'd$e", "",
                                  "; rm -rf /tmp/it*"};
    get_vars written;
    written.set_machine("beta");
    written.set_file(PATH);
    for (size_t i = 0; i < sizeof values / sizeof *values; ++i)
        ASSERT_EQ(written.set_variable("V" + std::to_string(i), values[i]), 0);
    ASSERT_EQ(written.write_out_table(), 0);

    get_vars read_back;
    read_back.set_machine("beta");
    read_back.set_file(PATH);
    // The 6 is the length of the list above and must follow it when a value is added.
    ASSERT_EQ(read_back.get_variables(), 6);
    for (size_t i = 0; i < sizeof values / sizeof *values; ++i)
        EXPECT_STREQ(read_back.get_variable("V" + std::to_string(i)), values[i]);
    EXPECT_NE(on_host("beta", "test -e /tmp/ran").status, 0) << "a value was run on beta";
}

TEST_F(RemoteShellVariables, MissingAndUnreadableFilesOnBeta)
{
    get_vars t;
    t.set_machine("beta");
    t.set_file(PATH);
    EXPECT_EQ(t.get_variables(), 0) << "a missing file";
    t.set_variable("A", "1");

    // The same object now finds a directory where nothing was before, so its result turns from 0
    // to -1 and the rewrite must refuse.
    ASSERT_EQ(on_host("beta", std::string("mkdir ") + SHELL_PATH).status, 0);
    EXPECT_EQ(t.get_variables(), -1) << "a file that cannot be read";
    EXPECT_EQ(t.write_out_table(), 1);
    EXPECT_EQ(on_host("beta", std::string("test -d ") + SHELL_PATH).status, 0) << "the input was replaced";
}

// No fixture is used, so beta is not started. The suite needs its own name because googletest does
// not allow TEST and TEST_F in one suite.
TEST(RemoteShellVariablesUnusable, UnknownMachineIsAnError)
{
    get_vars t;
    t.set_machine("nosuchhost");
    t.set_file("/tmp/record");
    EXPECT_EQ(t.get_variables(), -1);
    t.set_variable("A", "1");
    EXPECT_EQ(t.write_out_table(), 1);
}
