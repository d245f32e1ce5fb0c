// Toolkit start-up, the focus routines and the colour-set stack.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport.h"
#include "toolkit/attrset.h"
#include "toolkit/panel.h"
#include "toolkit/tlw.h"
#include "toolkit_probes.h"

using uitest::probe;

namespace {

// Moves the focus between three small widgets and checks the outcome in the toolkit's global
// state, in the widgets' own state and in the display's log, where the probes record their focus
// events. A focus test calls make_window before it uses w, then moves the focus directly, with
// k_focus_next or with a scripted Tab. The last tests need no window: they push and pop colour
// sets and switch to monochrome.
class FocusTest : public uitest::toolkit_test {
protected:
    // A 40 x 10 window with three widgets in a row, ids 1 to 3.
    void make_window()
    {
        window = std::make_unique<kTLW>(nullptr, KPoint(40, 10));
        KPoint* ul = window->get_interior()->get_ul();
        for (int i = 0; i < 3; ++i) {
            const std::string name(1, char('a' + i));
            // All three get the same layout at the same corner, so these tests rest on the order
            // in which the widgets were made, not on their places. w(0) is "a" with id 1, w(2) is
            // "c" with id 3.
            widgets.push_back(std::make_unique<probe>(window.get(), name, i + 1,
                                                      Align("z+6+1lt", {ul, ul}) ));
        }
        window->show();
    }
    kwidget* w(int i) { return widgets[static_cast<size_t>(i)].get(); }
    kfocusring* ring() { return k_focus_ring(); }

