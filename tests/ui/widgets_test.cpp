// The simple widgets' behaviour on the recording display: what keys do to
// them, which commands reach the window, what the callbacks see.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/tlw.h"
#include "toolkit_probes.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/listbox.h"
#include "widgets/textbox.h"

namespace {

using uitest::note_command;
using uitest::note_event;
// These three names are references into the probe library, so what note_command and note_event
// record there is what the tests read here. The storage outlives a single test, which is why SetUp
// empties both lists and puts the answer back.
std::vector<int32_t>& commands = uitest::noted_commands;
std::vector<std::string>& seen = uitest::noted_events;
int& answer = uitest::callback_answer;

// Each test gets its own shown window of 60 by 20 with note_command as its callback. Widgets are
// laid out from ul, the upper left corner of the window's interior, so positions in the tests
// count from inside the border.
class WidgetsTest : public uitest::toolkit_test {
protected:
    void SetUp() override
    {
        toolkit_test::SetUp();
        commands.clear();
        seen.clear();
        // With -1 the callback passes an event on, and the widget carries on as if none were set.
        // Tests that want the event taken set another answer themselves.
        answer = -1;
        window = std::make_unique<kTLW>(note_command, KPoint(60, 20));
        ul = window->get_interior()->get_ul();
        window->show();
    }
    // This undoes SetUp backwards: first the widgets, which were built with the window as their
    // parent, then the window, then the base fixture. The pointers make() returned and ul are
    // dangling from here on.
    void TearDown() override
    {
        owned.clear();
        window.reset();
        toolkit_test::TearDown();
    }
    // The window goes in front of the given arguments as the first constructor argument. The
    // fixture owns the result and the caller only borrows it, until owned.clear() or TearDown.
    // Tests that loop over cases clear the list at the end of each round, so that the next widget
    // starts alone in the window.
    template <class W, class... Args>
    W* make(Args&&... args)
    {
        auto* w = new W(window.get(), std::forward<Args>(args)...);
        owned.emplace_back(w);
        return w;
    }
    // Builds a layout text from the two offsets: at(10, 1) gives "l+10t+1", with ul as both
    // reference points. The temporary string lives until the Align constructor has returned.
    Align at(int column, int row) { return Align(("l+" + std::to_string(column) + "t+" + std::to_string(row)).c_str(), {ul, ul}); }
    // Gives 0 when the widget took the focus and -1 when it refused, as the button without id and
    // the label do below.
    int focus(kwidget* w) { return k_focus(k_focus_ring(), w, nullptr); }
    // The key takes the whole way through focus widget and window, so the result is that of both:
    // 0 when one of them consumed it, -1 when neither did. Tab gives 0 on a button because the
    // window moves the focus.
    int key(int32_t k) { return k_deliver_key(k); }

