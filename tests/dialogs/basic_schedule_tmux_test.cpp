// The basic schedule in a real terminal: made by its wizard (weekdays,
// 23:00, master backups) and saved with its entry, three jobs, action and
// crontab line; then opened again, now in the editor's simple view, and
// changed to Monday to Saturday by keys sent in one burst. The records and
// the crontab line are checked after each, the other crontab line left
// alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "base/base.h"
#include "local_records.h"
#include "records/system_sequence.h"
#include "resource/resource.h"
#include "testsupport.h"
#include "tmux_session.h"

namespace {

using uitest::shows;

const std::string FOREIGN = "17 3 * * * /usr/bin/backup-etc --quiet\n";
// In the editor's simple view, from Save: up over the Notify / Advanced
// button to the Saturday box, checked, and back down to Save, which saves.
const std::vector<std::string> SATURDAY_AND_SAVE = {"Up", "Up", "Space", "Down", "Down", "Enter"};

class BasicScheduleInTmux : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorntest::set_up_local_records({"vdomain", "vsequence", "notifier", "defaults", "schj", "schent", "action",
                                        "vjob", "checklist", "asyncn"});
        vorntest::sh("mkdir -p /usr/lib/vorn/config && echo '# defaults' > /usr/lib/vorn/config/colors");
        // The sequence the installer makes before it offers the basic schedule.
        bool made = false;
        ASSERT_EQ(make_system_sequence(get_local_host_name(), made), 0);
        resource* tape = resource::get_resource(get_local_host_name() + ":tape!p1");
        tape->set_rtype(RTYPE_TAPE);
        tape->set_name("p1");
        tape->set_desc("the tape");
        tape->set_dnode("/dev/st0");
        tape->set_nrnode("/dev/nst0");
        ASSERT_EQ(tape->save(), 0);
        vorntest::sh("crontab -r 2>/dev/null");
        ASSERT_EQ(vorntest::sh("crontab -", FOREIGN).status, 0);
    }
    void TearDown() override { vorntest::sh("crontab -r 2>/dev/null"); }

    static std::string command()
    {
        return std::string("sh -c '") + DIALOG_DRIVER + " basic_schedule; echo \"[end]\"; exec sleep 600'";
    }
    static std::string file(const std::string& group_name) { return vorntest::user_record_file(group_name); }
    static std::string value(const std::string& group_name, const std::string& name)
    {
        return vorntest::sh("( . '" + file(group_name) + "' && printf '%s' \"${" + name + "-(unset)}\" )").out;
    }
    static std::string crontab() { return vorntest::sh("crontab -l 2>/dev/null").out; }
    // The crontab's lines of the basic schedule's entry.
    static std::vector<std::string> basic_lines()
    {
        std::vector<std::string> lines;
        std::istringstream tab(crontab());
        for (std::string line; std::getline(tab, line);)
            if (line.find(":schent/simple_job ") != std::string::npos)
                lines.push_back(line);
        return lines;
    }
    // What follows caption on its screen line, up to the window's border,
    // without the blanks around it.
    static std::string line_of(const std::string& screen, const std::string& caption)
    {
        const size_t at = screen.find(caption);
        if (at == std::string::npos)
            return "(no " + caption + ")";
        std::string rest = screen.substr(at + caption.size());
        rest = rest.substr(0, std::min(rest.find('\n'), rest.find("\u2502")));
        rest.erase(0, rest.find_first_not_of(' '));
        rest.erase(rest.find_last_not_of(' ') + 1);
        return rest;
    }
    // The screen's text right of the last vertical line before the
    // window's right border on each line: the right column of a window
    // beside a list, without the list's entries.
    static std::string right_column(const std::string& screen)
    {
        const std::string bar = "\u2502";
        std::istringstream lines(screen);
        std::string column;
        for (std::string line; std::getline(lines, line);) {
            size_t end = line.rfind(bar);
            if (end == std::string::npos)
                continue;
            const size_t start = line.rfind(bar, end == 0 ? 0 : end - 1);
            if (start == std::string::npos || start == end)
                continue;
            column += line.substr(start + bar.size(), end - start - bar.size()) + "\n";
        }
        return column;
    }
    // Through the wizard's first pages, each taken as offered, to the time
    // page showing its preset.
    static void to_the_time_page(const uitest::tmux_session& tmux)
    {
        ASSERT_TRUE(shows(tmux, "This wizard will guide you"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "Now, you must select the resource"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "Select Primary Device"));
        ASSERT_TRUE(shows(tmux, "p1"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "At what time (24 hour clock)"));
        ASSERT_TRUE(shows(tmux, "[23:00"));
    }
    static void expect_end(const uitest::tmux_session& tmux, const std::string& result)
    {
        ASSERT_TRUE(tmux.wait_for("[end]", 120)) << tmux.screen();
        EXPECT_NE(tmux.screen().find(result), std::string::npos) << tmux.screen();
    }
};

