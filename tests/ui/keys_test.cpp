// Keys as the terminal sends them, through the curses display's input step:
// which reach the widgets, which become commands, which only rewrite the
// screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "headless_screen.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"
#include "toolkit_probes.h"
#include "widgets/button.h"
#include "widgets/listbox.h"

// Last: its macros would rename the toolkit's members.
#include <curses.h>

namespace {

using uitest::noted_commands;

// Each test types real terminal bytes through press, so the display's decoding of keys is part of
// what is checked. The window holds an Ok button with command 400 and a list whose items have the
// ids 10, 20 and 30. Commands and events end up in the uitest notes.
class KeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The notes are shared by all tests of the program, so they are emptied before anything
        // can be noted.
        uitest::clear_notes();
        screen = std::make_unique<uitest::headless_screen>();
        testing::internal::CaptureStderr();
        ASSERT_EQ(screen->start(), 0);
        testing::internal::GetCapturedStderr();
        window = std::make_unique<kTLW>(uitest::note_command);
        ul = window->get_interior()->get_ul();
        ok = std::make_unique<button>(window.get(), " Ok ", 400, Align("l+1t+1", {ul, ul}));
        list = std::make_unique<listbox>(window.get(), 30, Align("z+20+6l+1t+3", {ul, ul}));
        for (int id : {10, 20, 30})
            list->add_item("item", id);
        window->show();
    }
    void TearDown() override
    {
        // The widgets go before the window they were made with, and the screen goes last because
        // the window is shown on it.
        list.reset();
        ok.reset();
        window.reset();
        screen.reset();
    }

    std::unique_ptr<uitest::headless_screen> screen;
    std::unique_ptr<kTLW> window;
    KPoint* ul = nullptr;
    std::unique_ptr<button> ok;
    std::unique_ptr<listbox> list;
};

// Each step moves the list by one item, from 10 to 20 and then to 30, so a key that did nothing or
// counted twice would show.
TEST_F(KeysTest, LineFeedActsAsDownAndReturnArrivesAsThirteen)
{
    k_focus(k_focus_ring(), list.get(), nullptr);
    screen->press("\n");
    EXPECT_EQ(list->get_current_id(), 20) << "Ctrl-J";
    screen->press(screen->key("kcud1"));
    EXPECT_EQ(list->get_current_id(), 30) << "the Down key";
    k_focus(k_focus_ring(), ok.get(), nullptr);
    // If the terminal's input turned carriage return into line feed, it would act as Down and no
    // 400 would be noted.
    screen->press("\r");
    EXPECT_EQ(noted_commands, std::vector<int32_t>{400});
}

TEST_F(KeysTest, RepaintKeysRewriteTheScreenWithoutAnyEvent)
{
    k_focus(k_focus_ring(), ok.get(), nullptr);
    ok->set_callback(uitest::note_event);
    const std::string before = screen->text(0, 2);
    const std::string keys[] = {"\x0c", "\x12", screen->key("kf8")};
    for (const std::string& k : keys) {
        // The length of the output so far is where the search starts. Without it, the clear
        // sequence from an earlier key could satisfy the wait.
        const size_t written = screen->terminal().output().size();
        screen->press(k);
        ASSERT_TRUE(screen->terminal().wait_output(screen->key("clear"), 30, written))
            << "the whole terminal is written again";
        EXPECT_EQ(screen->text(0, 2), before);
    }
    EXPECT_TRUE(uitest::noted_events.empty()) << "no widget heard of it";
    EXPECT_TRUE(noted_commands.empty());
}

TEST_F(KeysTest, ResizeAndKeysWithoutCommandMakeNoCommand)
{
    k_focus(k_focus_ring(), ok.get(), nullptr);
    // These two are given as key codes straight to the display's dispatch step, while the keys
    // after them come in as bytes.
    screen->display().dispatch_key(kkey::resize);
    screen->display().dispatch_key(kkey::f(20));
    screen->press("z");
    screen->press(screen->key("kcuf1"));
    EXPECT_TRUE(noted_commands.empty());
    screen->press(screen->key("kf10"));
    screen->press("\x1b");
    EXPECT_EQ(noted_commands, (std::vector<int32_t>{CMD_CANCEL, CMD_CANCEL})) << "F10 and Escape do cancel";
}

TEST_F(KeysTest, EscapeAloneWaitsOnlyTensOfMillisecondsForTheRestOfAKey)
{
    // The library's own wait is a second: Escape felt ignored.
    EXPECT_LE(get_escdelay(), 100);
    // With no wait at all, the first byte of a function or arrow key could be taken for Escape
    // alone and the rest for typed letters.
    EXPECT_GT(get_escdelay(), 0) << "a key's sequence split by the line still arrives whole";
}

TEST_F(KeysTest, KeyWithoutFocusWidgetIsDropped)
{
    // Return on the Ok button would send 400, so the empty notes show that it had no receiver.
    k_focus(k_focus_ring(), nullptr, nullptr);
    screen->press("\r");
    screen->press("\t");
    EXPECT_TRUE(noted_commands.empty());
}

}  // namespace
