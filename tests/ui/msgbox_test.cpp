// The message boxes: on the recording display (texts, focus, the status
// box that stays up) and as plain lines without the display (what is
// written, which answers count, the end of the input).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "page_display.h"
#include "pages/msgbox.h"
#include "testsupport.h"
#include "toolkit/tlw.h"
#include "widgets/button.h"
#include "widgets/label.h"

namespace {

using uitest::find_widget;
using uitest::focus_id;
using uitest::label_text;

constexpr int32_t RET = kkey::ret, RIGHT = kkey::right, ESC = kkey::escape;
const int32_t F2 = kkey::f(2), F6 = kkey::f(6);

// The shown top-level window of that size (the boxes have no names).
kTLW* box_of_size(int width, int height)
{
    // There may be no list of windows yet, which counts as no match. Hidden windows are passed
    // over, so a null result means that no box of that size is up.
    kwidgetlist* list = k_state.toplevels.get();
    for (int i = 0; list != nullptr && i < list->count(); ++i) {
        auto* top = static_cast<kTLW*>(list->at(i));
        if (top->is_shown() && top->get_region()->width() == width && top->get_region()->height() == height)
            return top;
    }
    return nullptr;
}

// The calls under test return only when their box is closed, apart from the status box. So the
// keys are queued with script beforehand, and probe looks at the box while it is up.
class MessageBoxTest : public uitest::page_test {
protected:
    // The message box's text while it is up, and whether Ok had the focus.
    std::string text_of_message(kTLW** box = nullptr)
    {
        kTLW* w = box_of_size(50, 9);
        if (box != nullptr)
            *box = w;
        // The text in place of a missing box makes a comparison fail with a readable message
        // instead of following a null pointer.
        return w != nullptr ? label_text(find_widget(w, 0)) : "(no box)";
    }
};

TEST_F(MessageBoxTest, AMessageIsCentredOverItsSecondLineAndOkClosesIt)
{
    // The centring mark is put before the first line and after the first newline, and nowhere
    // else: "Third" has none. A message of one line gets a newline and an empty centred second
    // line, and so does an empty message.
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"One line", "\\cOne line\n\\c"},
        {"First\nSecond\nThird", "\\cFirst\n\\cSecond\nThird"},
        {"", "\\c\n\\c"},
    };
    for (const auto& c : cases) {
        std::string shown;
        int focus = 0;
        display.probe = [&] {
            shown = text_of_message();
            focus = focus_id();
        };
        // Return has to be the key that closes the box. Had Escape done it, the three keys after
        // it would still be queued and keys_left would not be 0.
        display.script({ESC, F6, F2, RET});
        EXPECT_EQ(show_message("%s", c.message), 0) << c.message;
        EXPECT_EQ(shown, c.shown) << c.message;
        EXPECT_EQ(focus, 1) << "the focus is on Ok";
        EXPECT_EQ(box_of_size(50, 9), nullptr) << "the box is gone";
        EXPECT_EQ(display.keys_left(), 0u) << "Escape, F6 and F2 do nothing in the box";
    }
}

TEST_F(MessageBoxTest, TheCentredTextAndTheMessageHaveTheirLimits)
{
    std::string shown;
    display.probe = [&] { shown = text_of_message(); };
    display.script({RET});
    // The centred text would be 2 + 400 + 1 + 2 + 400 = 805 characters long. Cut to 511 it keeps
    // the whole first line and 106 letters of the second.
    const std::string first(400, 'a'), rest(400, 'b');
    show_message("%s\n%s", first.c_str(), rest.c_str());
    EXPECT_EQ(shown.size(), 511u) << "the centred text is cut to fit";
    EXPECT_EQ(shown, ("\\c" + first + "\n\\c" + rest).substr(0, 511));

    display.script({RET});
    show_message("%s", std::string(5000, 'c').c_str());
    EXPECT_EQ(shown, ("\\c" + std::string(5000, 'c')).substr(0, 511));
}