    std::unique_ptr<kTLW> window;
    // Declared after window and so destroyed before it: the widgets are gone by the time their
    // parent goes.
    std::vector<std::unique_ptr<probe>> widgets;
};

TEST_F(FocusTest, StartUpSetsTheScreenAndTheDefaultColours)
{
    EXPECT_STREQ(k_state.screen_region->text(), "(0,0)-(79,24)");
    EXPECT_EQ(k_state.text_mode, 1);
    EXPECT_EQ(k_state.display_active, 1);
    ASSERT_NE(k_state.current_colors, nullptr);
    EXPECT_STREQ(k_state.current_colors->scheme_name(), "Default.");
    EXPECT_STREQ(k_state.popup_colors->scheme_name(), "Popup.");
    EXPECT_STREQ(k_state.status_colors->scheme_name(), "Status.");
    const std::vector<std::string> expected = {"display init", "display setup_colors", "display repaint"};
    EXPECT_EQ(display.log(), expected);
}

TEST_F(FocusTest, FocusMovesBetweenWidgetsWithTheFocusEvents)
{
    make_window();
    EXPECT_EQ(k_focus(ring(), w(0), nullptr), 0);
    EXPECT_EQ(k_state.focus_widget, w(0));
    EXPECT_EQ(w(0)->state().focused, 1);
    display.clear_log();
    EXPECT_EQ(k_focus(ring(), w(1), nullptr), 0);
    EXPECT_EQ(w(0)->state().focused, 0);
    EXPECT_EQ(w(1)->state().focused, 1);
    EXPECT_EQ(display.count("a got losefocus"), 1);
    EXPECT_EQ(display.count("b got getfocus"), 1);
    EXPECT_EQ(k_focus(ring(), nullptr, nullptr), 0);
    EXPECT_EQ(k_state.focus_widget, nullptr);
}

TEST_F(FocusTest, RefusedFocusLeavesNoFocusWidget)
{
    make_window();
    k_focus(ring(), w(0), nullptr);
    w(1)->hide();
    // The old holder loses the focus before the new widget is asked, and a refusal does not give
    // it back. That leaves no holder at all, unlike k_focus_next, which goes on to other widgets.
    EXPECT_EQ(k_focus(ring(), w(1), nullptr), -1);
    EXPECT_EQ(k_state.focus_widget, nullptr);
    EXPECT_EQ(w(0)->state().focused, 0) << "the old holder lost it";
}

TEST_F(FocusTest, TabMovesToTheNextAndWrapsAround)
{
    make_window();
    k_focus(ring(), w(0), nullptr);
    display.script({kkey::tab});
    display.wait_key();
    EXPECT_EQ(k_state.focus_widget, w(1));
    k_focus(ring(), w(2), nullptr);
    display.script({kkey::tab});
    display.wait_key();
    EXPECT_EQ(k_state.focus_widget, w(0)) << "past the last widget of the ring";

    w(1)->hide();
    // The focus is on "a" here; "b" is hidden and refuses, so one call ends at "c".
    EXPECT_EQ(k_focus_next(ring(), nullptr, nullptr), 0);
    EXPECT_EQ(k_state.focus_widget, w(2)) << "hidden widgets are skipped";
}

TEST_F(FocusTest, HolderTakesTheFocusBackWhenAllOthersRefuse)
{
    make_window();
    // An id of -1 makes a widget refuse the focus, with one line on stderr for each refusal. The
    // first walk prints two lines, for "b" and "c", before "a" takes the focus back; once "a" has
    // -1 too, it prints three and fails.
    w(1)->set_id(-1);
    w(2)->set_id(-1);
    k_focus(ring(), w(0), nullptr);
    display.clear_log();
    testing::internal::CaptureStderr();
    EXPECT_EQ(k_focus_next(ring(), nullptr, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kwidget:: skipping focus\nkwidget:: skipping focus\n");
    EXPECT_EQ(k_state.focus_widget, w(0));
    EXPECT_EQ(display.count("a got losefocus"), 1) << "the holder lost it first";
    EXPECT_EQ(display.count("a got getfocus"), 1) << "and was asked again after one turn";

    w(0)->set_id(-1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(k_focus_next(ring(), nullptr, nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kwidget:: skipping focus\nkwidget:: skipping focus\nkwidget:: skipping focus\n");
}

TEST_F(FocusTest, RemovedFocusWidgetLetsTabStartAtTheFirstEntry)
{
    make_window();
    k_focus(ring(), w(1), nullptr);
    ring()->remove(w(1));
    EXPECT_EQ(k_state.focus_widget, nullptr);
    // With no holder to start from, the walk begins at the head of the ring and finds "a", not
    // "c", which came after the removed widget.
    EXPECT_EQ(k_focus_next(ring(), nullptr, nullptr), 0);
    EXPECT_EQ(k_state.focus_widget, w(0));
}

TEST_F(FocusTest, FocusTryOnAnEmptyListOrNothing)
{
    kwidgetlist empty;
    EXPECT_EQ(k_focus_next(ring(), &empty, nullptr), -1);
    EXPECT_EQ(k_focus_try(ring(), nullptr, nullptr, nullptr), -1);
}

TEST_F(FocusTest, StatusTextAndHighlightFollowTheFocus)
{
    make_window();
    // The window's caption shows the status text of the focus widget. "b" has none, so moving
    // there must clear the caption to null instead of leaving the old text.
    w(0)->set_status_text(" Name of the host ");
    k_focus(ring(), w(0), nullptr);
    EXPECT_STREQ(window->state().caption, " Name of the host ");
    EXPECT_EQ(window->state().focused, 1) << "the focus panel is drawn highlighted";
    k_focus(ring(), w(1), nullptr);
    EXPECT_EQ(window->state().caption, nullptr);
}

TEST_F(FocusTest, WidgetWithoutCursorGetsNoneWithoutTheFlagFile)
{
    make_window();
    w(1)->state().cursor_mode = -1;
    k_focus(ring(), w(1), nullptr);
    EXPECT_EQ(k_display.cursor_mode, 0);
    w(2)->state().cursor_mode = 2;
    // The widget's own column and row reach the display as they are, 4 and 1.
    w(2)->state().cursor_column = 4;
    w(2)->state().cursor_row = 1;
    k_focus(ring(), w(2), nullptr);
    EXPECT_EQ(k_display.cursor_mode, 2) << "a widget with a cursor of its own keeps it";
    EXPECT_EQ(k_display.cursor_column, 4);
    EXPECT_EQ(k_display.cursor_row, 1);
}

TEST_F(FocusTest, FlagFileGivesTheTerminalCursorInTheMiddleOfTheTopRow)
{
    ASSERT_EQ(vorntest::sh("mkdir -p /usr/lib/vorn/config").status, 0);
    vorntest::write_file(CURSOR_FOCUS_FILE, "");
    // The flag file takes effect at start-up, so writing it after the first SetUp would change
    // nothing without this second one.
    SetUp();  // start again, now with the flag file
    make_window();
    w(1)->state().cursor_mode = -1;
    display.clear_log();
    k_focus(ring(), w(1), nullptr);
    EXPECT_EQ(k_display.cursor_mode, 1);
    KRegion* r = w(1)->get_region();
    EXPECT_EQ(k_display.cursor_row, r->y1());
    // The division rounds down: a widget on columns 5 to 10 would get its cursor in column 7.
    EXPECT_EQ(k_display.cursor_column, (r->x1() + r->x2()) / 2);
    EXPECT_EQ(display.lines_of("display").back(),
              "cursor 1 " + std::to_string((r->x1() + r->x2()) / 2) + " " + std::to_string(r->y1()));
}

TEST_F(FocusTest, TwelveColourSetsPopInTheReverseOrderOfPushes)
{
    std::vector<std::unique_ptr<kattrset>> sets;
    for (int i = 0; i < 12; ++i) {
        sets.push_back(std::make_unique<kattrset>(("set" + std::to_string(i)).c_str()));
        k_push_colors(sets.back().get());
        EXPECT_EQ(k_state.current_colors, sets.back().get());
    }
    // Popping set 11 uncovers set 10, so the loop starts there and ends with set 0 current after
    // eleven pops. Each returns 0 because a pushed set is still left. The sets stay owned by the
    // vector, which has to outlive their use.
    for (int i = 10; i >= 0; --i) {
        EXPECT_EQ(k_pop_colors(), 0);
        EXPECT_EQ(k_state.current_colors, sets[static_cast<size_t>(i)].get()) << "after popping set " << i + 1;
    }
    // This pop takes set 0 off and returns 1, the same answer as a pop of an empty stack; both
    // leave the default colours current.
    EXPECT_EQ(k_pop_colors(), 1) << "the last pop";
    EXPECT_STREQ(k_state.current_colors->scheme_name(), "Default.");
    EXPECT_EQ(k_pop_colors(), 1) << "popping an empty stack";
    EXPECT_STREQ(k_state.current_colors->scheme_name(), "Default.");

    k_push_colors(k_state.popup_colors);
    EXPECT_EQ(k_pop_colors(), 1);
    EXPECT_EQ(k_state.current_colors, k_state.default_colors);
}

TEST_F(FocusTest, MonochromeSwitchChangesOnlyWhenItCan)
{
    display.clear_log();
    EXPECT_EQ(k_set_monochrome(1), 0);
    EXPECT_EQ(k_display.monochrome, 1);
    EXPECT_EQ(display.count("display redraw_all"), 1);
    EXPECT_EQ(k_set_monochrome(1), 0) << "already monochrome";
    EXPECT_EQ(display.count("display redraw_all"), 1);
    // Without colours the way back is refused with 1 and the display stays monochrome, whereas
    // asking for the mode it already has succeeds without a second redraw.
    k_display.colour_capable = 0;
    EXPECT_EQ(k_set_monochrome(0), 1) << "no colours on this terminal";
    EXPECT_EQ(k_display.monochrome, 1);
}

}  // namespace