    std::unique_ptr<kTLW> window;
    KPoint* ul = nullptr;
    std::vector<std::unique_ptr<kwidget>> owned;
};

// --- button ---

TEST_F(WidgetsTest, ReturnOnAButtonCommandsItsIdUnlessTheCallbackTakesIt)
{
    // The last two rows differ only in the result. An answer of 0 or 2 both keep command 400 from
    // the window, but only 0 is handed back as a consumed key; with 2 the key comes back as -1.
    struct {
        bool with_callback;
        int callback_answer;
        std::vector<int32_t> commands;
        int result;
    } cases[] = {
        {false, 0, {400}, 0},
        {true, -1, {400}, 0},
        {true, 0, {}, 0},
        {true, 2, {}, -1},
    };
    for (const auto& c : cases) {
        auto* b = make<button>(" Ok ", 400, Align("l+1t+1", {ul, ul}));
        ASSERT_EQ(focus(b), 0);
        if (c.with_callback)
            b->set_callback(note_event);
        // The lists are emptied after the focus has moved and the callback is in place, so that
        // only what Return causes is compared. The button reports the activation alone, not the
        // key before it, unlike the check box further down.
        answer = c.callback_answer;
        commands.clear();
        seen.clear();
        EXPECT_EQ(key(kkey::ret), c.result);
        EXPECT_EQ(commands, c.commands) << "callback answers " << c.callback_answer;
        if (c.with_callback) {
            EXPECT_EQ(seen, std::vector<std::string>{"activate 400"});
        }
        owned.clear();
    }
}

TEST_F(WidgetsTest, OtherKeysOnAButtonAreLeftToTheWindow)
{
    auto* ok = make<button>(" Ok ", 400, at(1, 1));
    auto* cancel = make<button>(" Cancel ", 402, at(10, 1));
    focus(ok);
    EXPECT_EQ(key(kkey::right), -1) << "an arrow without command goes unconsumed";
    EXPECT_EQ(key('x'), -1);
    // The window callback hears of Tab as CMD_NEXT first, and the focus moves afterwards. Both
    // traces are checked, and the list also proves that Right and 'x' sent no command.
    EXPECT_EQ(key(kkey::tab), 0);
    EXPECT_EQ(k_state.focus_widget, cancel) << "Tab moved the focus";
    EXPECT_EQ(commands, (std::vector<int32_t>{CMD_NEXT}));
}

TEST_F(WidgetsTest, ButtonCallbackThatPassesSeesLosingTheFocusTwice)
{
    auto* ok = make<button>(" Ok ", 400, at(1, 1));
    auto* cancel = make<button>(" Cancel ", 402, at(10, 1));
    focus(ok);
    // Set only after the button has the focus, so no "getfocus" is recorded. Both entries then
    // come from the one change to the other button, with the callback answering -1 each time.
    ok->set_callback(note_event);
    focus(cancel);
    EXPECT_EQ(seen, (std::vector<std::string>{"losefocus", "losefocus"}));
}

TEST_F(WidgetsTest, ButtonIsItsLabelPlusBracketsWideAndSetLabelWidensIt)
{
    // The name has to be given before the button is made, since the peer already logs its first
    // label during construction. The widths are the text plus two: " Ok " has 4 characters and
    // gives 6, " Continue " has 10 and gives 12. The new label causes no second "show".
    display.name_next_peer("ok");
    auto* b = make<button>(" Ok ", 400, at(1, 1));
    EXPECT_EQ(b->get_region()->width(), 6);
    EXPECT_EQ(b->get_region()->height(), 1);
    b->set_label(" Continue ");
    EXPECT_EQ(b->get_region()->width(), 12);
    EXPECT_EQ(display.lines_of("ok"), (std::vector<std::string>{"label  Ok ", "show", "label  Continue "}));
}

TEST_F(WidgetsTest, ButtonWithoutIdRefusesTheFocus)
{
    // An id of -1 counts as no id. The refusal must leave no half-done change behind: neither the
    // global focus nor the button's own flag may be set.
    auto* b = make<button>(" Ok ", -1, at(1, 1));
    EXPECT_EQ(focus(b), -1);
    EXPECT_EQ(k_state.focus_widget, nullptr);
    EXPECT_EQ(b->state().focused, 0);
}

// --- text box ---

struct edit_case {
    const char* name;
    const char* preset;
    // The size counts the closing zero, so a box of size 4 is full with "abc".
    int size;
    // With 6 Left and Right move within the text; with 0 they come back unconsumed and the cursor
    // stays.
    int key_mask;
    const char* filter;
    bool read_only;
    std::vector<int32_t> keys;
    const char* text;        // afterwards
    std::vector<int> results;  // of each key, as the window gives it back
    // Counted in bytes, not characters: after typing "a", a two-byte character and "b" it stands
    // at 4.
    int cursor;
    int alerts;  // keys refused aloud
};

TEST_F(WidgetsTest, TextBoxEditing)
{
    constexpr int BS = kkey::backspace_ctl, HOME = kkey::home, END = kkey::end, LEFT = kkey::left,
                  RIGHT = kkey::right, INS = kkey::insert_char, DEL = kkey::del;
    // The bytes of "ü" (U+00FC) and of "日" (U+65E5), as a terminal sends them.
    constexpr int32_t U1 = 0xC3, U2 = 0xBC, J1 = 0xE6, J2 = 0x97, J3 = 0xA5;
    // A freshly set text is replaced by the first typed character and emptied by Backspace; a
    // moving key or Insert ends that state, and typing then works at the cursor. Multi-byte
    // characters move and vanish as one: with a text of 2 + 3 bytes, Home, Right, Right, Left puts
    // the cursor at 0, 2, 5, 2, and 'x' then replaces all three bytes, leaving the cursor at 3.
    // The bytes of an unfinished character are consumed silently; a refusal alerts once, when the
    // character is complete. So "ab" in a box of 4 refuses a two-byte character with one alert, as
    // 2 + 2 + 1 exceeds 4.
    const edit_case cases[] = {
        {"the first key replaces a fresh text", "abc", 10, 6, nullptr, false, {'x'}, "x", {0}, 1, 0},
        {"after Home it overwrites", "abc", 10, 6, nullptr, false, {HOME, 'x'}, "xbc", {0, 0}, 1, 0},
        {"Backspace first empties", "abc", 10, 6, nullptr, false, {BS}, "", {0}, 0, 0},
        {"Insert toggles, unconsumed, then inserts", "abc", 10, 6, nullptr, false, {INS, 'x'}, "xabc", {-1, 0}, 1, 0},
        {"Left at the start is not consumed", "abc", 10, 6, nullptr, false, {LEFT}, "abc", {-1}, 0, 0},
        {"End goes to the last character", "abc", 10, 6, nullptr, false, {END, 'x'}, "abx", {0, 0}, 3, 0},
        {"Right stops after the text", "ab", 10, 6, nullptr, false, {RIGHT, RIGHT, RIGHT}, "ab", {0, 0, -1}, 2, 0},
        {"without mask bits the arrows always leave", "abc", 10, 0, nullptr, false, {RIGHT, LEFT}, "abc", {-1, -1}, 0, 0},
        {"typing at the end extends", "ab", 10, 6, nullptr, false, {HOME, RIGHT, RIGHT, 'c'}, "abc", {0, 0, 0, 0}, 3, 0},
        {"Delete takes the character at the cursor", "abc", 10, 6, nullptr, false, {HOME, DEL}, "bc", {0, 0}, 0, 0},
        {"Backspace after moving takes the one before", "abc", 10, 6, nullptr, false, {HOME, RIGHT, BS}, "bc", {0, 0, 0}, 0, 0},
        // A refused character is the field's: passed on it would act as a
        // key of the window (a blank moves the focus in a grid).
        {"a digit filter refuses letters aloud", "", 10, 6, "0123456789", false, {'a', '5'}, "5", {0, 0}, 1, 1},
        {"a name filter refuses a blank aloud", "ab", 10, 6, "abc", false, {END, RIGHT, ' ', 'c'}, "abc", {0, 0, 0, 0}, 3, 1},
        {"read-only accepts no edit but moves", "abc", 10, 6, nullptr, true, {'x', BS, DEL, RIGHT}, "abc", {0, -1, -1, 0}, 1, 1},
        {"a full buffer in insert mode takes nothing", "abc", 4, 6, nullptr, false, {HOME, INS, 'x'}, "abc", {0, -1, 0}, 0, 1},
        {"overwriting stops at the buffer's end", "abc", 4, 6, nullptr, false, {END, RIGHT, 'x'}, "abc", {0, 0, 0}, 3, 1},
        // 200 begins a character of two bytes that never comes whole.
        {"control characters are not typed", "abc", 10, 6, nullptr, false, {HOME, 1, 200}, "abc", {0, -1, 0}, 0, 0},
        {"without a filter any printable character", "", 20, 6, nullptr, false, {'/', '#', '~', '"'}, "/#~\"", {0, 0, 0, 0}, 4, 0},
        // UTF-8: characters arrive byte by byte and are edited whole.
        {"a two-byte character typed", "", 10, 6, nullptr, false, {'a', U1, U2, 'b'}, "a\xc3\xbc" "b", {0, 0, 0, 0}, 4, 0},
        {"a three-byte character typed", "", 10, 6, nullptr, false, {J1, J2, J3}, "\xe6\x97\xa5", {0, 0, 0}, 3, 0},
        {"Backspace takes the whole character", "", 10, 6, nullptr, false, {'a', U1, U2, BS}, "a", {0, 0, 0, 0}, 1, 0},
        {"Delete takes the whole character", "a\xc3\xbc" "b", 10, 6, nullptr, false, {HOME, RIGHT, DEL}, "ab", {0, 0, 0}, 1, 0},
        {"Left and Right step over characters", "\xc3\xbc\xe6\x97\xa5", 10, 6, nullptr, false,
         {HOME, RIGHT, RIGHT, LEFT, 'x'}, "\xc3\xbcx", {0, 0, 0, 0, 0}, 3, 0},
        {"End stands on the last character", "a\xe6\x97\xa5", 10, 6, nullptr, false, {END, 'x'}, "ax", {0, 0}, 2, 0},
        {"overtyping replaces a whole character", "\xe6\x97\xa5z", 10, 6, nullptr, false, {HOME, 'x'}, "xz", {0, 0}, 1, 0},
        {"a character that does not fit is refused whole", "ab", 4, 6, nullptr, false, {END, RIGHT, U1, U2}, "ab", {0, 0, 0, 0}, 2, 1},
        {"a filter takes no character outside it", "", 10, 6, "abc", false, {U1, U2}, "", {0, 0}, 0, 1},
        {"a stray continuation byte is no character", "", 10, 6, nullptr, false, {U2, 'a'}, "a", {0, 0}, 1, 1},
        {"a cut-short character is dropped", "", 10, 6, nullptr, false, {J1, J2, 'a'}, "a", {0, 0, 0}, 1, 0},
    };
    for (const edit_case& c : cases) {
        auto* t = make<textbox>(c.size, 10, at(1, 1));
        t->set_text(c.preset, 0);
        t->set_key_mask(c.key_mask);
        t->set_filter(c.filter);
        t->set_read_only(c.read_only);
        ASSERT_EQ(focus(t), 0);
        std::vector<int> results;
        for (int32_t k : c.keys)
            results.push_back(key(k));
        EXPECT_STREQ(t->get_edit_buffer(), c.text) << c.name;
        EXPECT_EQ(results, c.results) << c.name;
        EXPECT_EQ(t->state().cursor_index, c.cursor) << c.name;
        EXPECT_EQ(display.count("display alert"), c.alerts) << c.name;
        // The alerts are counted over the whole log, and the display serves all rows of the table.
        // Without this the next row would count the alerts of this one as well.
        display.clear_log();
        const char* buffer = t->get_edit_buffer();
        // Starts at the closing zero and runs to the last byte of the buffer. After "abc" was
        // emptied by Backspace, for example, all ten bytes must be zero, so no remains of the old
        // text may stand behind the new end.
        for (int i = static_cast<int>(strlen(buffer)); i < c.size; ++i)
            ASSERT_EQ(buffer[i], 0) << c.name << ": the buffer stays zero after the text";
        owned.clear();
    }
}

TEST_F(WidgetsTest, TextBoxSetTextCutsAndPlacesTheCursor)
{
    auto* t = make<textbox>(5, 10, at(1, 1));
    // A size of 5 leaves room for four characters and the zero, so "abcdefgh" is cut to "abcd".
    // The second argument 1 places the cursor behind the text, here at 4, while 0 in the other
    // tests places it at the start. A null text counts as an empty one, and the cursor then stands
    // at 0 either way.
    t->set_text("abcdefgh", 1);
    EXPECT_STREQ(t->get_edit_buffer(), "abcd");
    EXPECT_EQ(t->state().cursor_index, 4);
    EXPECT_EQ(t->get_region()->width(), 7) << "the buffer size plus the brackets";
    t->set_text(nullptr, 1);
    EXPECT_STREQ(t->get_edit_buffer(), "");
    EXPECT_EQ(t->state().cursor_index, 0);
}

TEST_F(WidgetsTest, ReturnInATextBoxCommandsItsIdOnlyWithItsMaskBitAndStaysUnconsumed)
{
    auto* t = make<textbox>(10, 17, at(1, 1));
    focus(t);
    // Return comes back as -1 both times, so the result does not tell whether the id was sent;
    // only the command list does. The first half runs with the mask the box has from its
    // construction, which sends nothing.
    EXPECT_EQ(key(kkey::ret), -1);
    EXPECT_TRUE(commands.empty());
    t->set_key_mask(textbox::MASK_RETURN | textbox::MASK_LEFT | textbox::MASK_RIGHT);
    EXPECT_EQ(key(kkey::ret), -1);
    EXPECT_EQ(commands, std::vector<int32_t>{17});
}

TEST_F(WidgetsTest, TextBoxMarksChangesButNotMoves)
{
    int changed = 0;
    auto* t = make<textbox>(10, 10, at(1, 1));
    t->set_text("abc", 0);
    // The flag is attached after the preset text, so only the keys that follow can raise it.
    // Insert merely switches the mode and does not count as a change.
    t->set_change_flag(&changed);
    focus(t);
    key(kkey::home);
    key(kkey::right);
    key(kkey::insert_char);
    EXPECT_EQ(changed, 0);
    key('z');
    EXPECT_EQ(changed, 1);
}

TEST_F(WidgetsTest, LeavingATextBoxShowsItFromTheStart)
{
    auto* t = make<textbox>(10, 10, at(1, 1));
    auto* b = make<button>(" Ok ", 400, at(1, 3));
    t->set_text("abcdef", 1);
    focus(t);
    // End leaves the cursor on the last character, at 5. Losing the focus has to bring both the
    // cursor and the first visible position back to 0, whatever the user did before.
    key(kkey::end);
    focus(b);
    EXPECT_EQ(t->state().cursor_index, 0);
    EXPECT_EQ(t->state().first_visible, 0);
}

// --- label ---

TEST_F(WidgetsTest, LabelsNeverTakeTheFocus)
{
    auto* caption = make<label>("Name:", 1000, at(1, 1));
    auto* a = make<button>(" A ", 1, at(1, 3));
    auto* b = make<button>(" B ", 2, at(10, 3));
    // The capture has to be ended by GetCapturedStderr() below before another one can begin. In
    // between, the focus goes to the last button, so that Tab has to come round past the label to
    // reach the first.
    testing::internal::CaptureStderr();
    EXPECT_EQ(focus(caption), -1);
    focus(b);
    key(kkey::tab);
    EXPECT_EQ(k_state.focus_widget, a) << "Tab passed over the label";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "refusing is no message on the screen";
}

TEST_F(WidgetsTest, LabelWidthAtFirstAndAfterANewText)
{
    // Both texts have ten characters, yet the widths differ: the constructor gives the label two
    // columns more than its text, set_text exactly as many as the text has. Layouts that put
    // something beside a label depend on this.
    auto* l = make<label>("0123456789", 1000, at(1, 1));
    EXPECT_EQ(l->get_region()->width(), 12);
    l->set_text("abcdefghij");
    EXPECT_EQ(l->get_region()->width(), 10);
}

TEST_F(WidgetsTest, LabelHighlightSwitchesThePeerOnly)
{
    auto* l = make<label>("Text", 1000, at(1, 1));
    // The peer is named only after construction, so the lines under "caption" are those of the
    // highlight calls. Any value but zero is taken as 1: the 5 is stored and passed to the peer as
    // 1.
    uitest::name_peer(l, "caption");
    l->set_highlight(5);
    EXPECT_EQ(l->get_highlight(), 1);
    l->set_highlight(0);
    EXPECT_EQ(display.lines_of("caption"), (std::vector<std::string>{"highlight 1", "highlight 0"}));
}

TEST_F(WidgetsTest, LabelKeysBecomeCommands)
{
    auto* l = make<label>("Text", 1000, at(1, 1));
    struct {
        int32_t key;
        int32_t command;
    } cases[] = {{kkey::ret, 1000}, {kkey::down, -9}, {kkey::up, -8}};
    for (const auto& c : cases) {
        commands.clear();
        // A label cannot have the focus, so k_deliver_key would not bring it a key. The event is
        // therefore addressed to the label and handed straight to the window. Return then yields
        // the label's own id, while Down and Up yield -9 and -8.
        kevent e(EV_KEY, l, c.key);
        EXPECT_EQ(window->deliver(&e), 0);
        EXPECT_EQ(commands, std::vector<int32_t>{c.command});
    }
    kevent other(EV_KEY, l, 'x');
    EXPECT_EQ(window->deliver(&other), -1);
}

// --- check box ---

TEST_F(WidgetsTest, CheckBoxSpaceAndLetters)
{
    // Space steps to the next letter and starts over after the last: three letters give 1, 2, 0,
    // 1. A letter key jumps to its own position in either case, so 'b' in "ABC" gives 1. A letter
    // outside the set changes nothing and goes back unconsumed, as do Return and Down. The null
    // row leaves the letters from construction in place, which are two states.
    struct {
        const char* letters;
        std::vector<int32_t> keys;
        std::vector<int> states;  // after each key
        std::vector<int> results;
    } cases[] = {
        {nullptr, {' ', ' ', ' '}, {1, 0, 1}, {0, 0, 0}},
        {"ABC", {' ', ' ', ' ', ' '}, {1, 2, 0, 1}, {0, 0, 0, 0}},
        {"ABC", {'b', 'C', 'a', 'd'}, {1, 2, 0, 0}, {0, 0, 0, -1}},
        {" X", {'x', 'X', ' '}, {1, 1, 0}, {0, 0, 0}},
        {" X", {kkey::ret, kkey::down}, {0, 0}, {-1, -1}},
    };
    for (const auto& c : cases) {
        auto* box = make<checkbox>(20, at(1, 1));
        if (c.letters != nullptr)
            box->set_state_letters(c.letters);
        focus(box);
        std::vector<int> states, results;
        for (int32_t k : c.keys) {
            results.push_back(key(k));
            states.push_back(box->get_state());
        }
        EXPECT_EQ(states, c.states) << (c.letters ? c.letters : "default");
        EXPECT_EQ(results, c.results) << (c.letters ? c.letters : "default");
        owned.clear();
    }
}

TEST_F(WidgetsTest, CheckBoxSpaceCommandsItsIdAndMarksTheChange)
{
    int changed = 0;
    auto* box = make<checkbox>(20, at(1, 1));
    box->set_change_flag(&changed);
    focus(box);
    key(' ');
    EXPECT_EQ(commands, std::vector<int32_t>{20});
    EXPECT_EQ(changed, 1);
}

TEST_F(WidgetsTest, RadioGroupExcludesTheOthers)
{
    int changed = 0;
    checkbox* boxes[3];
    // Each box is linked to the first one, the first to itself, so all three form one group. They
    // share one change flag, which lets a single check at the end cover the whole group.
    for (int i = 0; i < 3; ++i) {
        boxes[i] = make<checkbox>(21 + i, at(1 + 6 * i, 1));
        boxes[i]->set_mode(checkbox::MODE_RADIO);
        boxes[i]->link(boxes[0]);
        boxes[i]->set_change_flag(&changed);
    }
    EXPECT_STREQ(boxes[0]->state().left_bracket, "(");
    EXPECT_STREQ(boxes[0]->state().right_bracket, ")");
    boxes[0]->set_state(1);
    auto states = [&] { return std::vector<int>{boxes[0]->get_state(), boxes[1]->get_state(), boxes[2]->get_state()}; };

    focus(boxes[2]);
    EXPECT_EQ(key(' '), 0);
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(key(' '), 0);
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 1})) << "Space on the set box leaves it set";
    EXPECT_EQ(key('x'), -1) << "letters are not for radio boxes";
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(changed, 0) << "a radio box turned on is no change of its own";
    // For a radio box any value but zero means on, so 7 reads back as 1 and clears the others. A
    // plain check box with two letters would turn the same value into 0, as the next test shows
    // for 2 and 500.
    boxes[1]->set_state(7);
    EXPECT_EQ(states(), (std::vector<int>{0, 1, 0}));
}

