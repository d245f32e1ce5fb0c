/*
 * Checks the string helpers the library builds on: trimming, cutting at a separator, changing
 * case, counting and splitting into lists. Most cases pass a literal and compare the result, with
 * attention to null, empty and separator-only input. The strholder tests go through temporary
 * files, which are written, rewound and then read back line by line. The last test needs a started
 * library, because the unique ids it collects begin with the local host name.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "base/base.h"
#include "base/strutil.h"

TEST(Strutil, TrimCopy)
{
    EXPECT_EQ(trim_copy("\ta b\n"), "a b");
    EXPECT_EQ(trim_copy("   "), "");
    EXPECT_EQ(trim_copy(""), "");
    EXPECT_EQ(trim_copy("\r x \r"), "\r x \r");  // only blanks, tabs, newlines
}

TEST(Strutil, HeadsAndTails)
{
    std::string out = "unchanged";
    EXPECT_EQ(head_before_char(&out, "a:b:c", ':'), std::optional<std::string>("a"));
    EXPECT_EQ(out, "a");
    EXPECT_EQ(tail_after_char(&out, "a:b:c", ':'), std::optional<std::string>("b:c"));
    EXPECT_EQ(out, "b:c");
    out = "unchanged";
    // When the separator is missing there is no value and the output string is left alone. The
    // output pointer may also be null if only the return value is wanted.
    EXPECT_FALSE(head_before_char(&out, "abc", ':').has_value());
    EXPECT_FALSE(tail_after_char(nullptr, "abc", ':').has_value());
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(head_before_text(nullptr, "key::=value", "::="), std::optional<std::string>("key"));
    EXPECT_EQ(tail_after_text(nullptr, "key::=value", "::="), std::optional<std::string>("value"));
    // A separator at the very end yields an empty string, which is a found tail and not the same
    // as no value.
    EXPECT_EQ(tail_after_text(nullptr, "end:", ":"), std::optional<std::string>(""));
}

TEST(Strutil, CaseAndCount)
{
    std::string text = "MiXed 1.d";
    // The function returns a reference to its argument, not a copy, so calls can be chained.
    EXPECT_EQ(&to_lower_in_place(text), &text);
    EXPECT_EQ(text, "mixed 1.d");
    EXPECT_EQ(to_upper_in_place(text), "MIXED 1.D");
    EXPECT_EQ(count_char("a:b::c", ':'), 3);
    EXPECT_EQ(count_char("", ':'), 0);
}

TEST(Strutil, BlankSeparatedWords)
{
    // Null counts as empty text. Words are cut at blanks, tabs and newlines only; quotes and shell
    // characters have no special meaning.
    struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {nullptr, {}},
        {"", {}},
        {" \t\n ", {}},
        {"root", {"root"}},
        {"  /etc   /home\t/var/log\n", {"/etc", "/home", "/var/log"}},
        {"a;b $(x) 'q'", {"a;b", "$(x)", "'q'"}},
        {"\xc3\xa9t\xc3\xa9 x", {"\xc3\xa9t\xc3\xa9", "x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blank_separated_words(c.text), c.words) << (c.text != nullptr ? c.text : "(null)");
}

TEST(Strutil, SplitOnCharKeepsEmptyParts)
{
    // n separators give n + 1 parts, so ";;" gives three empty ones. Null and empty text are the
    // exception and give no parts at all.
    const struct {
        const char* text;
        char separator;
        std::vector<std::string> parts;
    } cases[] = {
        {nullptr, ',', {}},
        {"", ',', {}},
        {"N,M,M", ',', {"N", "M", "M"}},
        {"Q,,m", ',', {"Q", "", "m"}},
        {";;", ';', {"", "", ""}},
        {"st0;", ';', {"st0", ""}},
        {"a,b;c", ';', {"a,b", "c"}},
        {"\xc3\xa9;x", ';', {"\xc3\xa9", "x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split_on_char(c.text, c.separator), c.parts) << (c.text != nullptr ? c.text : "(null)");
}

TEST(Strutil, HolderReadsLinesAndCompares)
{
    FILE* f = tmpfile();
    fputs("first line\nlast without newline", f);
    rewind(f);
    strholder h;
    EXPECT_EQ(h.read(f), 0);
    EXPECT_EQ(h.get(), "first line");
    EXPECT_EQ(h.read(f), 0);
    EXPECT_EQ(h.get(), "last without newline");
    // A last line without a newline still counts as read. Only the next call returns 1, and it
    // also empties the holder, so no old text remains.
    EXPECT_EQ(h.read(f), 1);
    EXPECT_EQ(h.get(), "");
    fclose(f);

    std::unique_ptr<strholder> made;
    EXPECT_EQ(make_strholder(nullptr, "abc", made), 0);
    EXPECT_EQ(made->equals("abc"), 1);
    EXPECT_EQ(made->equals("abd"), 0);
    EXPECT_EQ(made->equals_holder(strholder("abc")), 1);

    f = tmpfile();
    made->print(f);
    rewind(f);
    char buffer[16] = {};
    EXPECT_NE(fgets(buffer, sizeof buffer, f), nullptr);
    // print() adds the newline that read() strips.
    EXPECT_STREQ(buffer, "abc\n");
    fclose(f);
}

TEST(Strutil, LongLineIsReadInPieces)
{
    FILE* f = tmpfile();
    // Ten characters more than one read can take: the first call returns STRHOLDER_LINE_MAX of
    // them, the second the remaining 10 without the newline.
    std::string line(STRHOLDER_LINE_MAX + 10, 'x');
    fprintf(f, "%s\n", line.c_str());
    rewind(f);
    strholder h;
    h.read(f);
    EXPECT_EQ(h.get().size(), STRHOLDER_LINE_MAX);
    h.read(f);
    EXPECT_EQ(h.get(), std::string(10, 'x'));
    fclose(f);
}

TEST(Strutil, UniqueIdsDifferWithinOneTick)
{
    // This comes first because the ids contain the local host name, which depends on the
    // configuration.
    init_base_config();
    std::set<std::string> seen;
    strholder h;
    for (int i = 0; i < 100; ++i) {
        make_unique_id(h);
        // insert() reports false in second for an id already in the set, so any repeat among the
        // 100 fails here.
        EXPECT_TRUE(seen.insert(h.get()).second) << h.get();
        // rfind() with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(h.get().rfind(get_local_host_name() + ":", 0), 0u) << h.get();
        EXPECT_LE(h.get().size(), UNIQUE_ID_MAX);
    }
}
