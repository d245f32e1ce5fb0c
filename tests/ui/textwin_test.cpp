// The text window and the help window on the recording display: the help
// file and its fall-backs, F1 on a field, scrolling, closing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testsupport.h"
#include "toolkit/tlw.h"
#include "toolkit_probes.h"
#include "widgets/button.h"
#include "widgets/help.h"
#include "widgets/label.h"
#include "widgets/textbox.h"

namespace {

// Drives the help and text windows from outside: each test prepares text or a file, opens a window
// through its public calls and compares the result with what the display logged. A help text is
// found by its pair of topic and sub-topic, put on the window's label by show_topic and read back
// through shown(). Keys go in through k_deliver_key and act on the widget that has the focus in
// the global k_state, so a test sets the focus before it sends them. The show calls answer 0 when
// a text came up and 1 when nothing was shown.
class TextWindowTest : public uitest::toolkit_test {
protected:
    void SetUp() override
    {
        // An override replaces the base version, so it has to be called by hand; without it the
        // base fixture's preparation would be skipped.
        toolkit_test::SetUp();
        dir = vorntest::make_temp_dir();
    }
    // A help file of that content.
    std::string help_file(const std::string& content)
    {
        // One fixed name: a second call in the same test aims at the same path, so a help window
        // must have read the first content by then.
        const std::string path = dir + "/question.hlp";
        vorntest::write_file(path, content);
        return path;
    }
    // The text the window's label was given last.
    std::string shown(ktextwin& w)
    {
        // The log is kept per peer name, so the label's peer must be a recording one. "(no peer)"
        // keeps a failed cast apart from "", which means that no text was logged.
        auto* peer = dynamic_cast<uitest::recording_label_peer*>(w.text_label()->get_peer());
        return peer != nullptr ? display.last(peer->name(), "text ") : "(no peer)";
    }
    int key(int32_t k) { return k_deliver_key(k); }
    std::string dir;
};

// The topic lines .4 50 and .3 0 follow each other with no text between them, so they form one run
// and share the text after it.
const char* const EXAMPLE = ".4 0\nfirst text\n.4 50\n.3 0\nsecond text\n";

TEST_F(TextWindowTest, HelpFileTextsBelongToEveryPairOfTheRunBeforeThem)
{
    khelp help(help_file(EXAMPLE).c_str());
    EXPECT_STREQ(help.text_of(4, 0), "first text\n");
    EXPECT_STREQ(help.text_of(4, 50), "second text\n");
    EXPECT_STREQ(help.text_of(3, 0), "second text\n");
    // The counts are the highest number named plus one, not the number of pairs: topic 4 gives 5
    // and sub-topic 50 gives 51.
    EXPECT_EQ(help.topic_count(), 5);
    EXPECT_EQ(help.subtopic_count(), 51);
}

TEST_F(TextWindowTest, HelpFallsBackToSubTopicZeroAndShowsNothingForUnnamedPairs)
{
    // The pairs span topics 0 to 4 and sub-topics 0 to 7. A number outside its range is looked up
    // as 0, so (4, 1000) becomes (4, 0) and finds the page text, while (99, 7) becomes (0, 7),
    // which has none. A pair inside the ranges gets no such second chance.
    khelp help(help_file(".4 0\npage text\nsecond line\n.4 7\nfield seven\n.2 0\n").c_str());
    const struct {
        int topic, subtopic;
        const char* text;  // null: nothing shown
    } cases[] = {
        {4, 7, "field seven\n"},
        {4, 1000, "page text\nsecond line\n"},  // a sub-topic beyond the table
        {4, -1, "page text\nsecond line\n"},
        {99, 7, nullptr},   // topic 0, sub-topic 7: never named
        {4, 3, nullptr},    // inside the table, never named
        {2, 0, nullptr},    // named at the very end: an empty text
        {-5, 0, nullptr},
    };
    for (const auto& c : cases) {
        if (c.text == nullptr) {
            EXPECT_EQ(help.text_of(c.topic, c.subtopic), nullptr) << c.topic << "," << c.subtopic;
            EXPECT_EQ(help.show_topic(c.topic, c.subtopic), 1);
            EXPECT_FALSE(help.is_shown());
        } else {
            EXPECT_STREQ(help.text_of(c.topic, c.subtopic), c.text) << c.topic << "," << c.subtopic;
            EXPECT_EQ(help.show_topic(c.topic, c.subtopic), 0);
            EXPECT_TRUE(help.is_shown());
            EXPECT_EQ(shown(help), c.text);
            // Closed again so that a later case expecting no window does not see this one still
            // open.
            help.close();
        }
    }
}

TEST_F(TextWindowTest, DamagedHelpFilesStopNothing)
{
    const struct {
        const char* what;
        // A std::string rather than a plain pointer, because one case carries a NUL inside its
        // content; that case also passes its length, or the string would end at the NUL.
        std::string content;
        // A refused topic line must not widen the table. With .4 65536 refused, only .4 0 counts
        // and the sub-topics stay at 1; the accepted .3 65535 makes them 65536.
        int topics, subtopics;  // of the pairs read
        const char* text_of_4_0;
    } cases[] = {
        {"no numbers", ".x y\nlost\n.4 0\nkept\n", 5, 1, "kept\n"},
        {"one number", ".4\nlost\n.4 0\nkept\n", 5, 1, "kept\n"},
        {"negative topic", ".-1 0\nlost\n.4 0\nkept\n", 5, 1, "kept\n"},
        {"negative sub-topic", ".4 -2\nlost\n.4 0\nkept\n", 5, 1, "kept\n"},
        {"huge", ".99999999999999999999 0\nlost\n.4 0\nkept\n", 5, 1, "kept\n"},
        {"past the limit", ".4 65536\nlost\n.4 0\nkept\n", 5, 1, "kept\n"},
        {"at the limit", ".4 0\nkept\n.3 65535\nfar\n", 5, 65536, "kept\n"},
        {"a bad line in a run", ".4 0\n.bad\nboth\n", 5, 1, "both\n"},
        {"a NUL line ends the file", ".4 0\nkept\n" + std::string("\0rest\n.4 0\nlost\n", 17), 5, 1, "kept\n"},
        {"signed numbers", ".+4 +0\nplus\n", 5, 1, "plus\n"},
        {"text before any topic", "nobody's\n.4 0\nkept\n", 5, 1, "kept\n"},
        {"empty", "", 1, 1, nullptr},
    };
    // In the cases with a bad topic line, the text after it is dropped until the next good one, so
    // "lost" must not turn up under (4, 0). In the run case the bad line is skipped and the good
    // pair before it still gets the text.
    for (const auto& c : cases) {
        khelp help(help_file(c.content).c_str());
        EXPECT_EQ(help.topic_count(), c.topics) << c.what;
        EXPECT_EQ(help.subtopic_count(), c.subtopics) << c.what;
        const char* text = help.text_of(4, 0);
        if (c.text_of_4_0 == nullptr)
            EXPECT_EQ(text, nullptr) << c.what;
        else
            EXPECT_STREQ(text, c.text_of_4_0) << c.what;
    }
    // Constructing on a missing file must leave a usable object; the failure shows up as the 1
    // from load and from show_topic.
    khelp missing((dir + "/none.hlp").c_str());
    EXPECT_EQ(missing.load((dir + "/none.hlp").c_str()), 1);
    EXPECT_EQ(missing.show_topic(4, 0), 1) << "a missing file shows nothing";
}

TEST_F(TextWindowTest, ALongLineIsReadAsPiecesAndAPieceMayBeATopicLine)
{
    // The first piece holds 1999 characters, so the second begins exactly at ".4 9" and is taken
    // as a topic line. The text of (4, 0) therefore ends without a newline, and "after" belongs to
    // (4, 9).
    std::string long_line = std::string(1999, 'a') + ".4 9\n";
    khelp help(help_file(".4 0\n" + long_line + "after\n").c_str());
    EXPECT_EQ(std::string(help.text_of(4, 0)), std::string(1999, 'a'));
    EXPECT_STREQ(help.text_of(4, 9), "after\n");
}

TEST_F(TextWindowTest, F1OnAFieldShowsItsTextOnceAndAnUnnamedPairLeavesThePage)
{
    // The largest sub-topic is 50, so the table ends there. The field's number 50 is what F1 asks
    // for as sub-topic, and 60 for the other field lies outside and falls back to the page text.
    khelp help(help_file(".4 0\nthe page\n.4 50\nthe field\n").c_str());
    kTLW page(nullptr, KPoint(80, 10));
    page.set_help_window(&help);
    page.set_help_topic(4);
    KPoint* ul = page.get_interior()->get_ul();
    textbox field(&page, 20, 50, Align("l+1t+1", {ul, ul}));
    textbox other(&page, 20, 60, Align("l+1t+3", {ul, ul}));
    button unnamed(&page, " Ok ", 400, Align("l+1t+5", {ul, ul}));
    page.set_help_topic(4);
    page.show();

    k_focus(k_focus_ring(), &field, nullptr);
    key(kkey::f(1));
    ASSERT_TRUE(help.is_shown());
    EXPECT_EQ(shown(help), "the field\n");
    EXPECT_EQ(k_state.focus_widget, help.done_button());
    // Emptying the log makes the next check meaningful: shown() can only return "" if the second
    // F1 gave the label no new text.
    display.clear_log();
    key(kkey::f(1));
    EXPECT_EQ(shown(help), "") << "a second F1 shows nothing more";
    key(kkey::ret);
    EXPECT_FALSE(help.is_shown());
    EXPECT_EQ(k_state.focus_widget, &field) << "closing gives the focus back";

    k_focus(k_focus_ring(), &other, nullptr);
    key(kkey::f(1));
    EXPECT_EQ(shown(help), "the page\n") << "sub-topic 60 is beyond the table";
    // The window is closed before the next file is loaded, so the later check for a hidden window
    // starts from a hidden one.
    key(kkey::escape);

    // Sub-topic 500 stretches the table past 400. With the earlier file 400 would lie outside it
    // and show the page text; now it is inside without a text, so F1 opens nothing and the focus
    // stays put.
    help.load(help_file(".4 0\nthe page\n.4 500\nfar\n").c_str());
    k_focus(k_focus_ring(), &unnamed, nullptr);
    key(kkey::f(1));
    EXPECT_FALSE(help.is_shown()) << "(4, 400) is inside the table and has no text";
    EXPECT_EQ(k_state.focus_widget, &unnamed);
}

TEST_F(TextWindowTest, TheWindowIsCentredAndScrollsOneLineAtATime)
{
    ktextwin window;
    uitest::name_peer(&window, "window");
    EXPECT_EQ(window.get_region()->width(), 70);
    EXPECT_EQ(window.get_region()->height(), 15);
    // A margin of 5 on each side of 70 columns and of 15 lines is what centring gives on a screen
    // of 80 by 25.
    EXPECT_EQ(uitest::window_peer_of(&window)->screen_x(), 5);
    EXPECT_EQ(uitest::window_peer_of(&window)->screen_y(), 5);

    // Thirty lines are more than the 15 the whole window is high, so there is room to scroll down.
    std::string thirty;
    for (int i = 1; i <= 30; ++i)
        thirty += "line " + std::to_string(i) + "\n";
    int done = 0;
    // The flag stays 0 while the window is open, even when a second text replaces the first, and
    // becomes 1 on closing.
    window.set_done_flag(&done);
    EXPECT_EQ(window.show_text(thirty.c_str()), 0);
    EXPECT_TRUE(window.is_modal());
    EXPECT_EQ(k_state.focus_widget, window.done_button());
    for (int expected : {1, 2, 3}) {
        key(kkey::down);
        EXPECT_EQ(window.text_panel()->get_origin().y(), expected);
    }
    key(kkey::up);
    EXPECT_EQ(window.text_panel()->get_origin().y(), 2);
    key(kkey::tab);
    EXPECT_EQ(k_state.focus_widget, window.done_button()) << "Tab does nothing";
    window.show_text("another\n");
    EXPECT_EQ(window.text_panel()->get_origin().y(), 0) << "a new text starts at its first line";

    EXPECT_EQ(done, 0);
    key(kkey::escape);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(window.is_shown());
    EXPECT_FALSE(window.is_modal());
    EXPECT_EQ(window.show_text(nullptr), 1);
    EXPECT_FALSE(window.is_shown());
}

TEST_F(TextWindowTest, FileFormShowsTheFileAndRefusesAnEmptyOne)
{
    ktextwin window;
    vorntest::write_file(dir + "/notes", "from a file\n");
    vorntest::write_file(dir + "/empty", "");
    // The refused files come first, while the window has not been shown yet, so the hidden check
    // below proves that neither opened it.
    EXPECT_EQ(window.show_file((dir + "/empty").c_str()), 1);
    EXPECT_EQ(window.show_file((dir + "/none").c_str()), 1);
    EXPECT_FALSE(window.is_shown());
    EXPECT_EQ(window.show_file((dir + "/notes").c_str()), 0);
    EXPECT_EQ(shown(window), "from a file\n");
    window.close();
}

TEST_F(TextWindowTest, InitialisingTheToolkitHelpTwiceEndsTheProgram)
{
    const std::string path = help_file(EXAMPLE);
    // The first call has to succeed in the test process itself. The second runs in the child
    // process of the death test, so its exit with status 2 does not end the test run.
    k_init_help(path.c_str());
    ASSERT_NE(k_state.help_window, nullptr);
    ASSERT_NE(k_state.hint_window, nullptr);
    EXPECT_EXIT(k_init_help(path.c_str()), testing::ExitedWithCode(2), "^Help already initialized!\n$");
}

TEST_F(TextWindowTest, F3ShowsTheKeyHintInTheToolkitHintWindow)
{
    // A second initialisation ends the program, so when the tests share a process the help state
    // of an earlier test must be gone by now.
    k_init_help(help_file(EXAMPLE).c_str());
    kTLW page(nullptr, KPoint(60, 10));
    KPoint* ul = page.get_interior()->get_ul();
    button ok(&page, " Ok ", 400, Align("l+1t+1", {ul, ul}));
    page.show();
    k_focus(k_focus_ring(), &ok, nullptr);
    key(kkey::f(3));
    auto* hints = dynamic_cast<ktextwin*>(k_state.hint_window);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->is_shown());
    EXPECT_EQ(shown(*hints), "Press ENTER To Select, Use Arrows / TAB To Move");
}

}  // namespace
