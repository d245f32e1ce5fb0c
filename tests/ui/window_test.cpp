// Windows: keys become commands, modal windows, top-level placement.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/tlw.h"
#include "toolkit_probes.h"

using uitest::logged;
using uitest::probe;

namespace {

// What the window callback answers and what it saw.
int callback_answer = -1;
// Filled by the callback and emptied only by SetUp and by tests that want to look at a single key.
std::vector<int32_t> commands_seen;

// Writes to the display's log as well as to the list. The log holds the widgets' lines too, so a
// test can check who got an event first, while the list gives the bare command numbers.
int window_callback(kwindow*, kevent* event)
{
    uitest::current_display().note("callback got " + uitest::describe(event, false));
    commands_seen.push_back(event->mod0);
    return callback_answer;
}

class WindowTest : public uitest::toolkit_test {
protected:
    void SetUp() override
    {
        toolkit_test::SetUp();
        callback_answer = -1;
        commands_seen.clear();
    }
    // A shown 40 x 10 window with the window callback and n widgets named
    // <prefix>1.. in a row.
    std::unique_ptr<kTLW> make_window(const std::string& prefix, int n, std::vector<std::unique_ptr<probe>>& out)
    {
        // The window logs under the bare prefix and its widgets under the prefix with a number, so
        // "w" has "w1", "w2" and so on.
        auto window = std::make_unique<logged<kTLW>>(prefix, window_callback, KPoint(40, 10));
        KPoint* ul = window->get_interior()->get_ul();
        for (int i = 0; i < n; ++i) {
            char layout[32];
            // The first widget gets "z+6+1lt" and sits in the corner of the interior; later ones
            // get "z+6+1ltR+1" and stand one column to the right of the widget before. That is why
            // they also receive the region of out.back().
            snprintf(layout, sizeof layout, "z+6+1lt%s", i == 0 ? "" : "R+1");
            if (i == 0)
                out.push_back(std::make_unique<probe>(window.get(), prefix + "1", 1, Align(layout, {ul, ul})));
            else
                out.push_back(std::make_unique<probe>(window.get(), prefix + std::to_string(i + 1), i + 1,
                                                      Align(layout, {ul, ul, out.back()->get_region()})));
        }
        window->show();
        return window;
    }
    // Searches the lines of all windows and widgets and keeps the order of the log, whereas
    // lines_of() gives those of one name.
    std::vector<std::string> lines_with(const std::string& part) const
    {
        std::vector<std::string> out;
        for (const std::string& l : display.log())
            if (l.find(part) != std::string::npos)
                out.push_back(l);
        return out;
    }
};
// Google Test runs suites whose name ends in DeathTest before the others, hence a class of its
// own.
class WindowDeathTest : public WindowTest {};

TEST_F(WindowTest, KeysNoWidgetConsumedBecomeCommands)
{
    std::vector<std::unique_ptr<probe>> w;
    auto window = make_window("w", 1, w);
    k_focus(k_focus_ring(), w[0].get(), nullptr);
    // The callback takes every command, so no default action such as moving the focus on Tab can
    // disturb the following rows. A command of 0 in the table means that the key has none: it must
    // come back as -1 and the callback must stay silent.
    callback_answer = 0;
    const struct {
        int32_t key;
        int32_t command;
    } cases[] = {
        {27, -1},  {kkey::f(10), -1}, {355, -1}, {kkey::f(2), -2}, {23, -2},  {361, -2},
        {kkey::f(3), -3}, {5, -3},    {kkey::f(1), -4}, {22, -4},  {363, -4}, {kkey::f(5), -5},
        {9, -7},   {kkey::f(6), -11}, {24, -11}, {kkey::f(4), -12}, {20, -12},
        // keys without a command
        {'a', 0},  {13, 0},  {kkey::down, 0}, {kkey::f(7), 0}, {kkey::f(8), 0}, {0, 0},
    };
    for (const auto& c : cases) {
        commands_seen.clear();
        display.clear_log();
        const int r = k_deliver_key(c.key);
        if (c.command != 0) {
            EXPECT_EQ(r, 0) << "key " << c.key;
            EXPECT_EQ(commands_seen, std::vector<int32_t>{c.command}) << "key " << c.key;
            EXPECT_EQ(display.count("w1 got special " + std::to_string(c.command)), 1) << "key " << c.key;
        } else {
            EXPECT_EQ(r, -1) << "key " << c.key;
            EXPECT_TRUE(commands_seen.empty()) << "key " << c.key;
        }
    }
}

TEST_F(WindowTest, EscapeGoesToTheFocusWidgetThenToTheCallback)
{
    std::vector<std::unique_ptr<probe>> w;
    auto window = make_window("w", 1, w);
    k_focus(k_focus_ring(), w[0].get(), nullptr);
    display.clear_log();
    // Here the key comes in through the display's own input instead of k_deliver_key. The widget
    // is asked twice, first about the key and then about the command made of it, and only after
    // both refusals does the callback get its turn.
    display.script({kkey::escape});
    display.wait_key();
    const std::vector<std::string> expected = {"w1 got key 27", "w1 got special -1", "callback got activate -1"};
    EXPECT_EQ(lines_with(" got "), expected);

    w[0]->commands = {CMD_CANCEL};
    commands_seen.clear();
    EXPECT_EQ(k_deliver_key(kkey::escape), 0);
    EXPECT_TRUE(commands_seen.empty()) << "a widget that takes the command keeps it from the callback";
}

TEST_F(WindowTest, TabMovesTheFocusUnlessTheCallbackTakesIt)
{
    std::vector<std::unique_ptr<probe>> w;
    auto window = make_window("w", 2, w);
    k_focus(k_focus_ring(), w[0].get(), nullptr);
    EXPECT_EQ(k_deliver_key(kkey::tab), 0);
    EXPECT_EQ(k_state.focus_widget, w[1].get());
    // The result is 0 as before, but now because the callback took the command; the unchanged
    // focus is what tells the two apart.
    callback_answer = 0;
    EXPECT_EQ(k_deliver_key(kkey::tab), 0);
    EXPECT_EQ(k_state.focus_widget, w[1].get());
}

TEST_F(WindowTest, KeyWithoutCommandReachesNoCallback)
{
    std::vector<std::unique_ptr<probe>> w;
    auto window = make_window("w", 1, w);
    k_focus(k_focus_ring(), w[0].get(), nullptr);
    display.clear_log();
    EXPECT_EQ(k_deliver_key('a'), -1);
    EXPECT_TRUE(commands_seen.empty());
    EXPECT_EQ(lines_with(" got "), std::vector<std::string>{"w1 got key 97"});
}

TEST_F(WindowTest, CommandWithoutFocusWidgetGoesStraightToTheCallback)
{
    std::vector<std::unique_ptr<probe>> w;
    auto window = make_window("w", 1, w);
    // No widget has the focus, so the event is addressed to the window itself.
    kevent key(EV_KEY, window.get(), kkey::f(5));
    EXPECT_EQ(window->deliver(&key), -1) << "the callback passes and F5 has no default";
    EXPECT_EQ(commands_seen, std::vector<int32_t>{CMD_F5});
}

class help_recorder : public khelp_view {
public:
    int show_topic(int topic, int subtopic) override
    {
        shown.push_back(std::to_string(topic) + "/" + std::to_string(subtopic));
        return 0;
    }
    std::vector<std::string> shown;
};

// Each text is turned into a std::string, so show_text must not be called with a null pointer.
class hint_recorder : public ktext_view {
public:
    int show_text(const char* text) override
    {
        shown.push_back(text);
        return 0;
    }
    std::vector<std::string> shown;
};

TEST_F(WindowTest, HelpAndHintCommandsShowTheFocusWidgets)
{
    std::vector<std::unique_ptr<probe>> w;
    auto window = make_window("w", 1, w);
    k_focus(k_focus_ring(), w[0].get(), nullptr);
    EXPECT_EQ(k_deliver_key(kkey::f(1)), -1) << "without help window nothing happens";
    EXPECT_EQ(k_deliver_key(kkey::f(3)), -1) << "without hint window nothing happens";

    help_recorder help;
    hint_recorder hints;
    // The topic 4 comes from the window and the subtopic 25 from the focus widget; together they
    // are recorded as "4/25". Ctrl-E leads to the same command as F3.
    window->set_help_window(&help);
    window->set_help_topic(4);
    w[0]->set_help_subtopic(25);
    k_state.hint_window = &hints;
    k_deliver_key(kkey::f(1));
    EXPECT_EQ(help.shown, std::vector<std::string>{"4/25"});
    k_deliver_key(kkey::f(3));
    EXPECT_TRUE(hints.shown.empty()) << "an empty hint is not shown";
    w[0]->set_key_hint("Press ENTER To Select");
    k_deliver_key(kkey::ctrl('E'));
    EXPECT_EQ(hints.shown, std::vector<std::string>{"Press ENTER To Select"});
    // The global state points to a local object, so it has to be reset before hints goes out of
    // scope.
    k_state.hint_window = nullptr;
}

TEST_F(WindowTest, NestedModalWindowsGiveTheFocusBack)
{
    std::vector<std::unique_ptr<probe>> a, b;
    auto outer = make_window("a", 2, a);
    EXPECT_EQ(outer->become_modal(), 0);
    EXPECT_EQ(k_state.focus_widget, a[0].get());
    // Moves the focus off the first widget, so that the end of the inner window must bring back
    // the remembered a2 and not simply the first one. The same is done with b2 below, so that Tab
    // has to wrap round inside the inner window.
    k_focus(k_focus_ring(), a[1].get(), nullptr);

    auto inner = make_window("b", 2, b);
    EXPECT_EQ(inner->become_modal(), 0);
    EXPECT_EQ(k_state.focus_widget, b[0].get()) << "the focus moved into the modal window";
    EXPECT_EQ(outer->is_blocked(), 1);
    EXPECT_EQ(inner->is_blocked(), 0);
    EXPECT_EQ(k_focus(k_focus_ring(), a[0].get(), nullptr), -1) << "a window under a modal one refuses";
    k_focus(k_focus_ring(), b[1].get(), nullptr);
    EXPECT_EQ(k_deliver_key(kkey::tab), 0);
    EXPECT_EQ(k_state.focus_widget, b[0].get()) << "Tab stays inside the modal window";

    display.clear_log();
    // The focus is in the inner window, so the key is handed to the outer one directly to prove
    // that the block holds there too.
    kevent key(EV_KEY, a[1].get(), 13);
    EXPECT_EQ(outer->deliver(&key), -1);
    EXPECT_EQ(display.count("a2 deliver key 13"), 0) << "no key reaches a blocked window's widgets";

    EXPECT_EQ(inner->end_modal(), 0);
    EXPECT_EQ(k_state.focus_widget, a[1].get());
    EXPECT_EQ(outer->is_blocked(), 0);
    a[1]->keys = {13};
    EXPECT_EQ(k_deliver_key(13), 0) << "the outer window takes keys again";
    EXPECT_EQ(outer->end_modal(), 0);
    EXPECT_EQ(outer->end_modal(), 1);
}

TEST_F(WindowTest, WidgetDeletedUnderAModalWindowIsNotGivenTheFocusBack)
{
    std::vector<std::unique_ptr<probe>> a, b;
    auto outer = make_window("a", 2, a);
    k_focus(k_focus_ring(), a[1].get(), nullptr);
    auto inner = make_window("b", 1, b);
    inner->become_modal();
    // Deletes a2, the widget that had the focus when the inner window became modal. Ending the
    // modal state must notice this instead of using the old pointer.
    a.pop_back();
    EXPECT_EQ(inner->end_modal(), 0);
    EXPECT_EQ(k_state.focus_widget, b[0].get()) << "the focus stays where it was";
}

TEST_F(WindowTest, BecomingModalTwiceChangesNothing)
{
    std::vector<std::unique_ptr<probe>> w;
    auto window = make_window("w", 1, w);
    EXPECT_EQ(window->become_modal(), 0);
    // The second call reports 1 and adds no second entry, so a single end_modal() is enough to
    // undo it.
    EXPECT_EQ(window->become_modal(), 1);
    EXPECT_EQ(k_state.modals->count(), 1);
    EXPECT_EQ(window->is_modal(), 1);
}

TEST_F(WindowTest, DeletedWindowsLeaveTheWindowLists)
{
    std::vector<std::unique_ptr<probe>> a, b;
    auto outer = make_window("a", 1, a);
    auto inner = make_window("b", 1, b);
    inner->become_modal();
    b.clear();
    // The window is deleted while still modal, without end_modal(). Its destruction alone has to
    // take it off both lists and unblock the outer window, or the repaint below would reach a
    // deleted object.
    inner.reset();
    EXPECT_EQ(k_state.toplevels->count(), 1);
    EXPECT_EQ(k_state.modals->count(), 0);
    EXPECT_EQ(outer->is_blocked(), 0) << "a modal window gone blocks nothing";
    display.clear_log();
    display.repaint();
    EXPECT_EQ(display.count("a show"), 1) << "the repaint walks only windows that exist";
}

TEST_F(WindowTest, ScreenSizedAndCentredWindows)
{
    kTLW screen(nullptr);
    EXPECT_STREQ(screen.get_region()->text(), "(0,0)-(79,24)");
    EXPECT_STREQ(screen.get_interior()->text(), "(1,1)-(78,23)");
    // The screen has 80 columns and 25 rows. Centring 45 by 15 leaves 35 and 10 free, half of
    // which, rounded down, gives the corner (17,5) and the far corner (61,19).
    kTLW page(nullptr, KPoint(45, 15));
    EXPECT_STREQ(page.get_region()->text(), "(17,5)-(61,19)");
    EXPECT_EQ(page.is_shown(), 0) << "made hidden";
}

TEST_F(WindowTest, ShowingAWindowDrawsItInFront)
{
    logged<kTLW> first("first", nullptr, KPoint(20, 5));
    logged<kTLW> second("second", nullptr, KPoint(20, 5));
    first.show();
    display.clear_log();
    second.show();
    EXPECT_EQ(k_state.toplevels->first(), &second);
    const auto lines = display.lines_of("second");
    ASSERT_GE(lines.size(), 2u);
    // Raising has to come before painting. Both windows have the same size and place, yet the
    // first one is not drawn again when the second covers it.
    EXPECT_EQ(lines[0], "raise");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "show"), lines.end()) << "painted at once";
    EXPECT_TRUE(display.lines_of("first").empty());
}

