// The question pages and the sequencer on the recording display: what ends
// a page and with which id, what each page reads back, where the focus
// goes, and the pages' help window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/base.h"
#include "page_display.h"
#include "pages/days_question.h"
#include "pages/infoquestion.h"
#include "pages/rtype_question.h"
#include "pages/sequencer.h"
#include "pages/text_question.h"
#include "pages/yesno_question.h"
#include "testsupport.h"
#include "toolkit/tlw.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/help.h"
#include "widgets/label.h"
#include "widgets/listbox.h"
#include "widgets/textbox.h"

namespace {

using uitest::find_widget;
using uitest::find_window;
using uitest::focus_id;
using uitest::label_text;

constexpr int32_t RET = kkey::ret, TAB = kkey::tab, ESC = kkey::escape, DOWN = kkey::down, UP = kkey::up,
                  LEFT = kkey::left, RIGHT = kkey::right;
const int32_t F1 = kkey::f(1), F2 = kkey::f(2), F6 = kkey::f(6);

// A test scripts its keys first and then calls show(), which reads them with no person present.
// Before each key is taken, the display adds the focused widget's id to focus_ids and then runs
// the probe, so a run of n keys leaves n ids. The probe is where a test can look at widgets, since
// the page's window is hidden again when show() returns.
class PagesTest : public uitest::page_test {
protected:
    void keys(std::initializer_list<int32_t> k) { display.script(k); }
    // The page window of that class while its page runs.
    kTLW* window(const char* unit) { return find_window(std::string(unit) + ".1"); }
};

// --- the information page and the page protocol ---

TEST_F(PagesTest, APageShowsOnlyTheButtonsItHasLabelsForAndFocusesExitWithoutNext)
{
    // The empty Next label and the null Prev label count alike as no label, so Exit is the one
    // button left to take the focus.
    infoquestion page("Only an exit", "", nullptr, "Leave");
    bool checked = false;
    display.probe = [&] {
        if (checked)
            return;
        // Set before the checks, because a failed ASSERT leaves only this lambda. The check of the
        // flag after show() then proves that the probe ran at all.
        checked = true;
        kTLW* w = window("infoquestion");
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(find_widget(w, 400)->is_shown());
        EXPECT_FALSE(find_widget(w, 401)->is_shown());
        EXPECT_TRUE(find_widget(w, 402)->is_shown());
        EXPECT_EQ(static_cast<button*>(find_widget(w, 402))->get_label(), "Leave");
        // The edges are inclusive: (80 - 45) / 2 = 17 and 17 + 45 - 1 = 61 across, (25 - 15) / 2 =
        // 5 and 5 + 15 - 1 = 19 down.
        EXPECT_EQ(w->get_region()->x1(), 17) << "45 x 15 centred on 80 x 25";
        EXPECT_EQ(w->get_region()->y1(), 5);
        EXPECT_EQ(w->get_region()->x2(), 61);
        EXPECT_EQ(w->get_region()->y2(), 19);
    };
    keys({RET});
    EXPECT_EQ(page.show(), 402);
    EXPECT_TRUE(checked);
    EXPECT_EQ(display.focus_ids, std::vector<int>{402});
    EXPECT_EQ(mainwinret, 402);
    EXPECT_EQ(page.get_next_label(), nullptr) << "an empty label is no label";
}

TEST_F(PagesTest, F6EndsTheInformationPageWith417AndEscapeLeavesItOpen)
{
    infoquestion page("text", "Next", "Prev", "Exit");
    // Escape goes first on purpose: had it ended the page, F6 would still be in the script and
    // only one focus id would be logged.
    keys({ESC, F6});
    EXPECT_EQ(page.show(), 417);
    EXPECT_EQ(display.keys_left(), 0u);
    EXPECT_EQ(display.focus_ids, (std::vector<int>{400, 400})) << "Escape changed nothing";
    EXPECT_EQ(window("infoquestion"), nullptr) << "the window is hidden again";
}

TEST_F(PagesTest, TheWindowCallbackEndsPagesForTheirIdsOnly)
{
    // The range runs past both ends of the page ids and over the gap at 414 and 415, so an id
    // wrongly taken in or left out shows up.
    for (int id = 395; id <= 425; ++id) {
        // Both globals are cleared on each pass, or the value left by an id that ends a page would
        // pass for the result of the next one.
        page_done = 0;
        mainwinret = 0;
        kevent e(EV_ACTIVATE, nullptr, id);
        const int r = question::window_callback(nullptr, &e);
        const bool ends = (id >= 400 && id <= 413) || (id >= 416 && id <= 420);
        EXPECT_EQ(page_done, ends ? 1 : 0) << id;
        EXPECT_EQ(mainwinret, ends ? id : 0) << id;
        EXPECT_EQ(r, -1) << id << ": the event goes on";
    }
    // page_done is still 0 here from the last pass, since id 425 ends no page.
    kevent escape(EV_ACTIVATE, nullptr, CMD_CANCEL);
    EXPECT_EQ(question::window_callback(nullptr, &escape), -1);
    EXPECT_EQ(page_done, 0);
}

TEST_F(PagesTest, F2RestoresTheTerminalAndEndsTheProgramWithStatusZero)
{
    infoquestion page("text", "Next", "Prev", "Exit");
    keys({F2});
    // The block runs in a child process, so ending the program does not end the tests. Status 9
    // stands for show() having returned, which keeps that case apart from the 0 that F2 must give.
    EXPECT_EXIT(
        {
            page.show();
            _exit(9);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(PagesTest, APageTextGetsTheFormatFlagsOfWrappedText)
{
    infoquestion page(nullptr, "Next", nullptr, nullptr);
    page.set_text("\\cCentred\nplain");
    display.probe = [&] {
        kwidget* text = find_widget(window("infoquestion"), 1000);
        // The label holds the text unchanged, with the \c mark and the line break still in it.
        EXPECT_EQ(label_text(text), "\\cCentred\nplain");
        EXPECT_EQ(text->state().format, 7);
    };
    keys({RET});
    EXPECT_EQ(page.show(), 400);
}

// --- the sequencer ---

class SequencerTest : public PagesTest {
protected:
    // The wizard is given plain pointers while the vector owns the pages. Each page is its own
    // heap object, so the pointers stay good when the vector grows.
    void SetUp() override
    {
        PagesTest::SetUp();
        for (const char* text : {"one", "two", "three"}) {
            pages.push_back(std::make_unique<infoquestion>(text, "Next", "Prev", "Exit"));
            wizard.add(pages.back().get());
        }
    }
    // Declared before the wizard, so the pages are destroyed after it and its pointers do not
    // dangle while it goes.
    std::vector<std::unique_ptr<infoquestion>> pages;
    sequencer wizard;
};

TEST_F(SequencerTest, StepsByNextPrevAndExit)
{
    // The rows share one wizard and depend on their order, each starting on the page where the row
    // before stopped. The first ends on page 2, so the second needs three Prevs: 2 to 1, 1 to 0,
    // and one more that leaves with 401. Exit in the third row puts the position back to 0, where
    // the fourth starts.
    const struct {
        const char* what;
        std::vector<int32_t> keys;  // Right moves from Next to Prev, twice to Exit
        int result;
        int current_after;
    } cases[] = {
        {"Next three times", {RET, RET, RET}, 400, 2},
        {"Prev on the first page, after a finished run", {RIGHT, RET, RIGHT, RET, RIGHT, RET}, 401, 0},
        {"Next, then Exit on the second page", {RET, RIGHT, RIGHT, RET}, 402, 0},
        {"Next, Prev, Next, Next, Next", {RET, RIGHT, RET, RET, RET, RET}, 400, 2},
    };
    for (const auto& c : cases) {
        // script() adds to the keys already waiting, so a vector can be passed on one key at a
        // time.
        for (int32_t k : c.keys)
            display.script({k});
        EXPECT_EQ(wizard.show(), c.result) << c.what;
        EXPECT_EQ(wizard.current(), c.current_after) << c.what;
        EXPECT_EQ(display.keys_left(), 0u) << c.what;
    }
}

TEST_F(SequencerTest, AFinishedWizardStartsAgainOnItsLastPageAndAnExitedOneOnItsFirst)
{
    keys({RET, RET, RET});
    ASSERT_EQ(wizard.show(), 400);
    display.clear_log();
    keys({RET});
    EXPECT_EQ(wizard.show(), 400) << "Next on the last page finishes at once";

    // Starts on page 2: Right and Return go back to page 1, then Right twice and Return press Exit
    // there, which resets the position to 0.
    keys({RIGHT, RET, RIGHT, RIGHT, RET});  // Prev to the second page, Exit there
    EXPECT_EQ(wizard.show(), 402);
    EXPECT_EQ(wizard.current(), 0);
    // A single Prev leaves the wizard with 401, which can happen only if the run began on the
    // first page.
    keys({RIGHT, RET});
    EXPECT_EQ(wizard.show(), 401) << "Prev on the first page";
}

TEST_F(SequencerTest, APageEndedByAnotherIdIsReportedAndEndsTheWizardWithOne)
{
    testing::internal::CaptureStdout();
    // Return moves on to page 1, where F6 ends the page with 417. That is none of Next, Prev or
    // Exit, so the wizard gives up with 1, but mainwinret and the position still tell what
    // happened and where.
    keys({RET, F6});
    EXPECT_EQ(wizard.show(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "this is broken, mainwinret = 417\n");
    EXPECT_EQ(mainwinret, 417);
    EXPECT_EQ(wizard.current(), 1);
}

TEST_F(SequencerTest, AnEmptyWizardReturnsOneAndAnyNumberOfPagesCanBeAdded)
{
    // No key is scripted: with no page to run, show() returns without waiting for one.
    sequencer empty;
    EXPECT_EQ(empty.show(), 1);

    sequencer long_one;
    std::vector<std::unique_ptr<infoquestion>> many;
    // One Return for each page: 44 of them step forward and the 45th finishes on the last page,
    // index 44.
    for (int i = 0; i < 45; ++i) {
        many.push_back(std::make_unique<infoquestion>("page", "Next", "Prev", "Exit"));
        long_one.add(many.back().get());
        display.script({RET});
    }
    EXPECT_EQ(long_one.count(), 45);
    EXPECT_EQ(long_one.show(), 400);
    EXPECT_EQ(long_one.current(), 44);
}

TEST_F(SequencerTest, EveryPageGetsTheSequencersContextWords)
{
    struct context_page : question {
        intptr_t seen0 = 0, seen1 = 0;
        int show() override
        {
            seen0 = get_context0();
            seen1 = get_context1();
            page_done = 0;
            return mainwinret = 400;
        }
        int store_fields() override { return 0; }
    } a, b;
    sequencer s;
    s.add(&a);
    s.add(&b);
    s.set_context(12, 34);
    EXPECT_EQ(s.show(), 400);
    // One word is checked on each page, which covers both words and both pages.
    EXPECT_EQ(a.seen0, 12);
    EXPECT_EQ(b.seen1, 34);
}

// --- the pages' help window ---

TEST_F(PagesTest, PagesMakeNoHelpWindowWithoutVORNSYS)
{
    init_base_config(nullptr);
    // Cleared after the configuration is set up, so that nothing the setup put there counts.
    base_cfg.VORNSYS.clear();
    text_question page("Next", "Prev", "Exit", "Name:", nullptr, "abc", "");
    EXPECT_EQ(question::help_window(), nullptr);
    keys({F1, RET});
    EXPECT_EQ(page.show(), 400);
    EXPECT_EQ(display.focus_ids, (std::vector<int>{400, 400})) << "F1 showed nothing";
}

TEST_F(PagesTest, F1OnAPageShowsItsTopicFromTheHelpFileBelowVORNSYS)
{
    init_base_config(nullptr);
    const std::string dir = vorntest::make_temp_dir();
    vorntest::sh("mkdir -p " + dir + "/help");
    // Each heading holds a topic and a sub-topic. Topic 4 belongs to the text page; sub-topic 0 is
    // what F1 shows on Next, and 50 is the id of the entry field.
    vorntest::write_file(dir + "/help/question.hlp", ".4 0\ntext page help\n.4 50\nthe field\n");
    base_cfg.VORNSYS = dir;
    text_question page("Next", "Prev", "Exit", "Name:", nullptr, "abc", "");
    khelp* help = question::help_window();
    ASSERT_NE(help, nullptr);
    std::vector<std::string> shown;
    // Noted before each of the seven keys, with a dash while the help is hidden. The help text
    // therefore appears in the entry after each F1, at the Return and the Escape that close it.
    display.probe = [&] { shown.push_back(help->is_shown() ? label_text(help->text_label()) : "-"); };
    keys({F1, RET, TAB, F1, ESC, TAB, RET});
    EXPECT_EQ(page.show(), 400);
    EXPECT_EQ(shown, (std::vector<std::string>{"-", "text page help\n", "-", "-", "the field\n", "-", "-"}));
    // While the help is open the focus is on 102. Closing it gives the focus back to the widget
    // that had it, 400 the first time and 50 the second.
    EXPECT_EQ(display.focus_ids, (std::vector<int>{400, 102, 400, 50, 102, 50, 400}));
}

// --- the text page ---

TEST_F(PagesTest, TheTextPageRefusesABlankFieldUnlessEmptyValuesAreAllowed)
{
    text_question page("Next", "Prev", "Exit", "Name:", nullptr, "   ", "Title");
    page.set_allow_empty(0);
    // The run starts in the field; Tab to Next, whose Return is refused
    // (the focus goes back to the field), then Tab and Right to Prev.
    keys({TAB, RET, TAB, RIGHT, RET});
    EXPECT_EQ(page.show(), 401);
    // The second 50 is the refusal: the Return read on 400 sent the focus back to the field. Had
    // it been taken, the page would have ended after two keys.
    EXPECT_EQ(display.focus_ids, (std::vector<int>{50, 400, 50, 400, 401}));
    EXPECT_STREQ(page.get_text(), "   ") << "Prev takes the blanks";

    text_question empty("Next", "Prev", "Exit", "Name:", nullptr, nullptr, nullptr);
    keys({RET});
    EXPECT_EQ(empty.show(), 400);
    EXPECT_STREQ(empty.get_text(), "") << "empty values are allowed at first";
}

TEST_F(PagesTest, TheTextPageTakesTheFieldOnNextOnlyKeepsItOnExitAndRunsOnAfterF6)
{
    // The fifth argument lists the characters the field accepts. Typing replaces the preset 12:00
    // instead of adding to it, so 2, x, 3, :, 3, 0 gives 23:30 with the x dropped.
    text_question page("Next", "Prev", "Exit", "Time:", "0123456789:", "12:00", "");
    // Into the field, type (letters are refused), then F6: the page runs on
    // with the focus on Next; Right twice to Exit.
    keys({TAB, '2', 'x', '3', ':', '3', '0', F6, RIGHT, RIGHT, RET});
    EXPECT_EQ(page.show(), 402);
    EXPECT_STREQ(page.get_text(), "12:00") << "Exit keeps the value";

    // The same page runs a second time, so this also shows that an Exit leaves it fit to be asked
    // again.
    keys({TAB, '2', 'x', '3', ':', '3', '0', TAB, RET});
    EXPECT_EQ(page.show(), 400);
    EXPECT_STREQ(page.get_text(), "23:30") << "no letter was taken";
}

TEST_F(PagesTest, TheTextFieldHoldsAtMost499Characters)
{
    text_question page("Next", "Prev", "Exit", "Long:", nullptr, std::string(600, 'a').c_str(), "");
    keys({RET});
    EXPECT_EQ(page.show(), 400);
    EXPECT_EQ(std::string(page.get_text()), std::string(499, 'a'));
}

// --- the days page ---

TEST_F(PagesTest, SetDaysSelectsTheDaysOfTheMask)
{
    days_question page("Next", "Prev", "Exit", "Days:", 0, "", 0);
    // Bit d stands for day d, with Sunday as day 0: 62 = 2 + 4 + 8 + 16 + 32, Monday to Friday.
    page.set_days(62);
    EXPECT_EQ(page.get_days(), 62);
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(page.get_state(d), d >= 1 && d <= 5 ? 1 : 0) << d;
    // The same mask given to the constructor sets the mask alone, whereas set_days() also moves
    // the chosen days to state 1.
    days_question built("Next", "Prev", "Exit", "Days:", 62, "", 0);
    EXPECT_EQ(built.get_days(), 62);
    EXPECT_EQ(built.get_state(1), 0) << "the constructor starts every day in state 0";
}

TEST_F(PagesTest, StateNamesMakeTheAlphabetAndLettersSetTheDays)
{
    days_question page("Next", "Prev", "Exit", "Backups:", 0, "", 0);
    page.set_states(" ,Master,Differential,Incremental");
    EXPECT_STREQ(page.get_alphabet(), " MDI");
    page.set_daystate(1, 'M');
    // The setter takes a mask of several days, here days 1 and 6, while get_daystate() takes
    // exactly one bit.
    page.set_daystate(2 | 64, 'I');
    EXPECT_EQ(page.get_daystate(1), 'M');
    EXPECT_EQ(page.get_daystate(2), 'I');
    EXPECT_EQ(page.get_daystate(64), 'I');
    EXPECT_EQ(page.get_daystate(4), ' ');

    page.set_daystate(1, 'Q');
    EXPECT_EQ(page.get_state(0), 0) << "a letter outside the alphabet is state 0";
    EXPECT_EQ(page.get_daystate(1), ' ');
    page.set_daystate(1, '\0');
    EXPECT_EQ(page.get_daystate(1), ' ');

    page.set_states("a,b,c,d,e,f,g,h,i,j,k,l");
    EXPECT_STREQ(page.get_alphabet(), "abcdefghij") << "names past the tenth are ignored";
    EXPECT_EQ(page.get_state_names().size(), 10u);
    // Splits into three names, an empty one on each side of X, and each empty one still takes a
    // place in the alphabet.
    page.set_states(",X,");
    EXPECT_STREQ(page.get_alphabet(), " X ") << "an empty name is a blank";
}

TEST_F(PagesTest, TheDayBoxesShowTheAlphabetsLetters)
{
    days_question page("Next", "Prev", "Exit", "Backups:", 0, "Week", 0);
    page.set_states(" ,Master,Differential,Incremental");
    page.set_daystate(1, 'M');
    bool checked = false;
    display.probe = [&] {
        if (checked)
            return;
        checked = true;
        // The box of day d has the id 500 + d, and its state is the index into the letters: 1 in "
        // MDI" is M.
        auto* sunday = static_cast<checkbox*>(find_widget(window("days_question"), 500));
        EXPECT_EQ(sunday->get_state(), 1);
        EXPECT_STREQ(sunday->state().letters, " MDI");
        EXPECT_EQ(sunday->state().letters[sunday->state().letter_index], 'M');
    };
    keys({RET});
    EXPECT_EQ(page.show(), 400);
    EXPECT_TRUE(checked);
    EXPECT_EQ(page.get_daystate(1), 'M');
    EXPECT_EQ(page.get_days(), 1);
}

TEST_F(PagesTest, OnlyNextAndPrevReadTheDaysBack)
{
    days_question page("Next", "Prev", "Exit", "Days:", 0, "", 0);
    // Tuesday (box 502) and Thursday (504) are set with their letter X; the
    // last key is Return on the button given.
    auto set_days_then = [&](int button_id) {
        // Tab enters the boxes at 500, two Downs reach 502 and two more 504. The lower-case x is
        // matched to the letter X and leaves the focus on its box.
        display.script({TAB, DOWN, DOWN, 'x', DOWN, DOWN, 'x', RET});
        // When only the Return is left, the focus is moved straight to the wanted button. The id
        // is captured by value because the probe is called after this helper has returned.
        display.probe = [this, button_id] {
            if (display.keys_left() == 1)
                k_focus(k_focus_ring(), find_widget(window("days_question"), button_id), nullptr);
        };
    };
    set_days_then(402);
    EXPECT_EQ(page.show(), 402);
    EXPECT_EQ(page.get_days(), 0) << "Exit changes nothing";
    EXPECT_EQ(page.get_state(2), 0);
    // The last entry is 504 although the Return went to Exit, because the id is logged before the
    // probe moves the focus.
    EXPECT_EQ(display.focus_ids, (std::vector<int>{400, 500, 501, 502, 502, 503, 504, 504}));
    set_days_then(400);
    EXPECT_EQ(page.show(), 400);
    // Days 2 and 4 give 4 + 16 = 20.
    EXPECT_EQ(page.get_days(), 20);
    EXPECT_EQ(page.get_daystate(4), 'X');
    EXPECT_EQ(page.get_daystate(16), 'X');
}

TEST_F(PagesTest, MediaFieldsAreHiddenAndReadAsEmptyWhileDisabled)
{
    days_question page("Next", "Prev", "Exit", "Days:", 0, "", 0);
    // The name is kept while the media fields are off and only reads as empty, so it is back once
    // they are enabled, with no second call to set it.
    page.set_day_media(3, "TAPE-3");
    EXPECT_STREQ(page.get_day_media(3), "");
    display.probe = [&] { EXPECT_FALSE(find_widget(window("days_question"), 603)->is_shown()); };
    keys({RET});
    page.show();
    page.set_media_enabled(1);
    EXPECT_STREQ(page.get_day_media(3), "TAPE-3");
    display.probe = [&] {
        auto* field = static_cast<textbox*>(find_widget(window("days_question"), 603));
        EXPECT_TRUE(field->is_shown());
        EXPECT_STREQ(field->get_edit_buffer(), "TAPE-3");
    };
    keys({RET});
    page.show();
}

TEST_F(PagesTest, AskingTheStateOfAnythingButOneDayEndsTheProgram)
{
    days_question page("Next", "Prev", "Exit", "Days:", 0, "", 0);
    // No day, two days at once, the bit above Saturday's 64, and a negative value. The pattern is
    // anchored at both ends, so the message must be all that the child writes to standard error.
    for (long bad : {0L, 3L, 128L, -1L})
        EXPECT_EXIT(page.get_daystate(bad), testing::ExitedWithCode(44),
                    "^days_question::get_daystate: ixerr: day==" + std::to_string(bad) + "\n$");
}

// --- the yes/no page ---

TEST_F(PagesTest, TheAnswerIsTheFirstBoxAfterEveryRun)
{
    // On Next, Down picks the second choice and Up the first without moving the focus. Unlike the
    // text and days pages, this one updates its answer however it ends: the last row starts at 0,
    // goes Up and leaves by F6 with 1.
    const struct {
        const char* what;
        int preset;  // -1: none
        std::vector<int32_t> keys;
        int result, answer;
    } cases[] = {
        {"a new page, Next", -1, {RET}, 400, 1},
        {"Down on Next, Next", -1, {DOWN, RET}, 400, 0},
        {"Down then Up on Next", -1, {DOWN, UP, RET}, 400, 1},
        {"Down on Next, Exit", -1, {DOWN, RIGHT, RIGHT, RET}, 402, 0},
        {"preset 0, Next", 0, {RET}, 400, 0},
        {"preset 0, F6", 0, {UP, F6}, 417, 1},
    };
    for (const auto& c : cases) {
        // A new page for each row, so no answer carries over from the row before.
        yesno_question page("Proceed?", nullptr, nullptr, "Next", "Prev", "Exit");
        if (c.preset >= 0)
            page.set_answer(c.preset);
        for (int32_t k : c.keys)
            display.script({k});
        EXPECT_EQ(page.show(), c.result) << c.what;
        EXPECT_EQ(page.get_answer(), c.answer) << c.what;
    }
}

TEST_F(PagesTest, TheYesNoPageShowsItsChoicesAndWithoutNextTheArrowsChangeNothing)
{
    yesno_question page(nullptr, nullptr, nullptr, nullptr, nullptr, "Exit");
    std::vector<std::string> labels;
    display.probe = [&] {
        kTLW* w = window("yesno_question");
        // The probe runs before both keys; emptying the list keeps only the labels seen last
        // instead of collecting them twice.
        labels.clear();
        for (int i = 0; i < w->children()->count(); ++i)
            if (auto* l = dynamic_cast<label*>(w->children()->at(i)))
                labels.push_back(label_text(l));
    };
    keys({DOWN, RET});
    EXPECT_EQ(page.show(), 402);
    EXPECT_EQ(display.focus_ids, (std::vector<int>{402, 402}));
    EXPECT_EQ(page.get_answer(), 1) << "Down on Exit did not choose";
    // The missing question gives an empty label, and the two missing choices fall back to Accept
    // and Decline.
    EXPECT_EQ(labels, (std::vector<std::string>{"", "Accept", "Decline"}));
}

// --- the resource name and type page ---

TEST_F(PagesTest, TheTypeSelectorStepsWithLeftAndRightAndNeverLeaves)
{
    // Types count from 1, and 3 is CD-ROM. The first two Rights go to 4 and 5, the third finds no
    // further type, and Return neither moves the focus nor ends the page.
    rtype_question page("Next", "Prev", "Cancel", "Name it:", "t1", 3);
    std::vector<std::string> types;
    display.probe = [&] {
        auto* type = static_cast<listbox*>(find_widget(window("rtype_question"), 20));
        types.push_back(type->get_current_text());
    };
    // Shift-Tab does not exist: Tab goes Next -> name -> type.
    keys({TAB, TAB, RIGHT, RIGHT, RIGHT, RET, TAB, RET});
    EXPECT_EQ(page.show(), 400);
    EXPECT_EQ(types, (std::vector<std::string>{"CD-ROM", "CD-ROM", "CD-ROM", "Other Device", "DVD", "DVD", "DVD",
                                               "DVD"}));
    EXPECT_EQ(display.focus_ids, (std::vector<int>{400, 10, 20, 20, 20, 20, 20, 400}))
        << "Right on DVD and Return stay in the selector";
    EXPECT_EQ(page.get_type(), 5);
    EXPECT_STREQ(page.get_name(), "t1");

    rtype_question first("Next", "Prev", "Cancel", "Name it:", nullptr, 1);
    keys({TAB, TAB, LEFT, TAB, RET});
    EXPECT_EQ(first.show(), 400);
    EXPECT_EQ(first.get_type(), 1) << "Left on AutoChanger";
    EXPECT_STREQ(first.get_name(), "") << "no name comes back empty";
}

TEST_F(PagesTest, CancelKeepsTheNameAndTypeAndNamesHoldAtMost39Characters)
{
    rtype_question page("Next", "Prev", "Cancel", "Name it:", "before", 2);
    // Types a new name and steps the type from 2 to 3 before going on to Cancel, so both values
    // have really changed on the screen when they are dropped.
    keys({TAB, 'n', 'e', 'w', TAB, RIGHT, TAB, RIGHT, RIGHT, RET});
    EXPECT_EQ(page.show(), 402);
    EXPECT_STREQ(page.get_name(), "before");
    EXPECT_EQ(page.get_type(), 2);

    keys({TAB});
    for (int i = 0; i < 45; ++i)
        display.script({'z'});
    // From the name through the type selector to Next. The 45 letters replaced the old name, and
    // the field stopped taking them after 39.
    keys({TAB, TAB, RET});
    EXPECT_EQ(page.show(), 400);
    EXPECT_EQ(std::string(page.get_name()), std::string(39, 'z'));
    // The table is indexed by the type number itself, which ties the 5 of get_type() to the DVD
    // shown in the selector.
    EXPECT_STREQ(resource_type_names[5], "DVD");
}

}  // namespace