TEST_F(WidgetsTest, CheckBoxStateOutsideItsLettersIsZero)
{
    // Valid states run from 0 to the number of letters less one; anything else, negative values
    // included, becomes 0. With empty letters 0 is the only state. The return value of set_state
    // is the state actually taken, not the one asked for.
    struct {
        const char* letters;
        int set;
        int state;
    } cases[] = {
        {" X", 1, 1}, {" X", 2, 0}, {" X", 500, 0}, {" X", -1, 0}, {"ABC", 2, 2}, {"", 0, 0}, {"", 1, 0},
    };
    for (const auto& c : cases) {
        auto* box = make<checkbox>(20, at(1, 1));
        box->set_state_letters(c.letters);
        EXPECT_EQ(box->set_state(c.set), c.state) << c.letters << " " << c.set;
        EXPECT_EQ(box->get_state(), c.state);
        EXPECT_EQ(box->state().letter_index, c.state) << "the letter drawn is the state's";
        owned.clear();
    }
}

TEST_F(WidgetsTest, ShorterLettersResetTheState)
{
    auto* box = make<checkbox>(20, at(1, 1));
    box->set_state_letters("ABCD");
    box->set_state(3);
    // Two letters allow the states 0 and 1, so 3 has lost its letter and falls back to 0. In the
    // second half the state 1 also exists in "XYZ" and is kept, though its letter is now another
    // one.
    box->set_state_letters("AB");
    EXPECT_EQ(box->get_state(), 0);
    box->set_state(1);
    box->set_state_letters("XYZ");
    EXPECT_EQ(box->get_state(), 1) << "a state that still has its letter stays";
}

