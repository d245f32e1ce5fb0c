// The scheduled-job dialog in a real terminal: a stored schedule edited by
// one burst of keys sent at once (all of them handled without a further
// keystroke), saved with its crontab line beside the other lines, and a
// Cancel that leaves the files and the crontab as they were.
#include <gtest/gtest.h>

#include <cctype>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/base.h"
#include "local_records.h"
#include "schjob/scheduledjob.h"
#include "testsupport.h"
#include "tmux_session.h"

namespace {

// The closing newline makes a comparison with the start of the crontab cover the whole line.
const std::string FOREIGN = "17 3 * * * /usr/bin/backup-etc --quiet\n";

// The dialog runs as a program of its own inside tmux, so a test reaches it by keys alone and
// judges it by the screen, the record files and the crontab.
class ScheduleInTmux : public ::testing::Test {
protected:
    // Stores the enabled schedule nightly with a device and a sequence. No time and no days are
    // set, so the 23:00 and the weekdays the tests build on are defaults.
    void SetUp() override
    {
        vorntest::set_up_local_records({"vdomain", "vsequence", "notifier", "defaults", "schj", "schent", "action",
                                        "vjob", "checklist", "asyncn"});
        vorntest::sh("mkdir -p /usr/lib/vorn/config && echo '# defaults' > /usr/lib/vorn/config/colors");
        vorntest::write_file(vorntest::user_record_file("defaults/default"), "ENABLE_OVERFLOW=NO\n");
        vorntest::write_file(vorntest::user_record_file("vdomain/etc"), "PCONFIG_NAME=etc\n");
        vorntest::write_file(vorntest::user_record_file("vsequence/daily"),
                             "PCONFIG_NAME=daily\nVSEQ_VDOMAIN=vdomain/etc\n");
        vorntest::sh("crontab -r 2>/dev/null");
        ASSERT_EQ(vorntest::sh("crontab -", FOREIGN).status, 0);
        scheduledjob* s = scheduledjob::get_scheduledjob("nightly");
        s->set_job_value(vjob::KEY_RESOURCE1, (get_local_host_name() + ":tape!t1").c_str());
        s->set_job_value(vjob::KEY_VSEQUENCE, "vsequence/daily");
        s->set_schent_value(sched_ent::KEY_ENABLED, "YES");
        ASSERT_EQ(s->save(), 0);
        pconfig::free_pconfig(s);
    }
    void TearDown() override { vorntest::sh("crontab -r 2>/dev/null"); }
    static std::string crontab() { return vorntest::sh("crontab -l 2>/dev/null").out; }
    // Files are sorted and each has its name above its text, so two snapshots can be compared as
    // strings and even a new empty file shows up.
    static std::string records()
    {
        return vorntest::sh(std::string("cd ") + vorntest::USER_RECORDS +
                            " && for f in $(find . -type f | sort); do echo \"== $f\"; cat \"$f\"; done")
            .out;
    }
    // The echo marks the driver's end, and the sleep keeps the session open so that the last
    // screen, with the result on it, can still be read.
    static std::string command()
    {
        return std::string("sh -c '") + DIALOG_DRIVER + " schedule_editor nightly; echo \"[end]\"; exec sleep 600'";
    }
    static testing::AssertionResult shows(const uitest::tmux_session& tmux, const std::string& text)
    {
        if (tmux.wait_for(text))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no \"" << text << "\" on\n" << tmux.screen();
    }
    // From Save up to the time field: the Notify / Advanced button, the
    // seven day boxes (no changer, so no media fields), the two Change
    // buttons.
    static std::vector<std::string> up_to_time()
    {
        // One for the Notify / Advanced button, seven for the days and two for the Change buttons
        // make ten; the eleventh lands on the time field.
        return std::vector<std::string>(11, "Up");
    }
};

TEST_F(ScheduleInTmux, ABurstOfKeysEditsTheTimeAndADayAndSaves)
{
    uitest::tmux_session tmux(command());
    // Wait for the dialog before sending, so the keys do not arrive while the program is still
    // starting.
    ASSERT_TRUE(shows(tmux, "Edit Backup Schedule"));
    ASSERT_TRUE(shows(tmux, "23:00"));
    // One send: up to the time field, a new time, down to Sunday's box, an
    // incremental there, down to the buttons and Save.
    std::vector<std::string> burst = up_to_time();
    // Types 04:07. Three Downs then pass the two Change buttons and land on Sunday's box, where i
    // chooses incremental.
    for (const char* k : {"0", "4", ":", "0", "7", "Down", "Down", "Down", "i"})
        burst.push_back(k);
    // Eight Downs lead from Sunday to Save: six more days, the Notify / Advanced button, then
    // Save. The other four must change nothing.
    for (int i = 0; i < 12; ++i)
        burst.push_back("Down");  // the last ones rest on Save
    burst.push_back("Enter");
    tmux.send_keys(burst);
    ASSERT_TRUE(shows(tmux, "[end]"));
    EXPECT_NE(tmux.screen().find("result=400"), std::string::npos) << tmux.screen();
    const std::string tab = crontab();
    EXPECT_EQ(tab.rfind(FOREIGN, 0), 0u) << tab;
    // A crontab line gives minute, hour, day of month, month and weekday, so 04:07 appears as 07
    // and 04. Sunday's 0 joins the default 1 to 5.
    EXPECT_NE(tab.find("07\t04\t*\t*\t0,1,2,3,4,5\t"), std::string::npos) << tab;
    EXPECT_NE(records().find("SCHJ_BTYPES=I,M,M,M,M,M,N"), std::string::npos) << records();
}

TEST_F(ScheduleInTmux, CancelLeavesTheFilesAndTheCrontabAsTheyWere)
{
    const std::string before = records(), tab = crontab();
    uitest::tmux_session tmux(command());
    ASSERT_TRUE(shows(tmux, "Edit Backup Schedule"));
    std::vector<std::string> burst = up_to_time();
    for (const char* k : {"1", "1", ":", "1", "1", "Down", "Down", "Down", "d"})
        burst.push_back(k);
    tmux.send_keys(burst);
    // The new time has to be on the screen first; otherwise a Cancel with nothing edited would
    // pass as well.
    ASSERT_TRUE(shows(tmux, "11:11"));
    for (int i = 0; i < 12; ++i)
        tmux.send_keys({"Down"});
    tmux.send_keys({"Right", "Right", "Enter"});  // from Save to Cancel
    ASSERT_TRUE(shows(tmux, "[end]"));
    EXPECT_NE(tmux.screen().find("result=402"), std::string::npos) << tmux.screen();
    EXPECT_EQ(records(), before);
    EXPECT_EQ(crontab(), tab);
}

TEST_F(ScheduleInTmux, TheClockBesideTheTimeShowsTheTimeOfDayAndGoesOn)
{
    uitest::tmux_session tmux(command());
    ASSERT_TRUE(shows(tmux, "Edit Backup Schedule"));
    // On the time's row, right of the field: "(HH:MM:SS)", then "Enabled:".
    auto shown_clock = [&] {
        std::istringstream lines(tmux.screen());
        for (std::string line; std::getline(lines, line);) {
            const size_t field = line.find("Time:");
            if (field == std::string::npos || line.find("Enabled: [X]", field) == std::string::npos)
                continue;
            // The closing bracket is looked for separately, since the field may be wider than the
            // time. When the time is not found, npos is passed on to at.
            const size_t value = line.find("[23:00", field);
            size_t at = value == std::string::npos ? value : line.find(']', value);
            if (at == std::string::npos)
                continue;
            // The first step leaves the bracket, the further ones skip the blanks.
            while (++at < line.size() && line[at] == ' ') {
            }
            // The clock takes ten characters: with at 40 the line needs 50, the digits and colons
            // are at 41 to 48 and the closing parenthesis at 49.
            if (at + 10 > line.size() || line[at] != '(' || line[at + 9] != ')')
                continue;
            const std::string clock = line.substr(at + 1, 8);
            bool digits = clock[2] == ':' && clock[5] == ':';
            // The cast is needed because isdigit is undefined for negative values, which a plain
            // char can have.
            for (const size_t i : {0, 1, 3, 4, 6, 7})
                digits = digits && std::isdigit(static_cast<unsigned char>(clock[i]));
            if (digits)
                return clock;
        }
        return std::string();
    };
    std::string first;
    // Up to 600 looks with 100 ms between them, so the clock has about a minute to appear.
    for (int i = 0; i < 600 && first.empty(); ++i) {
        first = shown_clock();
        if (first.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(first.empty()) << tmux.screen();
    std::string later = first;
    // This also ends when the clock is not found, as an empty text differs from first; hence the
    // separate check below that later is not empty.
    for (int i = 0; i < 600 && later == first; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        later = shown_clock();
    }
    EXPECT_NE(later, first) << "the clock stands still\n" << tmux.screen();
    EXPECT_FALSE(later.empty()) << tmux.screen();
    tmux.send_keys({"F2"});
    ASSERT_TRUE(shows(tmux, "[end]"));
}

}  // namespace
