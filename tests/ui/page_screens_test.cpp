// The question pages, message boxes, a menu and the help window in a real
// terminal (tmux, 80 x 25, UTF-8): each one's screen against a golden one,
// keys as tmux sends them, what the page answered, and the terminal the
// shell gets back.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"
#include "tmux_session.h"

namespace {

const std::string GOLDEN = std::string(VORN_SOURCE_DIR) + "/tests/ui/golden";

// A device the test program can be run on, whose protocol holds the gauge
// at 60 while lines keep coming (so Cancel is read at the next one).
std::string ffr_fixture()
{
    std::string lines = "A,90,60,A,100,40";
    for (int i = 0; i < 400; ++i)
        lines += ",40";
    return "CHECKFFR_LINES=" + lines + "\nCHECKFFR_PAUSE=150\n";
}

// Keys sent once a text is on the screen.
struct step_keys {
    const char* shown;
    std::vector<std::string> keys;
};

// The page demo's own window with nothing in front of it, on 80 x 25.
std::string blank_main_window()
{
    const std::string inside(78, ' ');
    std::string top = "┌ Page Demo ";
    for (int i = 0; i < 80 - 2 - 11; ++i)
        top += "─";
    top += "┐\n";
    std::string screen = top;
    for (int row = 1; row < 24; ++row)
        screen += "│" + inside + "│\n";
    screen += "└";
    for (int i = 0; i < 78; ++i)
        screen += "─";
    screen += "┘\n";
    return screen;
}

class PageScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = vorntest::make_temp_dir();
        vorntest::sh("mkdir -p /usr/lib/vorn/config /etc/vorntest/devices && echo '# defaults' > "
                     "/usr/lib/vorn/config/colors");
    }
    // The program, then its status, the terminal's modes and "[end]".
    std::string command(const std::string& args)
    {
        return "sh -c '" + std::string(PAGE_DEMO) + " " + args + "; echo \"[exit $?]\"; stty -a; echo \"[end]\"; exec sleep 600'";
    }
    static bool cooked(const std::string& screen)
    {
        std::istringstream words(screen);
        bool icanon = false, echo = false;
        for (std::string word; words >> word;) {
            if (word == "-icanon" || word == "-echo")
                return false;
            icanon = icanon || word == "icanon";
            echo = echo || word == "echo";
        }
        return icanon && echo;
    }
    // The screen once it is the golden one (or the last one seen), also
    // written below VORN_GOLDEN_OUT when that is set (to look at a changed
    // screen).
    std::string settled(uitest::tmux_session& tmux, const std::string& name)
    {
        const std::string screen = tmux.screen_once(uitest::read_golden(GOLDEN, name));
        if (const char* out = getenv("VORN_GOLDEN_OUT"))
            vorntest::write_file(std::string(out) + "/" + name, screen);
        return screen;
    }
    std::string dir;
};