TEST_F(WidgetsTest, CheckBoxCallbackSeesEveryEventFirst)
{
    auto* box = make<checkbox>(20, at(1, 1));
    // Set before the focus moves, so "getfocus" is recorded too. While the callback passes, one
    // Space is seen twice, as the key and as the activation it leads to. Once it answers 0 to the
    // key, no activation follows.
    box->set_callback(note_event);
    focus(box);
    key(' ');
    EXPECT_EQ(seen, (std::vector<std::string>{"getfocus", "key 32", "activate 20"}));
    seen.clear();
    answer = 0;
    key(' ');
    EXPECT_EQ(seen, std::vector<std::string>{"key 32"});
    EXPECT_EQ(box->get_state(), 1) << "the callback took the key: the box did nothing";
}

// --- list box ---

class ListTest : public WidgetsTest {
protected:
    // A list of six rows (four inside the border) with the items given.
    listbox* make_list(std::initializer_list<int> ids, bool unsorted = false)
    {
        // The list is 20 columns wide and 6 rows high, and its own id is 30. That is also the id
        // of an item in several tests, but a command of 30 comes from the list.
        auto* list = make<listbox>(30, Align("z+20+6l+1t+1", {ul, ul}));
        // Has to come before the items, because each one finds its place when it is added.
        if (unsorted)
            list->set_unsorted();
        for (int id : ids)
            list->add_item(("item " + std::to_string(id)).c_str(), id);
        return list;
    }
    std::vector<int> ids(listbox* list)
    {
        std::vector<int> out;
        // item() and get_item_text() count from 0, whereas get_current_index() counts from 1.
        for (int i = 0; i < list->get_count(); ++i)
            out.push_back(list->item(i)->id);
        return out;
    }
    // The rows the item labels stand on, in list order.
    std::vector<int> rows(listbox* list)
    {
        std::vector<int> out;
        for (int i = 0; i < list->get_count(); ++i)
            out.push_back(list->item(i)->item_label->get_region()->y1());
        return out;
    }
};

