// The TapeAlert page with the tape utility's stand-in: the messages as
// shown, the notices, a page shown twice, a user other than root, and a
// resource name that holds shell syntax.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "page_display.h"
#include "pages/ta_question.h"
#include "resource/resource.h"
#include "testsupport.h"
#include "toolkit/tlw.h"
#include "widgets/label.h"
#include "widgets/textwin.h"

namespace {

constexpr int32_t RET = kkey::ret;

class TapeAlertTest : public uitest::page_test {
protected:
    void SetUp() override
    {
        page_test::SetUp();
        vorntest::sh("mkdir -p /etc/vorntest/devices");
        drive = std::make_unique<resource>("localhost:t1");
    }
    void fixture(const std::string& content) { vorntest::write_file("/etc/vorntest/devices/t1", content); }
    // Shows the page, closing its window with Done: the text shown, or "-"
    // when the page showed nothing.
    std::string shown(ta_question& page)
    {
        std::string text = "-";
        // This runs from inside page.show(), while the text window is still up: it copies the
        // label out and only then queues the Return that closes the window. When no shown ktextwin
        // is found, text stays "-".
        display.probe = [&] {
            kwidgetlist* list = k_state.toplevels.get();
            for (int i = 0; i < list->count(); ++i)
                if (auto* w = dynamic_cast<ktextwin*>(list->at(i)); w != nullptr && w->is_shown())
                    text = uitest::label_text(w->text_label());
            display.script({RET});
        };
        // The answer is 400 even for a page that displays nothing, as the skipping cases below
        // rely on.
        EXPECT_EQ(page.show(), 400);
        // The lambda holds a reference to the local text, so it must not outlive this call.
        display.probe = nullptr;
        return text;
    }
    std::unique_ptr<resource> drive;
};

TEST_F(TapeAlertTest, TheMessagesShowOnLinesOfTheirOwnUnderTheResource)
{
    // The file holds a backslash and an n between the two messages, not a line end; the page turns
    // that pair into a blank and a newline.
    fixture("VT_TAPEALERT=1\nVT_TAPEALERT_TEXT=Clean the drive\\nReplace the cleaning tape\n");
    // The constructor already reads the messages, so the fixture has to be written before the page
    // is made.
    ta_question page(nullptr, drive.get(), 1, "Continue");
    EXPECT_STREQ(page.get_text(), "Clean the drive \nReplace the cleaning tape") << "no quotes left";
    EXPECT_EQ(shown(page), "TapeAlert Messages from localhost:t1:\nClean the drive \nReplace the cleaning tape");
    EXPECT_EQ(page.get_text(), nullptr) << "the messages are shown once";
    // A single line in the log: making the page and showing it ran the utility once.
    EXPECT_EQ(vorntest::read_file("/etc/vorntest/devices/t1.log"), "-terse -V localhost:t1\n");
}

// With skip set, a drive that supports TapeAlert but has nothing queued opens no window, while the
// no-support notice still appears. A text of just a newline and "later" counts as a message and is
// shown.
TEST_F(TapeAlertTest, NoticesForNoSupportNoMessagesAndNoResource)
{
    const struct {
        const char* what;
        const char* fixture;
        int skip;
        const char* shown;
    } cases[] = {
        {"no support", "VT_TAPEALERT=0\nVT_TAPEALERT_TEXT=ignored\n", 0,
         "TapeAlert Messages from localhost:t1:\nResource Does Not Support TapeAlert(tm)"},
        {"no support, skipping empty runs", "VT_TAPEALERT=0\n", 1,
         "TapeAlert Messages from localhost:t1:\nResource Does Not Support TapeAlert(tm)"},
        {"no messages", "VT_TAPEALERT=1\n", 0, "TapeAlert Messages from localhost:t1:\nNo TapeAlert(tm) Messages Queued"},
        {"no messages, skipping", "VT_TAPEALERT=1\n", 1, "-"},
        {"an empty text, skipping", "VT_TAPEALERT=1\nVT_TAPEALERT_TEXT=\n", 1, "-"},
        {"a text that starts with a newline", "VT_TAPEALERT=1\nVT_TAPEALERT_TEXT=\\nlater\n", 1,
         "TapeAlert Messages from localhost:t1:\n \nlater"},
    };
    for (const auto& c : cases) {
        fixture(c.fixture);
        ta_question page(nullptr, drive.get(), c.skip, "Continue");
        EXPECT_EQ(shown(page), c.shown) << c.what;
    }
    ta_question none(nullptr, nullptr, 0, "Continue");
    EXPECT_EQ(none.load(nullptr), -1);
    EXPECT_EQ(shown(none), "No Resource Selected for TapeAlert Messages");
}

TEST_F(TapeAlertTest, ASecondShowWithoutANewLoadShowsOnlyTheNotice)
{
    fixture("VT_TAPEALERT=1\nVT_TAPEALERT_TEXT=Clean the drive\n");
    ta_question page(nullptr, drive.get(), 0, "Continue");
    EXPECT_EQ(shown(page), "TapeAlert Messages from localhost:t1:\nClean the drive");
    // The first show used up the messages, and show does not run the utility again by itself.
    EXPECT_EQ(shown(page), "TapeAlert Messages from localhost:t1:\nNo TapeAlert(tm) Messages Queued");
    EXPECT_EQ(page.load(drive.get()), 0) << "read again";
    // Messages not yet shown are kept: load answers 1 for them, against 0 when it has just read
    // them.
    EXPECT_EQ(page.load(drive.get()), 1) << "held already";
    EXPECT_EQ(shown(page), "TapeAlert Messages from localhost:t1:\nClean the drive");
}

TEST_F(TapeAlertTest, AUserOtherThanRootReadsNothing)
{
    fixture("VT_TAPEALERT=1\nVT_TAPEALERT_TEXT=Clean the drive\n");
    // The statement runs in a child process, because giving up all three user ids cannot be undone
    // and would spoil the tests that follow. Status 5 means the switch itself failed, 1 that the
    // page read something or show gave another answer.
    EXPECT_EXIT(
        {
            if (setresuid(65534, 65534, 65534) != 0)
                _exit(5);
            ta_question page(nullptr, drive.get(), 1, "Continue");
            const bool nothing = page.get_text() == nullptr && page.load(drive.get()) == -1;
            _exit(nothing && page.show() == 400 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // The child works on the same file system, so a run of the utility there would have left its
    // line in this log.
    EXPECT_EQ(vorntest::read_file("/etc/vorntest/devices/t1.log"), "") << "no command ran";
}

TEST_F(TapeAlertTest, ANameHoldingShellSyntaxIsOneWordOfTheCommand)
{
    // Only the part after "localhost:" is replaced. The name is set before the page is made, since
    // making it runs the command.
    drive->set_name("t1; touch /tmp/ta_ran");
    ta_question page(nullptr, drive.get(), 0, "Continue");
    // Status 1 from test means the file is absent, so the part after the semicolon was not run as
    // a command.
    EXPECT_EQ(vorntest::sh("test -e /tmp/ta_ran").status, 1) << "nothing else ran";
    // The log's file name is the device name percent-encoded: ";" is %3B, a blank %20 and "/" %2F.
    // The logged arguments hold the name as it was given.
    EXPECT_EQ(vorntest::sh("cat '/etc/vorntest/devices/t1%3B%20touch%20%2Ftmp%2Fta_ran.log'").out,
              "-terse -V localhost:t1; touch /tmp/ta_ran\n");
    EXPECT_EQ(shown(page),
              "TapeAlert Messages from localhost:t1; touch /tmp/ta_ran:\nResource Does Not Support TapeAlert(tm)");
}

TEST_F(TapeAlertTest, TheHeadingHoldsANameOfAnyLength)
{
    const std::string name = "t1" + std::string(1200, 'n');
    drive->set_name(name.c_str());
    ta_question page(nullptr, drive.get(), 0, "Continue");
    const std::string text = shown(page);
    const std::string heading = "TapeAlert Messages from localhost:" + name + ":\n";
    EXPECT_EQ(text.substr(0, heading.size()), heading);
    // The heading takes 34 + 1202 + 2 = 1238 characters and the notice 39, so the whole text is
    // 1277 long; a cut anywhere in either would show.
    EXPECT_EQ(text.size() - heading.size(), strlen("Resource Does Not Support TapeAlert(tm)")) << text.substr(heading.size());
}

}  // namespace