TEST_F(WindowTest, ResizePlacesTheWindowKeepingItsSize)
{
    logged<kTLW> page("page", nullptr, KPoint(45, 15));
    // The two arguments are a screen position, not a size. The region starts at (0,0) afterwards
    // and keeps its 45 by 15, while the position goes to the peer as the screen origin.
    EXPECT_EQ(page.resize(2, 3), 0);
    EXPECT_EQ(display.count("page screen_origin 2 3"), 1);
    EXPECT_STREQ(page.get_region()->text(), "(0,0)-(44,14)");
    EXPECT_EQ(display.last("page", "clip "), "(0,0)-(44,14) (1,1)-(43,13) 0 0") << "laid out again at once";
}

TEST_F(WindowDeathTest, HiddenWindowCannotBeModal)
{
    kTLW page(nullptr, KPoint(45, 15));
    // The statement runs in a child process, so the exit with code 44 does not end the test
    // program. The pattern must match what the child writes to standard error.
    EXPECT_EXIT(page.become_modal(), ::testing::ExitedWithCode(44), "^kwindow::become_modal\\(\\): ixerr: !shown\n$");
}

TEST_F(WindowDeathTest, TopLevelWindowIsNeverAChild)
{
    kTLW page(nullptr, KPoint(45, 15));
    kframe frame;
    // The message names the window's attached() and not the frame, so the refusal comes from the
    // child being added.
    EXPECT_EXIT(frame.add_child(&page), ::testing::ExitedWithCode(44), "^kTLW::attached: ixerr: called!\n$");
}

}  // namespace