TEST_F(ListTest, ItemsStandInTheOrderOfTheirIdsOrAsAdded)
{
    listbox* sorted = make_list({30, 10, 20});
    EXPECT_EQ(ids(sorted), (std::vector<int>{10, 20, 30}));
    const int top = sorted->get_interior()->y1();
    EXPECT_EQ(rows(sorted), (std::vector<int>{top, top + 1, top + 2}));
    EXPECT_EQ(sorted->item(0)->item_label->get_region()->x1(), sorted->get_interior()->x1() + 3)
        << "room for the pointer";
    EXPECT_STREQ(sorted->get_item_text(0), "item 10");
    // Deletes the first list, so sorted must not be used below.
    owned.clear();
    listbox* unsorted = make_list({30, 10, 20}, true);
    EXPECT_EQ(ids(unsorted), (std::vector<int>{30, 10, 20}));
}

TEST_F(ListTest, TheFirstItemAddedIsCurrentAndIndexesCountFromOne)
{
    listbox* list = make_list({30, 10, 20});
    // The current item is held as an item, not as a position: 30 was added first and stays current
    // while 10 and 20 are sorted in before it, which makes its index 3. An unknown id is reported
    // as 1 by select_id and as -1 by the search for a text.
    EXPECT_EQ(list->get_current_id(), 30);
    EXPECT_EQ(list->get_current_index(), 3);
    list->select_id(10);
    EXPECT_EQ(list->get_current_index(), 1);
    EXPECT_STREQ(list->get_item_text(0), "item 10");
    EXPECT_EQ(list->select_id(99), 1);
    EXPECT_EQ(list->get_id_by_text("item 20"), 20);
    EXPECT_EQ(list->get_id_by_text("none"), -1);
    EXPECT_EQ(list->get_item_text(3), nullptr);
}

