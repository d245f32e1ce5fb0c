// The widget base: callbacks, hints, help topics, delivery to hidden
// widgets, attaching.
#include <gtest/gtest.h>

#include <algorithm>

#include "toolkit/panel.h"
#include "toolkit/tlw.h"
#include "toolkit_probes.h"

using uitest::probe;

namespace {

// Checks the rules a widget follows before its own code gets a say: what a callback's answer
// means, where help topics and panels are inherited from, and which events a hidden widget
// accepts. Most tests use a probe, a widget that writes what it receives to the display's log, and
// either deliver an event by hand or call the getter directly. An answer of -1 from delivery means
// not handled or refused. The callback tests share one global answer, which each sets before the
// call.
class WidgetTest : public uitest::toolkit_test {};
// Googletest runs suites whose names end in DeathTest before the others, which is why the tests
// that expect the program to stop have a fixture of their own.
class WidgetDeathTest : public uitest::toolkit_test {};

// The callback is a plain function with no room for test data, so its answer travels through this
// global. It keeps its value between tests and must be set before each use.
int answer_of_callback = 0;
int callback_answering(kwidget*, kevent*)
{
    return answer_of_callback;
}

TEST_F(WidgetTest, CallbackAnswersCountAsHandledOrNot)
{
    probe w(nullptr, "w", 1, Align());
    kevent event(EV_KEY, &w, 'x');
    // 99 is not an answer the toolkit gives here, so finding it afterwards proves that the result
    // was left untouched.
    int result = 99;
    EXPECT_EQ(kw::do_callback(&w, &event, &result), 0) << "no callback: not handled";
    EXPECT_EQ(result, 99);

    w.set_callback(callback_answering);
    // Handled and result are separate: 0 is handled with result 0, -1 is not handled, and 2 counts
    // as handled although the caller still gets -1 as the result.
    struct {
        int answer, handled, result;
    } cases[] = {{0, 1, 0}, {-1, 0, -1}, {2, 1, -1}};
    for (const auto& c : cases) {
        answer_of_callback = c.answer;
        result = 99;
        EXPECT_EQ(kw::do_callback(&w, &event, &result), c.handled) << "answer " << c.answer;
        EXPECT_EQ(result, c.result) << "answer " << c.answer;
    }
}

TEST_F(WidgetDeathTest, AnyOtherCallbackAnswerStops)
{
    probe w(nullptr, "w", 1, Align());
    w.set_callback(callback_answering);
    answer_of_callback = 5;
    kevent event(EV_KEY, &w, 'x');
    // The exit happens in the child process of the death test; the message must match in full,
    // including the offending answer 5.
    EXPECT_EXIT(kw::do_callback(&w, &event, nullptr), ::testing::ExitedWithCode(44),
                "^kw::do_callback: bad cb return 5\n$");
}

TEST_F(WidgetTest, HintIsComposedOfBothLines)
{
    probe w(nullptr, "w", 1, Align());
    EXPECT_STREQ(w.get_hint(), "");
    // Each setter returns the newly composed hint. The newline stands only between two lines that
    // are both present, so clearing either one leaves the other without a stray newline.
    EXPECT_STREQ(w.set_key_hint("Press ENTER"), "Press ENTER");
    EXPECT_STREQ(w.set_extra_hint("F1 = Help"), "Press ENTER\nF1 = Help");
    EXPECT_STREQ(w.set_extra_hint(nullptr), "Press ENTER") << "no trailing newline";
    w.set_key_hint(nullptr);
    EXPECT_STREQ(w.set_extra_hint("only two"), "only two");
}

TEST_F(WidgetTest, HelpTopicComesFromTheNearestSetter)
{
    // The chain is widget, panel, window. Topics are set from the outside in, so each new one has
    // to win over those further out: 4, then 6, then 2.
    kTLW window(nullptr, KPoint(40, 10));
    kpanel panel(&window, Align("tlbr", {window.get_interior()->get_ul(), window.get_interior()->get_ul(),
                                         window.get_interior()->get_lr(), window.get_interior()->get_lr()}));
    probe w(&panel, "w", 1, Align());
    EXPECT_EQ(w.get_help_topic(), 0) << "-1 everywhere up to the top";
    EXPECT_EQ(w.get_help_subtopic(), 0);
    window.set_help_topic(4);
    EXPECT_EQ(w.get_help_topic(), 4);
    panel.set_help_topic(6);
    EXPECT_EQ(w.get_help_topic(), 6);
    w.set_help_topic(2);
    w.set_help_subtopic(25);
    EXPECT_EQ(w.get_help_topic(), 2);
    EXPECT_EQ(w.get_help_subtopic(), 25);
}

TEST_F(WidgetTest, FocusAndStatusPanelAreTheEnclosingPanelsUnlessSet)
{
    kTLW window(nullptr, KPoint(40, 10));
    kpanel status(&window, Align("z+40+1"));
    probe w(&window, "w", 1, Align());
    EXPECT_EQ(w.get_focus_panel(), &window);
    EXPECT_EQ(w.get_status_panel(), &window);
    // The widget itself has no status panel set, so the lookup goes through the window and picks
    // up the window's choice.
    window.set_status_panel(&status);
    EXPECT_EQ(w.get_status_panel(), &status) << "the window's choice";
    w.set_focus_panel(&status);
    EXPECT_EQ(w.get_focus_panel(), &status);

    probe loose(nullptr, "loose", 2, Align());
    EXPECT_EQ(loose.get_focus_panel(), nullptr);
    EXPECT_EQ(loose.get_window(), nullptr);
    EXPECT_EQ(loose.do_command(nullptr), -1) << "no window to take the command";
}

TEST_F(WidgetTest, HiddenWidgetsTakeOnlyFocusLossAndLayout)
{
    probe w(nullptr, "w", 1, Align());
    w.hide();
    // The result and the delivery are checked apart, since -1 alone does not tell whether the
    // widget saw the event: EV_BASIS reaches it and still answers -1.
    struct {
        int32_t type;
        int result;
        bool reaches;
    } cases[] = {
        {EV_KEY, -1, false},      {EV_PAINT, -1, false},     {EV_GETFOCUS, -1, false},
        {EV_LOSEFOCUS, 0, true},  {EV_BASIS, -1, true},      {EV_SPECIAL, -1, false},
    };
    for (const auto& c : cases) {
        // Each case needs an empty log, or a "got" line from an earlier event would count as this
        // one's.
        display.clear_log();
        kevent event(c.type, &w);
        // Starts at 1 so that the clearing by the hidden widget can be seen.
        event.visible = 1;
        EXPECT_EQ(w.deliver(&event), c.result) << uitest::describe(&event);
        const auto lines = display.lines_of("w");
        const bool reached = std::any_of(lines.begin(), lines.end(),
                                         [](const std::string& l) { return l.rfind("got ", 0) == 0; });
        EXPECT_EQ(reached, c.reaches) << uitest::describe(&event);
        if (c.reaches) {
            EXPECT_EQ(event.visible, 0) << "a hidden widget clears the visible word";
        }
    }
    // Focus loss is a type a hidden widget does take, so the -1 here comes from the target alone.
    kevent other(EV_LOSEFOCUS, nullptr);
    EXPECT_EQ(w.deliver(&other), -1) << "an event for another widget";
}

TEST_F(WidgetTest, WidgetWithoutIdRefusesTheFocusAndSaysSo)
{
    // The id -1 marks a widget that cannot hold the focus. The refusal must leave its focused
    // state at 0, whereas the field with id 7 takes the focus and gives it up again.
    probe labelled(nullptr, "label", -1, Align());
    kevent event(EV_GETFOCUS, &labelled);
    testing::internal::CaptureStderr();
    EXPECT_EQ(labelled.deliver(&event), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kwidget:: skipping focus\n");
    EXPECT_EQ(labelled.state().focused, 0);

    probe field(nullptr, "field", 7, Align());
    kevent take(EV_GETFOCUS, &field);
    EXPECT_EQ(field.deliver(&take), 0);
    EXPECT_EQ(field.state().focused, 1);
    kevent lose(EV_LOSEFOCUS, &field);
    EXPECT_EQ(field.deliver(&lose), 0);
    EXPECT_EQ(field.state().focused, 0);
    const auto lines = display.lines_of("field");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "focus_gained"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "focus_lost"), lines.end());
}

