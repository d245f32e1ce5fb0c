// The archiver run from a script while a terminal is there (a user's
// shell, or script(1) here): with standard input and output redirected it
// never asks on the controlling terminal and never pages; questions take
// their default answer and the output says so. Without any terminal no
// program of the suite tries to open one.
#include <gtest/gtest.h>

#include "testsupport.h"
#include "two_member_archive.h"
#include "vorn_run.h"

using archive_test::vorn;
using vorntest::run_result;

namespace {

struct no_terminal_case {
    const char* name;
    const char* words;       // after the program name
    const char* redirection; // of the archiver's standard input and output
    int status;
    const char* output;      // part of what the archiver printed
};

std::string single_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

void PrintTo(const no_terminal_case& c, std::ostream* os) { *os << c.name; }

class NoTerminal : public ::testing::TestWithParam<no_terminal_case> {
protected:
    void SetUp() override {
        dir = archive_test::two_member_archive();
        std::string bytes = vorntest::read_file("q.tar");
        bytes[10] ^= 0x55;  // the first header's checksum no longer matches
        vorntest::write_file("bad.tar", bytes);
    }
    std::string dir;
};

}  // namespace

TEST_P(NoTerminal, NothingWaitsForTheTerminal) {
    const no_terminal_case& c = GetParam();
    // script(1) gives the run a controlling terminal that nobody types on;
    // the timeout is a guard against a run that waits there.
    const std::string inner = std::string(archive_test::vorn_path) + " " + c.words + " " + c.redirection + " 2>&1";
    const run_result r = vorntest::sh("timeout 60 script -qec " + single_quoted(inner + "; echo status=$?") +
                                      " /dev/null < /dev/null");
    EXPECT_EQ(r.status, 0) << "the archiver waited for the terminal\n" << r.out;
    EXPECT_NE(r.out.find("status=" + std::to_string(c.status)), std::string::npos) << r.out;
    const std::string printed = vorntest::read_file(dir + "/out");
    EXPECT_NE(printed.find(c.output), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Press <RETURN>"), std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(
    Archiver, NoTerminal,
    ::testing::Values(
        // The usage screen shows both pages at once.
        no_terminal_case{"usage_screen", "", "< /dev/null > out", 1, "-F:  read filenames from file"},
        no_terminal_case{"usage_screen_to_a_file", "", "> out", 1, "-F:  read filenames from file"},
        // The error-recovery question after a damaged header: declined.
        no_terminal_case{"damaged_header", "qf bad.tar", "< /dev/null > out", 10,
                         "No terminal to ask: taking the default answer"},
        no_terminal_case{"damaged_header_output_to_a_file", "qf bad.tar", "> out", 10,
                         "No terminal to ask: taking the default answer"},
        // Names read from standard input are no answers.
        no_terminal_case{"names_from_standard_input", "tf bad.tar -F -", "< bad.tar > out", 10,
                         "No terminal to ask: taking the default answer"}),
    [](const ::testing::TestParamInfo<no_terminal_case>& info) { return std::string(info.param.name); });

// Run without any terminal (setsid: no controlling terminal; input from
// /dev/null, output to a file), no program of the suite so much as tries
// to open /dev/tty, and each ends by itself.
TEST(NoTerminalAtAll, NoProgramOpensTheTerminal) {
    const std::string dir = archive_test::two_member_archive();
    std::string bytes = vorntest::read_file("q.tar");
    bytes[10] ^= 0x55;
    vorntest::write_file("bad.tar", bytes);
    const char* const runs[] = {
        "vorn",
        "vorn qf bad.tar",
        "vorn TTf bad.tar",
        "Vorn.xpmd",
        "vorn.nightly",
        "vorn.nightly -zASK_MODE=ANY -zDISPLAY_MODE=STATUS1 -H nosuch",
        "vorn.cfgmgr",
        "vorn.machupd",
        "vorn.action",
        "vorn.switchvol -s",
        "vorn.dbserve",
        "vorn.cdspool",
        "vorn.install",
    };
    for (const char* run : runs) {
        SCOPED_TRACE(run);
        // The timeout is a guard against a program that waits.
        const run_result r = vorntest::sh("timeout 60 setsid strace -f -e trace=open,openat -o trace "
                                          "/usr/lib/vorn/bin/" + std::string(run) + " < /dev/null > out 2>&1");
        EXPECT_NE(r.status, 124) << vorntest::read_file(dir + "/out");
        const std::string trace = vorntest::read_file(dir + "/trace");
        EXPECT_NE(trace, "");
        EXPECT_EQ(trace.find("\"/dev/tty\""), std::string::npos) << trace;
    }
}
