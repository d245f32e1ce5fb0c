// Reading legacy crontab lines: options, names and the days cron runs them.
#include <gtest/gtest.h>

#include "legacy_schedules.h"

namespace {

// Hands the parser the whole line and, separately, the part from the first "/etc/vorn." on; a line
// without that text makes substr throw. The check is an EXPECT because ASSERT can't be used in a
// function that returns a value, so after a failed parse the caller goes on to compare whatever
// the schedule holds.
legacy_schedule parsed(const std::string& line)
{
    legacy_schedule schedule;
    const size_t at = line.find("/etc/vorn.");
    EXPECT_TRUE(parse_legacy_line(line, line.substr(at), schedule)) << line;
    return schedule;
}

// Each row is a full crontab line followed by what must be read from it, defaults included, so a
// row also shows what its options leave alone.
TEST(LegacyLines, Options)
{
    struct {
        const char* line;
        const char* backup;
        // The letter picks the check: -M gives LEVEL1, -m gives NONE, and an added B, as in -RB or
        // -IB, gives BIT-LEVEL. With no option at all it is BIT-LEVEL too.
        const char* verify;
        char letter;
        // True in the rows where vorn.nightly makes a master backup; false for -i and -I, and for
        // vorn.backup even with -M.
        bool simple;
        const char* include;
        // Taken from -c; simple_job stands in when the option is absent or, as in the "-d /tmp/x-M
        // -c" row, has no word after it.
        const char* name;
        // "cfg." plus the given name, but cfg.cron and not cfg.simple_job when no name was given.
        const char* config_file;
        const char* mail;
        bool index;
    } cases[] = {
        {"30 23 * * 1,2,3,4,5 /etc/vorn.nightly -M -c daily -n root", "MASTER", "LEVEL1", 'M', true, ".", "daily",
         "cfg.daily", "root", false},
        {"0 1 * * * /etc/vorn.nightly", "MASTER", "BIT-LEVEL", 'M', true, ".", "simple_job", "cfg.cron", "", false},
        {"0 1 * * * /etc/vorn.nightly -m", "MASTER", "NONE", 'M', true, ".", "simple_job", "cfg.cron", "", false},
        {"0 1 * * * /etc/vorn.nightly -RB -x", "MASTER", "BIT-LEVEL", 'M', true, ".", "simple_job", "cfg.cron", "", true},
        {"0 1 * * * /etc/vorn.nightly -i -b /home", "DIFFERENTIAL", "NONE", 'D', false, "/home", "simple_job",
         "cfg.cron", "", false},
        {"0 1 * * 6 /etc/vorn.nightly -IB -c weekly -n ops@example.com", "DIFFERENTIAL", "BIT-LEVEL", 'D', false, ".",
         "weekly", "cfg.weekly", "ops@example.com", false},
        {"0 1 * * 6 /etc/vorn.backup -M", "MASTER", "LEVEL1", 'M', false, ".", "simple_job", "cfg.cron", "", false},
        // A value is a word of its own; a '-' inside it starts nothing.
        {"0 1 * * * /etc/vorn.nightly -b /srv/web-i -d /tmp/x-M -c", "MASTER", "BIT-LEVEL", 'M', true, "/srv/web-i",
         "simple_job", "cfg.cron", "", false},
        {"0 1 * * * cd /; /etc/vorn.nightly -m >/dev/null 2>&1", "MASTER", "NONE", 'M', true, ".", "simple_job",
         "cfg.cron", "", false},
        {"0 1 * * * /etc/vorn.nightly -c n\xc3\xa4me", "MASTER", "BIT-LEVEL", 'M', true, ".", "n\xc3\xa4me",
         "cfg.n\xc3\xa4me", "", false},
    };
    for (const auto& c : cases) {
        const legacy_schedule s = parsed(c.line);
        EXPECT_EQ(s.backup, c.backup) << c.line;
        EXPECT_EQ(s.verify, c.verify) << c.line;
        EXPECT_EQ(s.day_letter, c.letter) << c.line;
        EXPECT_EQ(s.simple, c.simple) << c.line;
        EXPECT_EQ(s.include, c.include) << c.line;
        EXPECT_EQ(s.name, c.name) << c.line;
        EXPECT_EQ(s.config_file, c.config_file) << c.line;
        EXPECT_EQ(s.mail_recipients, c.mail) << c.line;
        EXPECT_EQ(s.index, c.index) << c.line;
    }
}

// Five different values, so two swapped fields can't go unnoticed; a tab and spaces both separate
// them.
TEST(LegacyLines, TimeFields)
{
    const legacy_schedule s = parsed("5\t4 15 6 3 /etc/vorn.nightly -M");
    EXPECT_EQ(s.minute, "5");
    EXPECT_EQ(s.hour, "4");
    EXPECT_EQ(s.month_day, "15");
    EXPECT_EQ(s.month, "6");
    EXPECT_EQ(s.weekday, "3");
}

// The name becomes part of file names and of host:group/name references, so slashes, colons and
// control characters are refused.
TEST(LegacyLines, NamesThatAreNoRecordNamesAreRefused)
{
    for (const char* name : {"../x", "a/b", "host:x", "..\x01", "/etc/passwd"}) {
        const std::string line = std::string("0 1 * * * /etc/vorn.nightly -c ") + name;
        legacy_schedule s;
        // A marker that shows a refused line leaves the caller's schedule name as it was.
        s.name = "untouched";
        EXPECT_FALSE(parse_legacy_line(line, line.substr(line.find("/etc")), s)) << name;
        EXPECT_EQ(s.name, "untouched") << name;
    }
    // A line with fewer than five time fields before the command is refused as well.
    legacy_schedule s;
    EXPECT_FALSE(parse_legacy_line("0 1 * /etc/vorn.nightly", "/etc/vorn.nightly", s)) << "four time fields";
}

// Turns cron's weekday notation into seven day letters and into the weekday field of the schedule
// entry.
TEST(LegacyLines, EveryDayCronRunsGetsTheDayLetter)
{
    struct {
        const char* weekday;
        const char* month_day;
        char letter;
        // Sunday first, Saturday last. In 5-7 the 7 wraps round to Sunday, giving M in places one,
        // six and seven; 1-5/2 steps through 1, 3 and 5. Parts that name no day, as in "9,x,-",
        // add nothing.
        const char* types;
        // The weekday text is kept as written, with one exception: * becomes the full list when
        // the day of the month is * too. With a day of the month set it stays *.
        const char* schent_wday;
    } cases[] = {
        {"1,2,3,4,5", "*", 'M', "N,M,M,M,M,M,N", "1,2,3,4,5"},
        {"1-5", "*", 'M', "N,M,M,M,M,M,N", "1-5"},
        {"*", "*", 'D', "D,D,D,D,D,D,D", "0,1,2,3,4,5,6"},
        {"7", "*", 'M', "M,N,N,N,N,N,N", "7"},
        {"5-7", "*", 'M', "M,N,N,N,N,M,M", "5-7"},
        {"0,6", "*", 'D', "D,N,N,N,N,N,D", "0,6"},
        {"*/2", "*", 'M', "M,N,M,N,M,N,M", "*/2"},
        {"1-5/2", "*", 'M', "N,M,N,M,N,M,N", "1-5/2"},
        {"Mon,fri", "*", 'M', "N,M,N,N,N,M,N", "Mon,fri"},
        {"9,x,-", "*", 'M', "N,N,N,N,N,N,N", "9,x,-"},
        // A monthly line: cron runs it on the first whatever the weekday.
        {"*", "1", 'M', "M,M,M,M,M,M,M", "*"},
    };
    for (const auto& c : cases) {
        // Filled in by hand, so these results do not depend on the parser.
        legacy_schedule s;
        s.weekday = c.weekday;
        s.month_day = c.month_day;
        s.day_letter = c.letter;
        EXPECT_EQ(legacy_backup_types(s), c.types) << c.weekday;
        EXPECT_EQ(legacy_weekday_field(s), c.schent_wday) << c.weekday;
    }
}

}  // namespace