TEST_F(ListTest, MovingKeysAtTheEndsGoOnToTheWindowUnlessWrappingOrCycling)
{
    // At the first item, plain Up is left to the window. Wrapping consumes it and goes to the last
    // item, 30; cycling consumes it too but stays on 10. Line feed acts as Down.
    struct {
        const char* name;
        bool wrap, cycle;
        int32_t key;
        int result;
        int current;
    } cases[] = {
        {"plain Up", false, false, kkey::up, -1, 10},
        {"wrapping Up", true, false, kkey::up, 0, 30},
        {"cycling Up", false, true, kkey::up, 0, 10},
        {"plain Down", false, false, kkey::down, 0, 20},
        {"Line feed", false, false, kkey::line_feed, 0, 20},
    };
    for (const auto& c : cases) {
        listbox* list = make_list({10, 20, 30});
        list->set_wrap(c.wrap);
        list->set_cycle(c.cycle);
        focus(list);
        list->select_id(10);
        EXPECT_EQ(key(c.key), c.result) << c.name;
        EXPECT_EQ(list->get_current_id(), c.current) << c.name;
        owned.clear();
    }
}

TEST_F(ListTest, ChooseModeOpensOnReturnAndEscapeTakesTheOldItemBack)
{
    listbox* list = make_list({10, 20, 30});
    // The argument switches the mode on, but get_choose_mode() tells whether the list is open at
    // the moment: 1 after the first Return, 0 after Escape or the confirming Return. While it is
    // closed Down does not move. Escape undoes any number of steps at once, here two, since it
    // returns to the item that was current at opening.
    list->set_choose_mode(1);
    focus(list);
    list->select_id(10);
    EXPECT_EQ(key(kkey::down), -1) << "browsing: Down leaves the list";
    EXPECT_EQ(list->get_current_id(), 10);
    EXPECT_EQ(key(kkey::ret), 0);
    EXPECT_EQ(list->get_choose_mode(), 1);
    key(kkey::down);
    key(kkey::down);
    EXPECT_EQ(list->get_current_id(), 30);
    EXPECT_EQ(key(kkey::escape), 0);
    EXPECT_EQ(list->get_current_id(), 10);
    EXPECT_EQ(list->get_choose_mode(), 0);
    key(kkey::ret);
    key(kkey::down);
    key(kkey::ret);
    EXPECT_EQ(list->get_current_id(), 20) << "Return confirms";
    EXPECT_EQ(list->get_choose_mode(), 0);
}

