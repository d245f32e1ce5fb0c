// The variable table: modes and flags, names, quoting and boolean words.
#include <gtest/gtest.h>

#include "config/get_vars.h"

TEST(GetVarsTable, ModesAndFlags)
{
    get_vars t;
    // Starting from -1 proves that a failed lookup writes 0 to the flags instead of leaving them
    // untouched.
    int flags = -1;
    EXPECT_EQ(t.get_variable("A", &flags), nullptr);
    EXPECT_EQ(flags, 0) << "a name not in the table";

    ASSERT_EQ(t.set_variable("A", "default", get_vars::MODE_DEFAULT), 0);
    EXPECT_STREQ(t.get_variable("A", &flags), "default");
    // FLAGS_GIVEN is part of what is handed out. Passed back to set_variable, it marks the number
    // as a ready set of flags rather than a mode, which the restore of B below depends on.
    EXPECT_EQ(flags, get_vars::FLAG_DEFAULT + get_vars::FLAGS_GIVEN);
    t.set_variable("A", "explicit", 0);
    EXPECT_STREQ(t.get_variable("A", &flags), "explicit");
    EXPECT_EQ(flags, get_vars::FLAG_EXPLICIT + get_vars::FLAGS_GIVEN);
    t.set_variable("A", "another default", get_vars::MODE_DEFAULT);
    EXPECT_STREQ(t.get_variable("A"), "explicit") << "a default does not replace an explicit value";

    t.set_variable("B", "new", get_vars::MODE_NEW);
    t.get_variable("B", &flags);
    EXPECT_EQ(flags, get_vars::FLAG_EXPLICIT + get_vars::FLAG_NEW + get_vars::FLAGS_GIVEN);
    t.set_variable("B", "restored", flags);
    int again = 0;
    t.get_variable("B", &again);
    EXPECT_EQ(again, flags) << "flags handed out restore exactly these flags";

    // Deleting removes the entry and closes the gap, so B moves from index 1 to index 0. Indexes
    // obtained before a deletion no longer hold.
    t.set_variable("A", nullptr, get_vars::MODE_DELETE);
    EXPECT_EQ(t.get_count(), 1);
    EXPECT_STREQ(t.get_name_at(0), "B");
    t.set_variable("C", "x", get_vars::MODE_DELETE);
    EXPECT_EQ(t.get_count(), 2) << "a deleted name not in the table enters it";
    EXPECT_EQ(t.get_variable("C"), nullptr) << "without value";

    const char *name, *value;
    EXPECT_EQ(t.get_entry(1, &name, &value, &flags), 0);
    EXPECT_STREQ(name, "C");
    EXPECT_EQ(value, nullptr);
    // The table has two entries, so index 2 is the first one past the end: the call returns 1 and
    // sets the name to null.
    EXPECT_EQ(t.get_entry(2, &name, &value, &flags), 1);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(t.set_flags("C", 32), 0);
    EXPECT_EQ(t.set_flags("D", 32), 1);
}

TEST(GetVarsTable, BadNamesAndNewlinesAreRefused)
{
    get_vars t;
    // A name starts with a letter or underscore and goes on with letters, digits or underscores,
    // so nothing that means something to a shell can stand left of the equals sign.
    for (const char* name : {"", "1A", "A-B", "A B", "A=B", "$A", "A;rm"}) {
        EXPECT_EQ(t.set_variable(name, "x"), 1) << name;
    }
    for (const char* name : {"A", "_", "_a1", "VORN_RCMD"}) {
        EXPECT_EQ(t.set_variable(name, "x"), 0) << name;
    }
    EXPECT_EQ(t.set_variable("A", "two\nlines"), 1);
    EXPECT_STREQ(t.get_variable("A"), "x") << "a refused value changes nothing";
    // Only the four accepted names are counted; the seven refused ones left no entry.
    EXPECT_EQ(t.get_count(), 4);
}

// A plain value stays bare. Others are put in double quotes, where dollar, backslash, backtick and
// double quote each get a backslash: a$b becomes "a\$b". An apostrophe needs the quotes but no
// backslash. A null value gives a pair of quotes, while an empty string gives nothing at all.
TEST(GetVarsTable, QuoteValue)
{
    const struct {
        const char* value;
        const char* quoted;
    } cases[] = {
        {nullptr, "\"\""},
        {"", ""},
        {"plain", "plain"},
        {"/usr/lib/vorn", "/usr/lib/vorn"},
        {"x y", "\"x y\""},
        {"a$b", "\"a\\$b\""},
        {"a\\b", "\"a\\\\b\""},
        {"`cmd`", "\"\\`cmd\\`\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"it's", "\"it's\""},
        {"a;b", "\"a;b\""},
        {"*", "\"*\""},
        {"rcmd %s", "\"rcmd %s\""},
        {"a&b", "\"a&b\""},
        {"x>/tmp/f", "\"x>/tmp/f\""},
        {"~root", "\"~root\""},
        {"#not-a-comment", "\"#not-a-comment\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_vars::quote_value(c.value), c.quoted) << (c.value ? c.value : "(no value)");
}

// The whole word must match, ignoring case. Nothing is trimmed or read as a number, so " yes",
// "01" and "2" are false, as is a null pointer.
TEST(GetVarsTable, BooleanWords)
{
    for (const char* word : {"yes", "On", "1", "TRUE", "enable", "y"})
        EXPECT_EQ(get_vars::is_true(word), 1) << word;
    for (const char* word : {"2", "enabled", "", "no", "OFF", "0", " yes", "01"})
        EXPECT_EQ(get_vars::is_true(word), 0) << word;
    EXPECT_EQ(get_vars::is_true(nullptr), 0);
}

// These setters return 1 for success and 0 for refusal, the reverse of set_variable. A refused
// call keeps the former value, as the last two checks show.
TEST(GetVarsTable, MachineAndFile)
{
    get_vars t;
    EXPECT_EQ(t.set_machine(""), 0);
    EXPECT_EQ(t.set_machine("beta"), 1);
    EXPECT_EQ(t.set_file("/etc/x"), 1);
    EXPECT_EQ(t.set_file(std::string(1000, 'x')), 0) << "over the limit";
    EXPECT_EQ(t.get_file(), "/etc/x");
    EXPECT_EQ(t.get_machine(), "beta");
}