TEST_F(BasicScheduleInTmux, TheBasicScheduleIsMadeByItsWizardThenChangedToMondayToSaturdayInOneBurst)
{
    {
        SCOPED_TRACE("made by the wizard");
        uitest::tmux_session tmux(command());
        ASSERT_NO_FATAL_FAILURE(to_the_time_page(tmux));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "Pick which days"));
        tmux.send_keys({"Enter"});
        ASSERT_TRUE(shows(tmux, "Edit Backup Schedule"));
        EXPECT_TRUE(shows(tmux, get_local_host_name() + ":vdomain/system"));
        EXPECT_EQ(line_of(tmux.screen(), "Backup Domain:"), get_local_host_name() + ":vdomain/system");
        tmux.send_keys({"Enter"});
        expect_end(tmux, "result=400");
    }
    EXPECT_EQ(value("schj/simple_job", "PCONFIG_DESC"), "Basic Schedule");
    EXPECT_EQ(value("schj/simple_job", "SCHJ_BTYPES"), "N,M,M,M,M,M,N");
    EXPECT_EQ(value("schj/simple_job", "SCHJ_ADVANCED"), "NO");
    EXPECT_EQ(value("schent/simple_job", "SCHENT_WDAY"), "1,2,3,4,5");
    EXPECT_EQ(value("schent/simple_job", "SCHENT_HOUR"), "23");
    EXPECT_EQ(value("schent/simple_job", "SCHENT_MINUTE"), "00");
    EXPECT_EQ(value("schent/simple_job", "SCHENT_ENABLED"), "YES");
    for (const char* job : {"vjob/simple_job_master", "vjob/simple_job_differ", "vjob/simple_job_increm"}) {
        EXPECT_EQ(value(job, "VJOB_VSEQUENCE"), get_local_host_name() + ":vsequence/onsite_system") << job;
        EXPECT_NE(value(job, "VJOB_RESOURCE1").find("tape!p1"), std::string::npos) << job;
    }
    EXPECT_NE(value("action/simple_job", "ACTION_EXE"), "(unset)");
    std::vector<std::string> lines = basic_lines();
    ASSERT_EQ(lines.size(), 1u) << crontab();
    EXPECT_EQ(lines[0].rfind("00\t23\t*\t*\t1,2,3,4,5\t", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("/vorn.action "), std::string::npos) << lines[0];
    EXPECT_EQ(crontab().rfind(FOREIGN, 0), 0u) << crontab();

    {
        SCOPED_TRACE("edited in the simple view");
        uitest::tmux_session tmux(command());
        ASSERT_TRUE(shows(tmux, "Edit Backup Schedule"));
        ASSERT_TRUE(shows(tmux, "simple_job"));
        // From Save up to the Saturday box, checked, and back to Save.
        tmux.send_keys(SATURDAY_AND_SAVE);
        expect_end(tmux, "result=400");
    }
    EXPECT_EQ(value("schj/simple_job", "SCHJ_BTYPES"), "N,M,M,M,M,M,M");
    EXPECT_EQ(value("schj/simple_job", "SCHJ_ADVANCED"), "NO");
    EXPECT_EQ(value("schent/simple_job", "SCHENT_WDAY"), "1,2,3,4,5,6");
    const std::string sequence = value("vjob/simple_job_master", "VJOB_VSEQUENCE");
    EXPECT_TRUE(sequence == "vsequence/onsite_system" || sequence == get_local_host_name() + ":vsequence/onsite_system")
        << sequence;
    lines = basic_lines();
    ASSERT_EQ(lines.size(), 1u) << crontab();
    EXPECT_EQ(lines[0].rfind("00\t23\t*\t*\t1,2,3,4,5,6\t", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("/vorn.action "), std::string::npos) << lines[0];
    EXPECT_EQ(crontab().rfind(FOREIGN, 0), 0u) << crontab();
}

TEST_F(BasicScheduleInTmux, TheTimeTypedOnTheTimePageIsTheTimeShownAndSaved)
{
    uitest::tmux_session tmux(command());
    ASSERT_NO_FATAL_FAILURE(to_the_time_page(tmux));
    // Typed as the page comes up, with the focus on Next: the typing
    // replaces the time shown.
    tmux.send_text("04:30");
    ASSERT_TRUE(shows(tmux, "[04:30 "));
    tmux.send_keys({"Tab", "Enter"});  // to Next, Next
    ASSERT_TRUE(shows(tmux, "Pick which days"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Edit Backup Schedule"));
    ASSERT_TRUE(shows(tmux, "[04:30 ]"));
    EXPECT_EQ(line_of(tmux.screen(), "Time:").rfind("[04:30 ]", 0), 0u) << tmux.screen();
    tmux.send_keys({"Enter"});
    expect_end(tmux, "result=400");
    EXPECT_EQ(value("schent/simple_job", "SCHENT_HOUR"), "04");
    EXPECT_EQ(value("schent/simple_job", "SCHENT_MINUTE"), "30");
    const std::vector<std::string> lines = basic_lines();
    ASSERT_EQ(lines.size(), 1u) << crontab();
    EXPECT_EQ(lines[0].rfind("30\t04\t*\t*\t1,2,3,4,5\t", 0), 0u) << lines[0];
}

// The device lists in the wizard, the overflow list allowed: each list's
// notice, the schedule's words before the list's own, is on the screen
// whole, and the lines below it (the resource and its description, the
// machine field, the usage) are whole too, none drawn over another.
TEST_F(BasicScheduleInTmux, TheDeviceListsShowTheirNoticesWholeAboveTheirOwnLines)
{
    vorntest::write_file(vorntest::user_record_file("defaults/default"), "ENABLE_OVERFLOW=YES\n");
    const std::string schedule_words = "You are selecting the Destination Resource(s) to use for this Backup / Verify. ";
    const struct {
        const char* title;
        std::string notice;
        const char* current;  // the entry current when the list opens, and its description
    } lists[] = {
        {"Select Primary Device", schedule_words + "This will be the Primary Resource used.", "p1 the tape"},
        {"Select Overflow Device",
         schedule_words + "This will be the Overflow Resource used, when the medium in the Primary Resource is full.",
         "NONE NONE"},
    };
    uitest::tmux_session tmux(command());
    ASSERT_TRUE(shows(tmux, "This wizard will guide you"));
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(shows(tmux, "Now, you must select the resource"));
    tmux.send_keys({"Enter"});
    for (const auto& list : lists) {
        SCOPED_TRACE(list.title);
        ASSERT_TRUE(shows(tmux, list.title));
        const std::string screen = tmux.screen_once("press ENTER.");
        const std::string words = uitest::screen_words(right_column(screen));
        EXPECT_NE(words.find(list.notice + " Resource : " + list.current + " Machine :"), std::string::npos) << screen;
        const std::string current = list.current;
        EXPECT_EQ(line_of(screen, "Resource : "), current.substr(0, current.find(' '))) << screen;
        EXPECT_EQ(line_of(screen, "Machine : ").rfind("[" + get_local_host_name(), 0), 0u) << screen;
        EXPECT_NE(words.find("To select a different resource, use the Up / Down arrow keys while the Next button is "
                             "highlighted. To view resources on a different machine, press the TAB key and type the "
                             "system name in the \"Machine\" field, and press ENTER."),
                  std::string::npos)
            << screen;
        tmux.send_keys({"Enter"});
    }
    ASSERT_TRUE(shows(tmux, "At what time (24 hour clock)"));
}

}  // namespace
