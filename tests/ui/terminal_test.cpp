// The full-screen program on a terminal of its own: the terminal it leaves
// behind however it ends, the terminals it refuses, and a terminal that
// hangs up under it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "pty_terminal.h"
#include "testsupport.h"

namespace {

constexpr const char* TITLE = " Widget Demo ";
// Keys as xterm sends them with the keypad on.
constexpr const char* F2 = "\x1bOQ";
constexpr const char* F4 = "\x1bOS";
constexpr const char* F5 = "\x1b[15~";

// A colours file that sets nothing, so the program says nothing about it.
void plain_colors()
{
    vorntest::sh("mkdir -p /usr/lib/vorn/config && echo '# defaults' > /usr/lib/vorn/config/colors");
}

bool cooked(const struct termios& t)
{
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

TEST(Terminal, ComesBackHoweverTheProgramEnds)
{
    struct {
        const char* name;
        std::vector<std::string> args;
        const char* keys;  // null: the signal
        int signal;
        int status;
        const char* says;  // on standard error
    } cases[] = {
        {"F2 ends it", {}, F2, 0, 0, ""},
        {"an error stop", {"-stop"}, F5, 0, 44, "widget_demo: ixerr: stopped by F5\n"},
        {"SIGTERM", {}, nullptr, SIGTERM, 128 + SIGTERM, ""},
        {"Ctrl-C", {}, "\x03", 0, 128 + SIGINT, ""},
        // Signals that end a program with a core dump (none is written
        // here: the core size limit is 0).
        {"SIGQUIT", {}, nullptr, SIGQUIT, 128 + SIGQUIT, ""},
        {"SIGABRT", {}, nullptr, SIGABRT, 128 + SIGABRT, ""},
        {"SIGSEGV", {}, nullptr, SIGSEGV, 128 + SIGSEGV, ""},
        {"SIGBUS", {}, nullptr, SIGBUS, 128 + SIGBUS, ""},
        {"SIGFPE", {}, nullptr, SIGFPE, 128 + SIGFPE, ""},
    };
    const struct rlimit no_core {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    plain_colors();
    // In a sanitizer build the sanitizer catches these signals itself and
    // ends the program with its own report: here they must reach the
    // program's handlers as in any other build (the options are ignored
    // elsewhere).
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string own_signals = std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") +
                                    ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0";
    for (const auto& c : cases) {
        std::vector<std::string> argv = {WIDGET_DEMO};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        uitest::pty_program program(argv, {"TERM=xterm", own_signals});
        ASSERT_TRUE(program.wait_output(TITLE)) << c.name << ": the screen did not come";
        EXPECT_FALSE(cooked(program.terminal().modes())) << c.name << ": raw while it runs";
        if (c.keys != nullptr)
            program.type(c.keys);
        else
            program.signal(c.signal);
        EXPECT_EQ(program.wait(), c.status) << c.name;
        EXPECT_TRUE(cooked(program.terminal().modes())) << c.name << ": line mode and echo again";
        EXPECT_EQ(program.err(), c.says) << c.name;
        program.terminal().settle();
        EXPECT_EQ(program.terminal().output().find("\x1b[="), std::string::npos)
            << c.name << ": no console colour sequence";
    }
}

TEST(Terminal, AChildThatExitsLeavesTheTerminalToTheProgram)
{
    uitest::pty_program program({WIDGET_DEMO}, {"TERM=xterm"});
    ASSERT_TRUE(program.wait_output(TITLE));
    const size_t before = program.terminal().output().size();
    program.type(F4);
    program.type("\x0c");  // Ctrl-L: something to wait for after the child
    ASSERT_TRUE(program.terminal().wait_output(TITLE, 60, before));
    EXPECT_FALSE(cooked(program.terminal().modes())) << "the child's exit did not restore the terminal";
    program.type(F2);
    EXPECT_EQ(program.wait(), 0);
    EXPECT_TRUE(program.wait_output("result=exit"));
}

TEST(Terminal, RefusesTerminalsItCannotRunOn)
{
    struct {
        const char* name;
        std::vector<std::string> env;
        int columns, rows;
        const char* says;
    } cases[] = {
        {"TERM unset", {"TERM"}, 80, 25, "kdisplay: TERM is not set\n"},
        {"TERM empty", {"TERM="}, 80, 25, "kdisplay: TERM is not set\n"},
        {"unknown TERM", {"TERM=nosuch"}, 80, 25, "kdisplay: unknown terminal type 'nosuch'\n"},
        // Known, but without cursor addressing: nothing could be drawn.
        {"TERM=dumb", {"TERM=dumb"}, 80, 25, "kdisplay: unknown terminal type 'dumb'\n"},
        {"79 columns", {"TERM=xterm"}, 79, 24,
         "kdisplay: the screen has 79 columns and 24 rows; at least 80 columns and 24 rows are needed\n"},
        {"23 rows", {"TERM=xterm"}, 80, 23,
         "kdisplay: the screen has 80 columns and 23 rows; at least 80 columns and 24 rows are needed\n"},
    };
    for (const auto& c : cases) {
        uitest::pty_program program({WIDGET_DEMO}, c.env, c.columns, c.rows);
        EXPECT_EQ(program.wait(), 1) << c.name;
        EXPECT_EQ(program.err(), c.says) << c.name;
        EXPECT_TRUE(cooked(program.terminal().modes())) << c.name;
    }
    const auto r = vorntest::sh(std::string("TERM=xterm ") + WIDGET_DEMO + " < /dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kdisplay: standard input and output are not a terminal\n");
}

TEST(Terminal, RunsOnTheSmallestScreen)
{
    uitest::pty_program program({WIDGET_DEMO}, {"TERM=xterm"}, 80, 24);
    ASSERT_TRUE(program.wait_output(TITLE));
    program.type(F2);
    EXPECT_EQ(program.wait(), 0);
}

TEST(Terminal, EndsWhenTheTerminalHangsUp)
{
    for (bool hangup_ignored : {false, true}) {
        uitest::pty_program program({WIDGET_DEMO}, {"TERM=xterm"}, 80, 25, hangup_ignored);
        ASSERT_TRUE(program.wait_output(TITLE));
        program.terminal().close_master();
        EXPECT_EQ(program.wait(), 128 + SIGHUP) << (hangup_ignored ? "SIGHUP ignored" : "SIGHUP");
    }
}

}  // namespace