TEST_F(ListTest, RemovingTheCurrentItemMakesTheNextOrThePreviousCurrent)
{
    listbox* list = make_list({10, 20, 30});
    // Starts in the middle so that both rules show: without 20 its successor 30 becomes current,
    // and without 30, which has none, its predecessor 10. Removing the last item leaves no current
    // one, with index -1, and removing an id that is gone gives 1.
    list->select_id(20);
    EXPECT_EQ(list->remove_item(20, 0), 0);
    EXPECT_EQ(list->get_current_id(), 30);
    EXPECT_EQ(ids(list), (std::vector<int>{10, 30}));
    const int top = list->get_interior()->y1();
    EXPECT_EQ(rows(list), (std::vector<int>{top, top + 1})) << "the rest closes up";
    EXPECT_EQ(list->remove_item(30, 0), 0);
    EXPECT_EQ(list->get_current_id(), 10) << "the last went: the previous";
    EXPECT_EQ(list->remove_item(10, 0), 0);
    EXPECT_EQ(list->get_current(), nullptr);
    EXPECT_EQ(list->get_current_index(), -1);
    EXPECT_EQ(list->remove_item(10, 0), 1);
}

TEST_F(ListTest, ProtectedItemsGoOnlyWhenForced)
{
    listbox* list = make_list({10, 20});
    list->set_protected(10, 1);
    EXPECT_TRUE(list->is_protected(10));
    EXPECT_EQ(list->remove_item(10, 0), 1);
    EXPECT_EQ(list->get_count(), 2);
    // Clearing with 0 passes over protected items and takes the rest. The second argument of
    // remove_item overrides the protection: 0 is refused with 1, and 1 removes the item.
    list->clear(0);
    EXPECT_EQ(ids(list), std::vector<int>{10});
    EXPECT_EQ(list->remove_item(10, 1), 0);
    EXPECT_EQ(list->get_count(), 0);
}

