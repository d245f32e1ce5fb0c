// The widget program in a real terminal (tmux, 80 x 25, UTF-8): its screens
// against golden ones, keys as tmux sends them, and the terminal the shell
// gets back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "testsupport.h"
#include "tmux_session.h"

namespace {

constexpr const char* TITLE = " Widget Demo ";
const std::string GOLDEN = std::string(VORN_SOURCE_DIR) + "/tests/ui/golden";

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = vorntest::make_temp_dir();
        vorntest::sh("mkdir -p /usr/lib/vorn/config && echo '# defaults' > /usr/lib/vorn/config/colors");
    }
    // The shell line tmux runs: the program (its pid written down), then
    // its status, the terminal's modes and "[end]", then nothing until the
    // end.
    std::string command(const std::string& args = "")
    {
        return "sh -c 'sh -c \"echo \\$\\$ > " + dir + "/pid; exec " + WIDGET_DEMO + " " + args +
               "\"; echo \"[exit $?]\"; stty -a; echo \"[end]\"; exec sleep 600'";
    }
    // stty shows the flags as words: "icanon" on, "-icanon" off.
    static bool cooked(const std::string& screen)
    {
        const auto flag = [&](const char* name) {
            std::istringstream words(screen);
            std::string word;
            while (words >> word)
                if (word == name) return true;
            return false;
        };
        return flag("icanon") && flag("echo") && !flag("-icanon") && !flag("-echo");
    }
    std::string dir;
};

TEST_F(ScreensTest, StartAndKeys)
{
    uitest::tmux_session tmux(command());
    ASSERT_TRUE(tmux.wait_for(TITLE)) << tmux.screen();
    const std::string start = uitest::read_golden(GOLDEN, "widget_demo_start.screen");
    EXPECT_EQ(tmux.screen_once(start), start);

    tmux.send_text("xy");
    tmux.send_keys({"Tab", "Space", "Tab", "Tab", "Space", "Tab", "Tab", "Down", "Down", "C-j"});
    ASSERT_TRUE(tmux.wait_for("-> Sixty")) << tmux.screen();
    const std::string after_keys = uitest::read_golden(GOLDEN, "widget_demo_keys.screen");
    EXPECT_EQ(tmux.screen_once(after_keys), after_keys);

    tmux.send_keys({"Tab", "Enter"});
    ASSERT_TRUE(tmux.wait_for("[end]")) << tmux.screen();
    const std::string end = tmux.screen();
    EXPECT_NE(end.find("result=ok name=xy verbose=1 medium=22 item=60"), std::string::npos) << end;
    EXPECT_TRUE(cooked(end)) << end;
}

TEST_F(ScreensTest, TheShellGetsItsTerminalBackHoweverTheProgramEnds)
{
    struct {
        const char* name;
        const char* args;
        const char* key;  // null: SIGTERM
        const char* status;
    } cases[] = {
        {"F2", "", "F2", "[exit 0]"},
        {"an error stop", "-stop", "F5", "[exit 44]"},
        {"SIGTERM", "", nullptr, "[exit 143]"},
        {"Ctrl-C", "", "C-c", "[exit 130]"},
    };
    for (const auto& c : cases) {
        uitest::tmux_session tmux(command(c.args));
        ASSERT_TRUE(tmux.wait_for(TITLE)) << c.name << "\n" << tmux.screen();
        if (c.key != nullptr)
            tmux.send_keys({c.key});
        else
            vorntest::sh("kill -TERM $(cat " + dir + "/pid)");
        ASSERT_TRUE(tmux.wait_for("[end]")) << c.name << "\n" << tmux.screen();
        const std::string end = tmux.screen();
        EXPECT_NE(end.find(c.status), std::string::npos) << c.name << "\n" << end;
        EXPECT_TRUE(cooked(end)) << c.name << "\n" << end;
        EXPECT_EQ(end.find("Widget Demo"), std::string::npos) << c.name << ": the screen was left";
    }
}

}  // namespace
