// The installer's command line: options, the steps chosen by program name
// and user, the terminal size and the next stage's arguments.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "installer.h"
#include "installer_fixture.h"

namespace {

using installer_test::in_child;

// Builds the state by running start_installer and then parse_install_options over the same words.
// The words come by value because both calls take writable char pointers, which a string literal
// could not supply.
install_state parsed(std::vector<std::string> words)
{
    // These pointers lead into the buffers of words, so words must not change or go away until
    // both calls are done. No null pointer follows the last one: only the count marks the end.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    install_state state;
    start_installer(state, static_cast<int>(argv.size()), argv.data());
    parse_install_options(state, static_cast<int>(argv.size()), argv.data());
    return state;
}

TEST(InstallOptions, WordsAndValues)
{
    // Each case pairs a command line with a predicate on the resulting state. The two long -ossfx
    // cases meet at a limit of 99 bytes: 150 x's are cut to 99, while 98 x's and a two-byte
    // character make 100. A plain cut at 99 would keep half of that character, so it is dropped
    // whole and 98 bytes remain.
    struct {
        std::vector<std::string> argv;
        std::function<bool(const install_state&)> holds;
        const char* what;
    } cases[] = {
        {{"vorn.install", "-host", "a.b.c"}, [](auto& s) { return s.host_arg == "a.b.c"; }, "-host takes a value"},
        {{"vorn.install", "-terse", "-host"}, [](auto& s) { return !s.host_arg && s.terse == 1; },
         "-host as the last word is ignored"},
        {{"vorn.install", "-domain"}, [](auto& s) { return !s.domain_arg; }, "-domain without a value"},
        {{"vorn.install", "-1"}, [](auto& s) { return s.binary_set == "1"; }, "-1"},
        {{"vorn.install", "-2"}, [](auto& s) { return s.binary_set == "2"; }, "-2"},
        {{"vorn.install", "-12"}, [](auto& s) { return s.binary_set.empty(); }, "-12 matches nothing"},
        {{"vorn.install", "-Terse", "terse", "-terse2"}, [](auto& s) { return s.terse == 0; },
         "only the whole word counts"},
        {{"vorn.install", "/a/first.tar", "-terse", "./second.tar"},
         [](auto& s) { return s.archive_path == "./second.tar"; }, "the last word with '/' is the archive"},
        {{"vorn.install", "-host", "/tmp/x.tar"}, [](auto& s) { return !s.archive_path && s.host_arg == "/tmp/x.tar"; },
         "a value is not the archive"},
        {{"vorn.install", "-volution"},
         [](auto& s) { return s.very_terse == 1 && s.volution == 1 && s.info.volution == 1 && s.terse == 0; },
         "-volution is very terse"},
        {{"vorn.install", "-veryterse"}, [](auto& s) { return s.very_terse == 1 && s.volution == 0; }, "-veryterse"},
        {{"vorn.install", "-rpm"}, [](auto& s) { return s.tracking == "RPM"; }, "-rpm"},
        {{"vorn.install", "-custom"}, [](auto& s) { return s.tracking == "SCO_CUSTOM"; }, "-custom"},
        {{"vorn.install"}, [](auto& s) { return s.tracking == "UNTRACKED" && s.autodetect_ok == -1; }, "defaults"},
        {{"vorn.install", "-try_ssh", "-try_rsh"}, [](auto& s) { return s.transport_choice == 1; }, "transport"},
        {{"vorn.install", "-backup_vms"}, [](auto& s) { return s.ask_vms == 1 && s.backup_vms == 1; }, "-backup_vms"},
        {{"vorn.install", "-autodetect"}, [](auto& s) { return s.autodetect_wanted == 1 && s.autodetect_ok == 1; },
         "-autodetect"},
        {{"vorn.install", "-install", "-install2", "-network", "-mono", "-stage2"},
         [](auto& s) {
             return s.install_opt == 1 && s.install2_opt == 1 && s.network_opt == 1 && s.mono_opt == 1 && s.stage2 == 1;
         },
         "stage words"},
        {{"vorn.install", "-ossfx", std::string(150, 'x')}, [](auto& s) { return s.info.ossfx == std::string(99, 'x'); },
         "-ossfx is cut to its field"},
        {{"vorn.install", "-ossfx", std::string(98, 'x') + "\xc3\xa9"},
         [](auto& s) { return s.info.ossfx == std::string(98, 'x'); }, "-ossfx is not cut inside a character"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.holds(parsed(c.argv))) << c.what;
}

// The program name decides about installing files and the final page, which vorn.install does for
// any user. The autodetect step needs root under either name; schedules, the virtual check and the
// host name need both root and vorn.install.
TEST(InstallOptions, ProgramNameAndUserChooseTheSteps)
{
    struct {
        const char* program;
        // Root means that either id is 0, so 65536/0 and 0/65536 get the full set of steps. 65536
        // is 0x10000: kept in 16 bits it would turn into 0 and pass for root, hence the row where
        // both ids have that value.
        uid_t real, effective;
        int install_files, autodetect, schedules, host_name, final_page;
    } cases[] = {
        {"/usr/lib/vorn/bin/vorn.install", 0, 0, 1, 1, 1, 1, 1},
        {"/usr/lib/vorn/bin/vorn.autodetect", 0, 0, 0, 1, 0, 0, 0},
        {"vorn.install", 1000, 1000, 1, 0, 0, 0, 1},
        // A user id whose low 16 bits are zero is not root.
        {"vorn.install", 65536, 65536, 1, 0, 0, 0, 1},
        {"vorn.install", 65536, 0, 1, 1, 1, 1, 1},
        {"vorn.install", 0, 65536, 1, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        const int status = in_child([&] {
            // The ids change in a child so that the test process stays root for the later cases.
            // Status 99 tells a failed change of user from 1, a wrong set of steps.
            if (setresuid(c.real, c.effective, 0) != 0)
                return 99;
            const install_state s = parsed({c.program});
            // The virtual check has no column of its own; it is expected to follow the schedules
            // in each row.
            return s.step_install_files == c.install_files && s.step_autodetect == c.autodetect &&
                           s.step_schedules == c.schedules && s.step_virtual_check == c.schedules &&
                           s.step_host_name == c.host_name && s.step_final_page == c.final_page
                       ? 0
                       : 1;
        });
        EXPECT_EQ(status, 0) << c.program << " as " << c.real << "/" << c.effective;
    }
}

TEST(InstallOptions, TerminalOfTheXDisplayGetsAtMost25Lines)
{
    // A null pointer stands for an unset variable, which is a different case from an empty one.
    // With a display, LINES that is unset, empty, 0 or above 25 becomes 25, and 24 stays. An empty
    // DISPLAY counts as no display, so 30 stays 30.
    struct {
        const char* display;
        const char* lines;
        const char* after;
    } cases[] = {
        {":0", nullptr, "25"}, {":0", "", "25"},   {":0", "0", "25"},    {":0", "30", "25"},
        {":0", "24", "24"},    {":0", "25", "25"}, {nullptr, "30", "30"}, {"", "30", "30"},
    };
    for (const auto& c : cases) {
        const int status = in_child([&] {
            // The limit is handed on through the environment, not the returned state, so each case
            // sets both variables in a child and reads LINES back there.
            c.display != nullptr ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
            c.lines != nullptr ? setenv("LINES", c.lines, 1) : unsetenv("LINES");
            parsed({"vorn.install"});
            const char* lines = getenv("LINES");
            return lines != nullptr && std::string(lines) == c.after ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << (c.display ? c.display : "(no display)") << " LINES=" << (c.lines ? c.lines : "(unset)");
    }
}

TEST(InstallOptions, NextStageDropsEveryStage2)
{
    // The first word loses its directory, each word equal to -stage2 goes, and the option is put
    // at the end. With an empty option nothing is added: the five words of the second case become
    // three, and -stage2x stays because only the whole word matches.
    struct {
        std::vector<std::string> saved;
        std::string option;
        std::vector<std::string> expected;
    } cases[] = {
        {{"/usr/lib/vorn/bin/vorn.install", "-terse", "-stage2", "/tmp/dist.tar"},
         "-install",
         {"vorn.install", "-terse", "/tmp/dist.tar", "-install"}},
        {{"./vorn.install", "-stage2", "-stage2", "a b", "-stage2x"}, "", {"vorn.install", "a b", "-stage2x"}},
        {{"vorn.install", "-install", "/tmp/d.tar"}, "-install2", {"vorn.install", "-install", "/tmp/d.tar", "-install2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rerun_arguments(c.saved, c.option), c.expected);
}

}  // namespace

namespace {

TEST(InstallOptions, FailedReExecutionEndsWithOne)
{
    // Capturing starts before the child does, so the child inherits the redirected output and its
    // message can be read here.
    testing::internal::CaptureStdout();
    const int status = in_child([] {
        // RootDir is put in front of the installer's path, as the expected command text shows. A
        // directory that does not exist makes the re-execution fail.
        setenv("RootDir", "/tmp/no-installation-here", 1);
        install_state state;
        state.saved_args = {"vorn.install", "-terse", "-stage2", "/tmp/dist.tar"};
        // This call is expected not to return: a return would end the child with 0, while the test
        // wants 1.
        rerun_installer(state, "-install");
        return 0;
    });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("An error has occured installing Vornsafe.  Please run\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Command was: '/tmp/no-installation-here/usr/lib/vorn/bin/vorn.install'\n"), std::string::npos)
        << out;
}

}  // namespace