TEST_F(PageScreensTest, EveryPageAgainstItsGoldenScreen)
{
    struct step {
        const char* shown;  // waited for, then the keys sent
        std::vector<std::string> keys;
    };
    const struct {
        const char* golden;
        std::string args;
        std::string fixture_name, fixture;  // a device fixture, when given
        std::vector<step> before;           // the way to the screen
        const char* shown;                  // what to wait for
        std::vector<std::string> keys;      // after the golden screen
        const char* result;
    } cases[] = {
        {"page_info.screen", "info", "", "", {}, "Welcome", {"Enter"}, "result=400"},
        {"page_text.screen", "text", "", "", {}, "Schedule Name", {"Tab", "w", "e", "e", "k", "Tab", "Enter"},
         "result=400 text=week"},
        {"page_days.screen", "days", "", "", {}, "Backup Days",
         // Sunday to D; x is no state letter; Space steps Wednesday on to blank.
         {"Tab", "d", "Down", "Down", "x", "Down", "Space", "Down", "Down", "Down", "Down", "Down", "Enter"},
         "result=400 days=55 states=DII_II_ sunday=WEEKLY"},
        {"page_yesno.screen", "yesno", "", "", {}, "Do you accept", {"Down", "Enter"}, "result=400 answer=0"},
        {"page_type.screen", "type", "", "", {}, "Select Resource Name And Type",
         {"Tab", "Tab", "Right", "Right", "Tab", "Enter"}, "result=400 name=tape0 type=4"},
        {"page_message.screen", "message", "", "", {}, "The configuration was saved.", {"Escape", "F6", "Enter"},
         "result=0"},
        {"page_busy.screen", "busy", "", "", {}, "Scanning the SCSI bus", {"x"}, "result=0"},
        {"page_select.screen", "select", "", "", {}, "Selection Box", {"Right", "Enter"}, "result=1"},
        {"page_tapealert.screen", "tapealert localhost:t1", "t1",
         "VT_TAPEALERT=1\nVT_TAPEALERT_TEXT=The tape drive needs cleaning\\nReplace the cleaning cartridge\n", {},
         "TapeAlert Messages from", {"Down", "Enter"}, "result=400"},
        // Run Test; Return steps through the two fields to Next.
        {"page_ffr.screen", "ffr /dev/nst0", "%2Fdev%2Fnst0", ffr_fixture(),
         {{"Run Test", {"Enter"}}, {"Test Size", {"Enter", "Enter", "Enter"}}}, "[60]", {"Enter"}, nullptr},
        // x is no key of the focused entry: the drop-down's hotkey takes it.
        {"page_menu.screen", "menu", "", "", {{"Resource Manager", {"Down"}}}, "Exit Resource Manager", {"x"},
         "result=12"},
        // F1 on Next: the text page's topic, sub-topic 0; Escape closes the
        // help and the page goes on.
        {"page_help.screen", "text", "", "", {{"Schedule Name", {"F1"}}}, "Text Entry", {"Escape", "Enter"},
         "result=400 text=nightly"},
    };
    for (const auto& c : cases) {
        if (!c.fixture_name.empty())
            vorntest::write_file("/etc/vorntest/devices/" + c.fixture_name, c.fixture);
        uitest::tmux_session tmux(command(c.args));
        for (const step& s : c.before) {
            ASSERT_TRUE(tmux.wait_for(s.shown)) << c.golden << "\n" << tmux.screen();
            tmux.send_keys(s.keys);
        }
        ASSERT_TRUE(tmux.wait_for(c.shown)) << c.golden << "\n" << tmux.screen();
        EXPECT_EQ(settled(tmux, c.golden), uitest::read_golden(GOLDEN, c.golden)) << c.golden;
        tmux.send_keys(c.keys);
        if (c.result == nullptr)
            continue;
        ASSERT_TRUE(tmux.wait_for("[end]")) << c.golden << "\n" << tmux.screen();
        const std::string end = tmux.screen();
        EXPECT_NE(end.find(std::string(c.result) + "\n[exit 0]"), std::string::npos) << c.golden << "\n" << end;
        EXPECT_TRUE(cooked(end)) << c.golden;
    }
}

TEST_F(PageScreensTest, F2EndsTheProgramFromAPageWithStatusZeroAndACookedTerminal)
{
    const struct {
        const char* args;
        const char* shown;
    } cases[] = {{"info", "Welcome"}, {"text", "Schedule Name"}, {"yesno", "Do you accept"}};
    for (const auto& c : cases) {
        uitest::tmux_session tmux(command(c.args));
        ASSERT_TRUE(tmux.wait_for(c.shown)) << c.args << "\n" << tmux.screen();
        tmux.send_keys({"F2"});
        ASSERT_TRUE(tmux.wait_for("[end]")) << c.args << "\n" << tmux.screen();
        const std::string end = tmux.screen();
        EXPECT_EQ(end.rfind("[exit 0]\n", 0), 0U) << c.args << ": nothing before the status\n" << end;
        EXPECT_TRUE(cooked(end)) << c.args;
    }
}