TEST_F(MessageBoxTest, AnErrorShowsItsDetailsUnderTheFirstLine)
{
    std::string shown;
    display.probe = [&] { shown = text_of_message(); };
    display.script({RET});
    // The arguments are filled in before the text is split at the newline, and "Details: " goes
    // before the second part. Without a second part a fixed sentence takes its place.
    EXPECT_EQ(show_error("Cannot write %s\nthe disk is full", "/tmp/x"), 0);
    EXPECT_EQ(shown, "\\cCannot write /tmp/x\n\\cDetails: the disk is full");
    display.script({RET});
    show_error("Cannot write");
    EXPECT_EQ(shown, "\\cCannot write\n\\cDetails: No additional details available");
}

TEST_F(MessageBoxTest, TheStatusBoxStaysUpAndGivesTheFocusBack)
{
    // The page is 60 wide like the status box but 10 high, so the search for 60 by 5 cannot find
    // the page instead.
    kTLW page(nullptr, KPoint(60, 10));
    KPoint* ul = page.get_interior()->get_ul();
    button ok(&page, " Ok ", 400, Align("l+1t+1", {ul, ul}));
    page.show();
    k_focus(k_focus_ring(), &ok, nullptr);

    // No keys are queued, because with the display this call returns at once and leaves the box
    // up.
    EXPECT_EQ(show_busy_message("Copying files"), 0);
    kTLW* box = box_of_size(60, 5);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(label_text(find_widget(box, 100)), "Copying files");
    EXPECT_EQ(show_busy_message("Copying more files"), 0);
    EXPECT_EQ(box_of_size(60, 5), box) << "the same box";
    EXPECT_EQ(label_text(find_widget(box, 100)), "Copying more files");
    EXPECT_EQ(k_state.focus_widget, &ok) << "the box takes no focus";

    // The focus is taken away while the box is up. Otherwise the last check would also pass if
    // closing the box did nothing about the focus.
    k_focus(k_focus_ring(), nullptr, nullptr);
    EXPECT_EQ(show_busy_message(nullptr), 0);
    EXPECT_EQ(box_of_size(60, 5), nullptr);
    EXPECT_EQ(k_state.focus_widget, &ok) << "the widget that had the focus when the box came up";
}

// Right moves from Ok to the Cancel button, and Return answers for the button that has the focus.
// Escape and F6 change nothing, so the third case still ends with 1.
TEST_F(MessageBoxTest, TheSelectionBoxAnswersZeroForOkAndOneForCancel)
{
    const struct {
        std::vector<int32_t> keys;
        int answer;
    } cases[] = {
        {{RET}, 0},
        {{RIGHT, RET}, 1},
        {{ESC, F6, RIGHT, RET}, 1},
    };
    for (const auto& c : cases) {
        std::string text, ok, cancel, title;
        display.probe = [&] {
            kTLW* box = box_of_size(50, 13);
            // A failed assertion leaves only this probe, not the test. The strings then stay empty
            // and the checks below fail as well.
            ASSERT_NE(box, nullptr);
            text = label_text(find_widget(box, 0));
            ok = static_cast<button*>(find_widget(box, 1001))->get_label();
            cancel = static_cast<button*>(find_widget(box, 1002))->get_label();
            title = box->state().title;
        };
        for (int32_t k : c.keys)
            display.script({k});
        // The null label falls back to "Ok", while the given one replaces the text of the Cancel
        // button.
        EXPECT_EQ(ask_ok_cancel("Delete the record?", nullptr, "Keep"), c.answer);
        EXPECT_EQ(text, "Delete the record?");
        EXPECT_EQ(ok, "Ok");
        EXPECT_EQ(cancel, "Keep");
        EXPECT_EQ(title, "Selection Box");
        EXPECT_EQ(display.focus_ids.front(), 1001) << "the focus starts on OK";
        // The list grows over the cases, so without this front() would keep giving the first
        // case's focus.
        display.focus_ids.clear();
    }
}

