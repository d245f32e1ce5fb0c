// Crontab text: the entry's line, which lines a change touches, and which
// time fields and ids may stand in a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schedule/crontab_text.h"

namespace {

// LINE_A and NEW_A carry the same two ids with different times, and LINE_B other ids. The edit
// cases rely on this: a line belongs to an entry by its ids, whatever its time fields, so NEW_A
// replaces LINE_A and leaves LINE_B alone.
const char LINE_A[] = "00\t23\t*\t*\t1,2,3,4,5\t/usr/lib/vorn/bin/vorn.action alpha:schent/a alpha:action/a\n";
const char NEW_A[] = "30\t1\t*\t*\t*\t/usr/lib/vorn/bin/vorn.action alpha:schent/a alpha:action/a\n";
const char LINE_B[] = "15\t2\t*\t*\t0\t/usr/lib/vorn/bin/vorn.action alpha:schent/b alpha:action/b\n";

crontab_edit add_a()
{
    crontab_edit e;
    e.has_entry = true;
    e.id = "alpha:schent/a";
    e.action_id = "alpha:action/a";
    e.line = NEW_A;
    return e;
}

// Keeps both ids, as they select the lines to drop, but needs no replacement line.
crontab_edit remove_a()
{
    crontab_edit e = add_a();
    e.remove = true;
    e.line.clear();
    return e;
}

TEST(CrontabText, EntryLineIsFieldsThenTheRunnerWithBothIds)
{
    // The time fields come with their trailing tab, so the runner's path follows directly.
    EXPECT_EQ(action_runner_line("00\t23\t*\t*\t1,2,3,4,5\t", "/usr/lib/vorn/bin", "alpha:schent/a", "alpha:action/a"),
              LINE_A);
    // Ids that are no plain words stay one word each, and a '%' does not
    // end the command.
    EXPECT_EQ(action_runner_line("0\t0\t0\t0\t0\t", "/b", "alpha:schent/Daily backup", "alpha:action/100%"),
              "0\t0\t0\t0\t0\t/b/vorn.action 'alpha:schent/Daily backup' alpha:action/100\\%\n");
    // The apostrophe closes the quoted part, stands escaped by itself and opens a new part, giving
    // 'it' then \' then 's 5\%'.
    EXPECT_EQ(cron_word("it's 5%"), "'it'\\''s 5\\%'");
}

TEST(CrontabText, ChangesTouchOnlyTheEntrysLines)
{
    // Near misses that must survive every edit: a commented-out copy, a runner path with another
    // directory and a tab before the ids, a longer program name, and a line of blanks.
    const std::string foreign = "MAILTO=\"\"\n"
                                "# 00 23 * * * /usr/lib/vorn/bin/vorn.action alpha:schent/a alpha:action/a\n"
                                "5 4 * * * /usr/bin/vorn.action\talpha:schent/a alpha:action/a\n"
                                "@reboot echo vorn.actionless alpha:schent/a alpha:action/a\n"
                                "   \n";
    // The entry's id with a different action id. Both must match for a line to be the entry's, yet
    // it still is a line of the runner, so the edit without an entry removes it.
    const std::string other_action = "1 1 * * * /usr/lib/vorn/bin/vorn.action alpha:schent/a alpha:action/other\n";
    // A replaced line keeps its position: the first copy becomes the new line and later copies are
    // dropped. Only when no copy exists is the line appended, after a newline if the text lacks
    // one. The default crontab_edit names no entry and clears out the runner's lines for all
    // entries.
    struct {
        const char* what;
        std::string before;
        crontab_edit edit;
        std::string after;
    } cases[] = {
        {"add to an empty crontab", "", add_a(), NEW_A},
        {"add beside foreign lines", foreign, add_a(), foreign + NEW_A},
        {"add replaces in place", LINE_B + std::string(LINE_A) + foreign, add_a(), LINE_B + std::string(NEW_A) + foreign},
        {"add drops duplicates", LINE_A + foreign + LINE_A, add_a(), NEW_A + foreign},
        {"another action id is not the entry's", other_action, add_a(), other_action + NEW_A},
        {"remove drops every copy", LINE_A + foreign + LINE_A + LINE_B, remove_a(), foreign + LINE_B},
        {"remove of an entry not there", foreign, remove_a(), foreign},
        {"remove everything of the runner", foreign + LINE_A + other_action + LINE_B, crontab_edit{}, foreign},
        {"a last line without newline gets one", "MAILTO=root", add_a(), "MAILTO=root\n" + std::string(NEW_A)},
        {"garbage stays", "not a cron line at all\n\x01\xff\n", add_a(),
         "not a cron line at all\n\x01\xff\n" + std::string(NEW_A)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edit_crontab(c.before, c.edit), c.after) << c.what;
}

TEST(CrontabText, QuotedIdsMatchTheirOwnLines)
{
    crontab_edit e;
    e.has_entry = true;
    e.id = "alpha:schent/Daily backup";
    e.action_id = "alpha:action/Daily backup";
    e.line = action_runner_line("0\t1\t*\t*\t*\t", "/b", e.id, e.action_id);
    const std::string once = edit_crontab("", e);
    // Applying the same edit twice must change nothing; if the quoted ids were not recognized, a
    // second copy would be appended.
    EXPECT_EQ(edit_crontab(once, e), once);
    // A line naming only the first word of the name is another entry's.
    const std::string plain = "0 1 * * * /b/vorn.action alpha:schent/Daily alpha:action/Daily\n";
    EXPECT_EQ(edit_crontab(plain, e), plain + once);
    // The line is still set here, and remove takes precedence over it.
    e.remove = true;
    EXPECT_EQ(edit_crontab(plain + once, e), plain);
}

TEST(CrontabText, TimeFields)
{
    for (const char* good : {"0", "00", "*", "1,2,3,4,5", "1-5", "*/15", "0-59/5", "1,15-20,*/7"})
        EXPECT_TRUE(valid_cron_field(good)) << good;
    // Month and weekday names are refused along with anything a shell or cron would interpret. The
    // last value is one character over the longest accepted field.
    for (const std::string& bad : std::vector<std::string>{"", "5;rm", "5 rm", "5\trm", "5\nrm", "mon", "$(id)", "`id`", "5%", "#",
                                  "-1 x", std::string(63, '1')})
        EXPECT_FALSE(valid_cron_field(bad)) << bad;
    // 62 characters is the limit. The number is far beyond any minute or hour, so the check covers
    // characters and length but not range.
    EXPECT_TRUE(valid_cron_field(std::string(62, '1')));
    EXPECT_TRUE(valid_cron_bin("/usr/lib/vorn/bin"));
    // The directory goes into the line unquoted, unlike the ids, so blanks and special characters
    // have to be refused.
    for (const char* bad : {"/opt/my vorn/bin", "/opt/50%/bin", "/opt/$(id)", ""})
        EXPECT_FALSE(valid_cron_bin(bad)) << bad;
}

TEST(CrontabText, OldLinesGoToTheConverter)
{
    const std::string old_nightly = "0 23 * * 1-5 /etc/vorn.nightly -b tape0";
    const std::string old_backup = "30 2 * * 0 cd / && /etc/vorn.backup master";
    // Lines that mention an old program without running it, one with a longer program name, and a
    // runner line: all must stay, in order.
    const std::string kept = "# 0 23 * * * /etc/vorn.nightly -b\n"
                             "  # 0 23 * * * /etc/vorn.nightly -b\n"
                             "OLD = /etc/vorn.nightly -b\n"
                             "1 1 * * * /etc/vorn.nightlyx y\n"
                             "2 2 * * * /usr/lib/vorn/bin/vorn.action alpha:schent/a alpha:action/a\n";
    std::vector<std::string> lines, commands;
    // old_backup comes last and without a newline, so an unterminated final line must be taken
    // too.
    const std::string rest = take_old_lines(old_nightly + "\n" + kept + old_backup, [&](const std::string& line,
                                                                                      const std::string& command) {
        lines.push_back(line);
        commands.push_back(command);
    });
    EXPECT_EQ(rest, kept);
    EXPECT_EQ(lines, (std::vector<std::string>{old_nightly, old_backup}));
    // The callback gets the whole line and, apart from it, the command with the time fields and
    // the leading "cd / &&" removed.
    EXPECT_EQ(commands, (std::vector<std::string>{"/etc/vorn.nightly -b tape0", "/etc/vorn.backup master"}));
}

}  // namespace