TEST_F(WidgetTest, ChangeFlagIsSetOnlyWhenRegistered)
{
    probe w(nullptr, "w", 1, Align());
    // With no flag registered there is nothing to write to, and the call must still answer 0.
    EXPECT_EQ(w.mark_changed(), 0);
    int changed = 0;
    w.set_change_flag(&changed);
    w.mark_changed();
    EXPECT_EQ(changed, 1);
}

TEST_F(WidgetTest, ShowAndHideAnswerOneWhenNothingChanges)
{
    probe w(nullptr, "w", 1, Align());
    // A new widget already counts as shown, so the first show changes nothing and answers 1; 0
    // means that the state did change.
    EXPECT_EQ(w.show(), 1);
    EXPECT_EQ(w.hide(), 0);
    EXPECT_EQ(w.hide(), 1);
    EXPECT_EQ(display.lines_of("w").back(), "hide") << "hiding erases through the peer";
    EXPECT_EQ(w.show(), 0);
}

TEST_F(WidgetDeathTest, AttachingTwiceOrDetachingUnattachedStops)
{
    kframe frame;
    // Naming the frame as parent already attaches the widget, so the add_child below is the second
    // attachment. The frame is declared first and so outlives its child.
    probe w(&frame, "w", 1, Align());
    EXPECT_EXIT(frame.add_child(&w), ::testing::ExitedWithCode(44), "^kwidget::attached\\(\\): already attached!\n$");
    probe loose(nullptr, "loose", 2, Align());
    EXPECT_EXIT(loose.detatched(), ::testing::ExitedWithCode(44), "^kwidget:detatched\\(\\): not attached!\n$");
}

}  // namespace
