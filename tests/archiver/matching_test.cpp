// The name-matching rule, size words, date words and size texts.
#include <gtest/gtest.h>

#include <ctime>

#include "command_line.h"
#include "exclusions.h"
#include "messages.h"

using namespace vorn;

TEST(NameMatching, Covers) {
    // A pattern covers the path itself, what lies below it, and the path with ".Z" added; "/usrx"
    // fails because the rest starts with neither. A "*" also matches "/", "?" takes exactly one
    // character, and a leading "./" makes no difference.
    struct { const char* pattern; const char* name; bool covered; } cases[] = {
        {"/usr", "/usr", true},        {"/usr", "/usr/lib/x", true}, {"/usr", "/usr.Z", true},
        {"/usr", "/usrx", false},      {"*.o", "a.o", true},         {"*.o", "dir/b.o", true},
        {"*.o", "a.c", false},         {"a*b", "axxb", true},        {"a*b", "a/b", true},
        {"./etc", "etc/passwd", true}, {".", "./anything", true},    {"a?c", "abc", true},
        {"a?c", "ac", false},          {"dir/", "dir/x", true},      {"x*", "xylophone", true},
    };
    for (auto c : cases) EXPECT_EQ(covers(c.pattern, c.name), c.covered) << c.pattern << " vs " << c.name;
    bool exact = false;
    covers("/usr", "/usr.Z", &exact);
    EXPECT_TRUE(exact);
    // The flag is still true from the call before, so covers must write false itself when the name
    // only lies below the pattern.
    covers("/usr", "/usr/lib", &exact);
    EXPECT_FALSE(exact);
}

TEST(SizeWords, UnitsAndRefusals) {
    // Endings that are no unit (a kilobyte "K" among them) leave the number
    // as it is; "b" or "B" after a unit counts only in a word of three or
    // more characters.
    struct { const char* word; bool ok; unsigned long long value; } cases[] = {
        {"0", true, 0},           {"1440", true, 1440},        {"1M", true, 1024},
        {"1m", true, 1024},       {"2G", true, 2097152},       {"1T", true, 1073741824ULL},
        {"1Mb", true, 1024},      {"10GB", true, 10485760},    {"12x", true, 12},
        {"1440K", true, 1440},    {"100k", true, 100},         {"5b", true, 5},
        {"2MX", true, 2},         {"", false, 0},              {"M", false, 0},
        {"-5", false, 0},         {"99999999999999999999", false, 0},
    };
    for (auto c : cases) {
        unsigned long long v = 0;
        EXPECT_EQ(parse_size_word(c.word, v), c.ok) << c.word;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.word;
        }
    }
}

TEST(DateWords, ShapesAndInvalidDates) {
    // The words are read as local time, so the zone is fixed to make the numbers below hold on any
    // machine.
    setenv("TZ", "UTC", 1);
    tzset();
    time_t now = 1700000000;   // 2023-11-14 22:13:20 UTC
    // The month comes first, so 10/4 is 4 October. In the digit form the time follows the day and
    // the year comes last; without a year, the one in now is used, here 2023. Two-digit years 98
    // and 05 mean 1998 and 2005. 30 February must be refused, although mktime would turn it into a
    // day in March.
    struct { const char* word; bool ok; time_t when; } cases[] = {
        {"10/4/1998-10:30", true, 907497000}, {"10/4/1998", true, 907459200},
        {"100410301998", true, 907497000},    {"10041030", true, 1696415400},
        {"13/1/1998", false, 0},              {"2/30/1998", false, 0},
        {"123", false, 0},                    {"10/4/98", true, 907459200},
        {"1/1/05", true, 1104537600},
    };
    for (auto c : cases) {
        time_t when = 0;
        EXPECT_EQ(parse_date_word(c.word, now, when), c.ok) << c.word;
        if (c.ok) {
            EXPECT_EQ(when, c.when) << c.word;
        }
    }
    time_t from_file = 0;
    // A word that names an existing path takes its time from that file.
    ASSERT_TRUE(parse_date_word("/", now, from_file));
    EXPECT_GT(from_file, 0);
}

TEST(SizeText, Styles) {
    EXPECT_EQ(size_text(0, 1, 1536, 2), "1.5K (Kilobytes)");
    EXPECT_EQ(size_text(0, 1, 1048576, 0), "1.00Mb");
    EXPECT_EQ(size_text(0, 1, 0, 0), "0 bytes");
    // The first argument counts blocks of 512 bytes: 3 * 512 = 1536, the same 1.5 kilobytes as in
    // the first case.
    EXPECT_EQ(size_text(3, 1, 0, 1), "1.5 Kilobytes");
    // This is 2^60 bytes, beyond the units the function can name, and the text comes back empty.
    EXPECT_EQ(size_text(0, 1, 1125899906842624.0 * 1024, 0), "");
    EXPECT_EQ(plural("File", 1), "File");
    EXPECT_EQ(plural("File", 2), "Files");
    EXPECT_EQ(plural_was("File", 2), "Files were");
}
