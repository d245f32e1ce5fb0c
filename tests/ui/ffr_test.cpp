// The fast-positioning test pages with the test program's stand-in: the
// phases, the gauge, the threshold, Cancel and errors, and a program that
// cannot start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "page_display.h"
#include "pages/ffr_question.h"
#include "testsupport.h"
#include "toolkit/tlw.h"
#include "widgets/checkbox.h"
#include "widgets/textbox.h"

namespace {

using uitest::find_widget;
using uitest::find_window;

constexpr int32_t RET = kkey::ret;
const int32_t F6 = kkey::f(6);
const std::string DEVICE = "/dev/nst0";
// The slashes of the device path are written as %2F, so that /dev/nst0 as a whole becomes one file
// name in the directory.
const std::string FIXTURE = "/etc/vorntest/devices/%2Fdev%2Fnst0";

class FfrTest : public uitest::page_test {
protected:
    void SetUp() override
    {
        page_test::SetUp();
        vorntest::sh("mkdir -p /etc/vorntest/devices");
    }
    void fixture(const std::string& lines, const std::string& more = "")
    {
        vorntest::write_file(FIXTURE, "CHECKFFR_LINES=" + lines + "\n" + more);
    }
    // Run Test on the warning, then Next on the fields page (its fields as
    // given unless edit says otherwise), then the keys of the test.
    void start_keys(std::initializer_list<int32_t> test_keys = {}, std::function<void()> edit = nullptr)
    {
        display.script({RET, RET});
        display.script(test_keys);
        // edit is copied because the probe outlives this call. fields_key_left is read through
        // this when the probe runs, so it can be set after the lambda is stored.
        display.probe = [this, edit] {
            kTLW* fields = find_window("ffr_fields_question.1");
            // The count is right while the fields page still waits for its Return. Once that key
            // is taken the count differs, and the focus is left alone for the test itself.
            if (fields != nullptr && display.keys_left() == fields_key_left) {
                if (edit)
                    edit();
                k_focus(k_focus_ring(), find_widget(fields, 400), nullptr);
            }
        };
        // With start_keys({RET}) three keys are queued, so the value is 2: the warning's Return is
        // gone, the one for Next and the test's own remain.
        fields_key_left = display.keys_left() - 1;
    }
    // The markers drawn into the gauge, as "<column> <text>".
    std::vector<std::string> markers()
    {
        std::vector<std::string> out;
        for (const std::string& line : display.log()) {
            const size_t at = line.find(" draw_text ");
            if (at == std::string::npos)
                continue;
            // "9 3 [10]" gives x_end 1 and y_end 3, and so the marker "9 [10]"; the row is
            // dropped. Just the first two spaces are searched for, so a text may hold spaces
            // itself, as the exiting message does.
            const std::string rest = line.substr(at + 11);  // "<x> <y> <text>"
            const size_t x_end = rest.find(' ');
            const size_t y_end = rest.find(' ', x_end + 1);
            out.push_back(rest.substr(0, x_end) + " " + rest.substr(y_end + 1));
        }
        return out;
    }
    std::string log_of_device() { return vorntest::read_file(FIXTURE + ".log"); }
    size_t fields_key_left = 0;
};

TEST_F(FfrTest, AWholeTestSetsTheThreePhasesAndKeepsTheThreshold)
{
    // The first two phases count down, so 90 and 50 are drawn as [10] and [50], then 100 and 0 as
    // [0] and [100]. The third counts up and draws 10 and 100 as they are. The number after the
    // fourth A is the threshold.
    fixture("A,90,50,A,100,0,A,10,100,A,4096");
    ffr_question page(DEVICE.c_str(), 64);
    std::vector<int> boxes_during;
    start_keys();
    EXPECT_EQ(page.show(), 400);
    EXPECT_EQ(page.get_threshold(), 4096);
    EXPECT_EQ(log_of_device(), "-t -y -b 64 -k 32768 -f /dev/nst0\n");
    // The gauge runs from x1 + 1 (0) to x2 - 6 (100) of the region 1 .. 78.
    EXPECT_EQ(markers(), (std::vector<std::string>{"9 [10]", "37 [50]", "2 [0]", "72 [100]", "9 [10]", "72 [100]"}));
    kTLW* status = nullptr;
    kwidgetlist* list = k_state.toplevels.get();
    for (int i = 0; i < list->count(); ++i)
        if (std::string(static_cast<kTLW*>(list->at(i))->get_name()) == "ffr_question.1")
            status = static_cast<kTLW*>(list->at(i));
    ASSERT_NE(status, nullptr);
    for (int id : {120, 121, 122})
        EXPECT_EQ(static_cast<checkbox*>(find_widget(status, id))->get_state(), 1) << id;
    EXPECT_FALSE(status->is_shown());
    EXPECT_EQ(display.count("display drop_keys"), 1) << "keys typed during the test are dropped";
}

TEST_F(FfrTest, TheGaugeIsClampedAndPhaseOneCountsDown)
{
    // 75 becomes [25] at column 2 + 70 * 25 / 100 = 19. -20 would be 120 and is held at 100; in
    // the second phase 150 would be -50 and is held at 0.
    fixture("A,75,-20,A,150");
    ffr_question page(DEVICE.c_str(), 32);
    start_keys();
    EXPECT_EQ(page.show(), 400);
    EXPECT_EQ(markers(), (std::vector<std::string>{"19 [25]", "72 [100]", "2 [0]"}));
    EXPECT_EQ(page.get_threshold(), -1) << "an output without a fourth phase leaves the threshold";
}

TEST_F(FfrTest, LinesBeforeTheFirstPhaseAndAfterTheFourthAreIgnored)
{
    // The 7 comes before any phase and draws nothing, 50 belongs to the first phase, and 300
    // follows the fourth A. The fifth A and 999 must not replace that threshold.
    fixture("7,A,50,A,A,A,300,A,999");
    ffr_question page(DEVICE.c_str(), 32);
    start_keys();
    page.show();
    EXPECT_EQ(page.get_threshold(), 300);
    EXPECT_EQ(markers(), std::vector<std::string>{"37 [50]"});
}

TEST_F(FfrTest, SkippingOrCancellingAQuestionPageRunsNothing)
{
    fixture("A,A,A,A,100");
    ffr_question page(DEVICE.c_str(), 32);
    display.script({kkey::right, RET});  // "Skip Test"
    EXPECT_EQ(page.show(), 402);
    EXPECT_EQ(page.get_threshold(), -1);

    display.script({RET, RET});
    display.probe = [&] {
        if (kTLW* fields = find_window("ffr_fields_question.1"))
            k_focus(k_focus_ring(), find_widget(fields, 402), nullptr);
    };
    EXPECT_EQ(page.show(), 402) << "Cancel on the fields page";
    EXPECT_EQ(log_of_device(), "") << "the program never ran";
}

TEST_F(FfrTest, CancelShowsExitingStopsTheProgramAndWaitsForIt)
{
    fixture("A,90", "CHECKFFR_HOLD=1\n");
    ffr_question page(DEVICE.c_str(), 32);
    start_keys({RET});  // Enter on Cancel while the program runs
    EXPECT_EQ(page.show(), 400);
    EXPECT_EQ(page.get_threshold(), -1);
    EXPECT_EQ(markers().back(), "31  EXITING . . . ");
    EXPECT_EQ(log_of_device(), "-t -y -b 32 -k 32768 -f /dev/nst0\nSIGUSR1\n") << "the program was stopped and reaped";
}

TEST_F(FfrTest, AnyOtherEndOfTheRunStopsTheProgramToo)
{
    fixture("A,90", "CHECKFFR_HOLD=1\n");
    ffr_question page(DEVICE.c_str(), 32);
    start_keys({F6});
    EXPECT_EQ(page.show(), 400);
    EXPECT_NE(log_of_device().find("SIGUSR1\n"), std::string::npos);
}

TEST_F(FfrTest, AnErrorIsShownWithOkAndThenTheProgramIsStopped)
{
    fixture("A,50,B,The drive is not ready,A,10", "CHECKFFR_HOLD=1\nCHECKFFR_PAUSE=50\n");
    ffr_question page(DEVICE.c_str(), 32);
    std::string error_text;
    display.polls_take_keys = false;  // Return is for the error's "OK"
    start_keys({RET});
    // The probe from start_keys still has to put the focus on Next of the fields page, so it is
    // kept and called first from the one that replaces it.
    auto edit_probe = display.probe;
    display.probe = [&] {
        edit_probe();
        if (kTLW* info = find_window("infoquestion.1"))
            error_text = uitest::label_text(find_widget(info, 1000));
    };
    EXPECT_EQ(page.show(), 400);
    EXPECT_EQ(error_text, "The drive is not ready");
    EXPECT_NE(log_of_device().find("SIGUSR1\n"), std::string::npos);
    EXPECT_EQ(markers(), (std::vector<std::string>{"37 [50]", "31  EXITING . . . "}));
}

// While armed, a process forked from the test's own that runs the exit
// handlers writes a whole test's output into its standard output: a child
// that ends so after a failed start would feed the page from the parent's
// handlers (the terminal's restore among them in a real program).
pid_t exit_handler_owner = 0;
void exit_handler_of_children()
{
    static const char lines[] = "A\nA\nA\nA\n4096\n";
    // The size less one leaves out the closing NUL. If a child did write this, the page would read
    // four phases and a threshold of 4096 in place of -1.
    if (exit_handler_owner != 0 && getpid() != exit_handler_owner)
        (void)!write(1, lines, sizeof lines - 1);
}

TEST_F(FfrTest, AProgramThatCannotStartEndsTheRunWithTheThresholdUnchanged)
{
    vorntest::sh("rm -f /usr/lib/vorn/bin/vorn.checkffr");
    ffr_question page(DEVICE.c_str(), 32);
    start_keys();
    exit_handler_owner = getpid();
    ASSERT_EQ(atexit(exit_handler_of_children), 0);
    EXPECT_EQ(page.show(), 400);
    // A handler given to atexit cannot be taken back, so zero disarms it for the children of later
    // tests and for the end of this process.
    exit_handler_owner = 0;
    EXPECT_EQ(page.get_threshold(), -1) << "the child ended without the exit handlers";
    EXPECT_TRUE(markers().empty());
}

TEST_F(FfrTest, TheFieldsGiveTheSizesByTheirLeadingDigits)
{
    fixture("A,A,A,A,12");
    ffr_question page(DEVICE.c_str(), 64);
    // "x100" has no leading digit and gives 0, "128k" gives 128 and so replaces the 64 handed to
    // the constructor.
    start_keys({}, [] {
        kTLW* fields = find_window("ffr_fields_question.1");
        static_cast<textbox*>(find_widget(fields, 10))->set_text("x100", 0);
        static_cast<textbox*>(find_widget(fields, 11))->set_text("128k", 0);
    });
    EXPECT_EQ(page.show(), 400);
    EXPECT_EQ(page.get_test_size(), 0) << "a size that does not start with a digit";
    EXPECT_EQ(page.get_block_size(), 128);
    EXPECT_EQ(log_of_device(), "-t -y -b 128 -k 0 -f /dev/nst0\n");
}

}  // namespace