TEST_F(ListTest, RemovingWhileKeepingTheCurrentLeavesNoAnchorBehind)
{
    listbox* list = make_list({10, 20, 30});
    focus(list);
    list->select_id(20);
    // With the last argument 1 no neighbour takes over, so the list has items but no current one.
    // Adding 25 afterwards must still find its sorted place between 10 and 30, without leaning on
    // the removed item.
    EXPECT_EQ(list->remove_by_id(20, 0, 1), 0);
    EXPECT_EQ(list->get_current(), nullptr);
    const int top = list->get_interior()->y1();
    EXPECT_EQ(rows(list), (std::vector<int>{top, top + 1}));
    list->add_item("item 25", 25);
    EXPECT_EQ(ids(list), (std::vector<int>{10, 25, 30}));
}

TEST_F(ListTest, MoreMarksFollowTheItemsOutsideTheRows)
{
    // Six items on four rows leave 50 and 60 below the border, so only the lower mark shows at
    // first. Five steps down end on 60, which needs an origin of 6 - 4 = 2; now 10 and 20 lie
    // above, and the mark changes sides.
    listbox* list = make_list({10, 20, 30, 40, 50, 60});
    focus(list);
    list->select_id(10);
    list->update_more_marks();
    EXPECT_EQ(list->state().top_right, nullptr);
    EXPECT_STREQ(list->state().bottom_right, "(More)");
    for (int i = 0; i < 5; ++i)
        key(kkey::down);
    EXPECT_EQ(list->get_current_id(), 60);
    EXPECT_STREQ(list->state().top_right, "(More)");
    EXPECT_EQ(list->state().bottom_right, nullptr);
    EXPECT_EQ(list->get_origin().y(), 2) << "scrolled by the two rows the last item lay below";
    key(kkey::home);
    list->update_more_marks();
    EXPECT_EQ(list->get_current_id(), 10);
    EXPECT_EQ(list->get_origin().y(), 0);
}

TEST_F(ListTest, PageKeysJumpByTheVisibleRows)
{
    listbox* list = make_list({10, 20, 30, 40, 50, 60, 70, 80, 90});
    focus(list);
    list->select_id(10);
    // Four rows are visible, 10 to 40. The next page therefore begins with the fifth item, 50, at
    // origin 4, and going back returns both the item and the origin to where they were.
    EXPECT_EQ(key(kkey::next_page), 0);
    EXPECT_EQ(list->get_current_id(), 50) << "the first item below the rows, now at the top";
    EXPECT_EQ(list->get_origin().y(), 4);
    EXPECT_EQ(key(kkey::previous_page), 0);
    EXPECT_EQ(list->get_current_id(), 10);
    EXPECT_EQ(list->get_origin().y(), 0);
    EXPECT_EQ(key(kkey::end), 0);
    EXPECT_EQ(list->get_current_id(), 90);
}

TEST_F(ListTest, ReturnActivatesAndTheCallbackHearsBeforeAndAfter)
{
    listbox* list = make_list({10, 20});
    focus(list);
    list->select_id(10);
    // Set after the selection, so only the keys are recorded. Each event comes twice: first with
    // the BEFORE bit added to its type, then as itself. Return sends the list's id 30, not that of
    // the current item 20.
    list->set_callback(note_event);
    key(kkey::down);
    EXPECT_EQ(seen, (std::vector<std::string>{"event " + std::to_string(EV_KEY | listbox::BEFORE), "key 258"}));
    seen.clear();
    key(kkey::ret);
    EXPECT_EQ(commands, std::vector<int32_t>{30});
    EXPECT_EQ(seen, (std::vector<std::string>{"event " + std::to_string(EV_ACTIVATE | listbox::BEFORE), "activate 30"}));

    seen.clear();
    // The answer 0 is already given to the announcement with the BEFORE bit, so Up never moves and
    // 20 stays current.
    answer = 0;
    key(kkey::up);
    EXPECT_EQ(list->get_current_id(), 20) << "the callback took the change before it happened";
}

TEST_F(ListTest, ThePointerStandsAtTheCurrentItemWhileFocused)
{
    listbox* list = make_list({10, 20, 30});
    label* pointer = list->get_pointer();
    EXPECT_FALSE(pointer->is_shown());
    // Taking the focus is what shows the pointer, beside the first item here. Moving must carry
    // both the pointer and the highlight along, taking the highlight off the old item.
    focus(list);
    EXPECT_TRUE(pointer->is_shown());
    EXPECT_EQ(pointer->get_region()->y1(), list->item(0)->item_label->get_region()->y1());
    key(kkey::down);
    EXPECT_EQ(pointer->get_region()->y1(), list->item(1)->item_label->get_region()->y1());
    EXPECT_EQ(list->item(1)->item_label->get_highlight(), 1);
    EXPECT_EQ(list->item(0)->item_label->get_highlight(), 0);
    auto* other = make<button>(" Ok ", 400, at(1, 10));
    focus(other);
    EXPECT_FALSE(pointer->is_shown()) << "without the focus and without a shown selection";
}

}  // namespace