TEST_F(PageScreensTest, CancelStopsTheTestAndTheNextPageFollows)
{
    vorntest::write_file("/etc/vorntest/devices/%2Fdev%2Fnst0", ffr_fixture());
    uitest::tmux_session tmux(command("ffr /dev/nst0"));
    ASSERT_TRUE(tmux.wait_for("Run Test")) << tmux.screen();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("Test Size")) << tmux.screen();
    tmux.send_keys({"Enter", "Enter", "Enter"});
    ASSERT_TRUE(tmux.wait_for("[60]")) << tmux.screen();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("Anything typed during the test?")) << tmux.screen();
    EXPECT_EQ(vorntest::read_file("/etc/vorntest/devices/%2Fdev%2Fnst0.log"),
              "-t -y -b 64 -k 32768 -f /dev/nst0\nSIGUSR1\n");
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("[end]")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("result=400 threshold=-1 after=nothing\n[exit 0]"), std::string::npos) << tmux.screen();
}

TEST_F(PageScreensTest, TheWizardStepsByNextAndPrev)
{
    uitest::tmux_session tmux(command("wizard"));
    ASSERT_TRUE(tmux.wait_for("A Short Wizard")) << tmux.screen();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("Name:")) << tmux.screen();
    tmux.send_keys({"Tab", "s", "e", "c", "o", "n", "d", "Tab", "Enter"});
    ASSERT_TRUE(tmux.wait_for("Keep this name?")) << tmux.screen();
    tmux.send_keys({"Right", "Enter"});  // Prev: back to the name
    ASSERT_TRUE(tmux.wait_for("Name:")) << tmux.screen();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("Keep this name?")) << tmux.screen();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("[end]")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("result=400 name=second answer=1\n[exit 0]"), std::string::npos) << tmux.screen();
}

TEST_F(PageScreensTest, WhatAWindowCoveredShowsAgainWhenItGoes)
{
    const struct {
        const char* args;
        std::vector<step_keys> before;
        const char* gone;      // of the window that went
        const char* shown;     // what stands there now, when anything
        std::vector<std::string> end_keys;
    } cases[] = {
        // The name page is wider than the question that follows it.
        {"wizard", {{"A Short Wizard", {"Enter"}}, {"Name:", {"Enter"}}}, "Name:", "Keep this name?", {"Enter"}},
        {"busy-gone", {{"Scanning the SCSI bus", {"x"}}}, "Scanning the SCSI bus", nullptr, {"x"}},
    };
    for (const auto& c : cases) {
        uitest::tmux_session tmux(command(c.args));
        for (const step_keys& s : c.before) {
            ASSERT_TRUE(tmux.wait_for(s.shown)) << c.args << "\n" << tmux.screen();
            tmux.send_keys(s.keys);
        }
        if (c.shown != nullptr) {
            ASSERT_TRUE(tmux.wait_for(c.shown)) << c.args << "\n" << tmux.screen();
            const std::string screen = tmux.screen();
            EXPECT_EQ(screen.find(c.gone), std::string::npos) << c.args << "\n" << screen;
            EXPECT_EQ(screen.find("first"), std::string::npos) << c.args << ": the old field\n" << screen;
        } else {
            // Nothing but the window behind: its frame and its blank inside.
            EXPECT_TRUE(tmux.wait_gone(c.gone)) << c.args << "\n" << tmux.screen();
            EXPECT_EQ(tmux.screen_once(blank_main_window()), blank_main_window()) << c.args;
        }
        tmux.send_keys(c.end_keys);
        ASSERT_TRUE(tmux.wait_for("[end]")) << c.args << "\n" << tmux.screen();
    }
}