// --- without the display ---

class PlainLinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh state drops whatever earlier tests in the same process set up in the toolkit, so
        // that the boxes write plain lines.
        k_state = toolkit_state();
        dir = vorntest::make_temp_dir();
    }
    // Runs the box with that input on standard input: what it wrote.
    template <class Box>
    std::string with_input(const std::string& input, Box box)
    {
        vorntest::write_file(dir + "/input", input);
        // Reopening gives the stream new content and forgets the end of file and any unread
        // characters of the input before. The stream stays on the file after the box returns, so a
        // test can read on and see how much was taken.
        EXPECT_NE(freopen((dir + "/input").c_str(), "r", stdin), nullptr);
        testing::internal::CaptureStdout();
        box();
        return testing::internal::GetCapturedStdout();
    }
    std::string dir;
};

TEST_F(PlainLinesTest, AMessageIsItsFirstLineAndWaitsForALine)
{
    int result = -1;
    // The box takes the empty first line as Enter, and the next character is then the n of "next".
    // Only the first line of the message is written.
    std::string out = with_input("\nnext\n", [&] { result = show_message("Saved %d records\nto the store", 3); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "Saved 3 records\nPress ENTER To Continue\n");
    EXPECT_EQ(fgetc(stdin), 'n') << "exactly one line was read";

    out = with_input("", [&] { result = show_error("Failed\ndetails"); });
    EXPECT_EQ(out, "Failed\nPress ENTER To Continue\n") << "the end of the input ends the wait";
    EXPECT_EQ(result, 0);
}

TEST_F(PlainLinesTest, ABusyTextIsALineAndWaitsForEnterAndNullWritesNothing)
{
    std::string out = with_input("\n", [] { show_busy_message("Working"); });
    EXPECT_EQ(out, "Working\n");
    out = with_input("\n", [] { show_busy_message(nullptr); });
    EXPECT_EQ(out, "");
    // The newline is still there to be read, so the call with null did not wait for Enter.
    EXPECT_EQ(fgetc(stdin), '\n') << "null read nothing";
}

TEST_F(PlainLinesTest, OkCancelAsksUntilALineStartsWithYOrN)
{
    const std::string prompt = "Go on?\nPress [Y ENTER] For Ok, [N ENTER] For Cancel\n";
    // An answer of 0 stands for Ok and 1 for Cancel, and asked counts how often the question is
    // written. "maybe", an empty line and "n" make three. The end of the input counts as Cancel,
    // so the asking cannot go on forever.
    const struct {
        const char* what;
        std::string input;
        int answer;
        int asked;
    } cases[] = {
        {"lower-case y", "yes\n", 0, 1},
        {"upper-case N", "No\n", 1, 1},
        {"upper-case Y", "Y\n", 0, 1},
        {"lower-case n after two others", "maybe\n\nn\n", 1, 3},
        {"the end of the input", "", 1, 1},
        {"the end after another line", "perhaps\n", 1, 2},
        {"a last line without newline", "y", 0, 1},
        {"the rest of a long line is not an answer", std::string(500, 'q') + "y\nn\n", 1, 2},
        {"the rest of a long line is dropped", std::string(700, 'q') + "yyy\nY\n", 0, 2},
    };
    for (const auto& c : cases) {
        int answer = -1;
        const std::string out = with_input(c.input, [&] { answer = ask_ok_cancel("Go on?", nullptr, nullptr); });
        EXPECT_EQ(answer, c.answer) << c.what;
        std::string expected;
        // The whole prompt, question included, is repeated for each line that is no answer.
        for (int i = 0; i < c.asked; ++i)
            expected += prompt;
        EXPECT_EQ(out, expected) << c.what;
    }
    const std::string out = with_input("n\n", [] { ask_ok_cancel("Replace?", "Replace", "Keep"); });
    EXPECT_EQ(out, "Replace?\nPress [Y ENTER] For Replace, [N ENTER] For Keep\n");
}

}  // namespace