TEST_F(PageScreensTest, AScreenMadeTooSmallSaysSoAndGrownBackIsWholeAgain)
{
    uitest::tmux_session tmux(command("text"));
    const std::string whole = uitest::read_golden(GOLDEN, "page_text.screen");
    ASSERT_EQ(tmux.screen_once(whole), whole);
    tmux.resize(60, 20);
    // The notice is written whole in one refresh.
    ASSERT_TRUE(tmux.wait_for("Make it larger to go on.")) << tmux.screen();
    const std::string small = tmux.screen();
    std::string words = small;
    std::replace(words.begin(), words.end(), '\n', ' ');
    EXPECT_NE(words.find("The screen has 60 columns and 20 rows; at least 80 columns and 24 rows are needed."),
              std::string::npos)
        << small;
    EXPECT_EQ(small.find("Schedule Name"), std::string::npos) << "nothing of the page in a screen too small\n"
                                                              << small;
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_gone("are needed")) << tmux.screen();
    EXPECT_EQ(tmux.screen_once(whole), whole);
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("[end]")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("result=400 text=nightly\n[exit 0]"), std::string::npos) << tmux.screen();
}

TEST_F(PageScreensTest, SigquitLeavesTheTerminalSaneAndEndsAsSigquitEnds)
{
    const std::string pid_file = dir + "/pid";
    uitest::tmux_session tmux("sh -c 'sh -c \"echo \\$\\$ > " + pid_file + "; exec " + PAGE_DEMO +
                              " info\"; echo \"[exit $?]\"; stty -a; echo \"[end]\"; exec sleep 600'");
    ASSERT_TRUE(tmux.wait_for("Welcome")) << tmux.screen();
    const int pid = std::stoi(vorntest::read_file(pid_file));
    ASSERT_EQ(kill(pid, SIGQUIT), 0);
    ASSERT_TRUE(tmux.wait_for("[end]")) << tmux.screen();
    const std::string end = tmux.screen();
    EXPECT_NE(end.find("[exit " + std::to_string(128 + SIGQUIT) + "]\n"), std::string::npos) << end;
    EXPECT_TRUE(cooked(end)) << end;
}

TEST_F(PageScreensTest, TextInAnyLanguageIsDrawnAndTypedAsCharacters)
{
    const std::string prompt = "Sicherung f\xc3\xbcr B\xc3\xa4nder \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";
    uitest::tmux_session tmux(command("text '\\''" + prompt + "'\\''"));
    ASSERT_TRUE(tmux.wait_for(prompt)) << tmux.screen();
    // To the field, a word typed with two characters of two bytes each, one
    // of them taken back again, and a wide one.
    tmux.send_keys({"Tab"});
    tmux.send_text("B\xc3\xa4nder\xc3\xbc");
    tmux.send_keys({"BSpace"});
    tmux.send_text("\xe6\x97\xa5");
    const std::string typed = "B\xc3\xa4nder\xe6\x97\xa5";
    ASSERT_TRUE(tmux.wait_for("[" + typed)) << tmux.screen();
    tmux.send_keys({"Tab", "Enter"});
    ASSERT_TRUE(tmux.wait_for("[end]")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("result=400 text=" + typed + "\n[exit 0]"), std::string::npos) << tmux.screen();
}

TEST_F(PageScreensTest, LongTextsAndLabelsOfTheBoxesAreWholeAndApart)
{
    const struct {
        const char* args;
        const char* shown;
        std::vector<std::string> whole;  // each on the screen, words in order
        std::vector<std::string> keys;
    } cases[] = {
        {"select-long", "Selection Box", {"[Remove it with its crontab line]", "[Keep the job as it is]"}, {"Enter"}},
        {"busy-long", "Scanning the SCSI bus",
         {"Scanning the SCSI bus for tape drives, autochangers and CD or DVD writers, which takes a while on a bus "
          "with many devices: please wait..."},
         {"x"}},
    };
    for (const auto& c : cases) {
        uitest::tmux_session tmux(command(c.args));
        ASSERT_TRUE(tmux.wait_for(c.shown)) << c.args << "\n" << tmux.screen();
        const std::string screen = tmux.screen();
        const std::string words = uitest::screen_words(screen);
        for (const std::string& text : c.whole)
            EXPECT_NE(words.find(text), std::string::npos) << c.args << ": " << text << "\n" << screen;
        tmux.send_keys(c.keys);
        ASSERT_TRUE(tmux.wait_for("[end]")) << c.args << "\n" << tmux.screen();
    }
}

}  // namespace
