/*
 * Runs pattern matching, conversion between patterns and literals, and path normalising through
 * tables of inputs and expected results. key_vorn gives '*', '?' and the backslash a meaning,
 * while key_literal compares plain bytes through the same calls. match() sees a name as one
 * string; match_path() and match_prefix() work component by component between slashes. The
 * pointers they hand back count as much as the return codes, since they tell where in the subject
 * the match stopped.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "names/key_pattern.h"

namespace {

// One match() call. With prefix set the subject may go on after the pattern, and rest is what
// remains: "ab" against "abc" leaves "c".
struct glob_case {
    const char* pattern;
    const char* subject;
    int prefix;
    int matches;
    const char* rest;  // expected rest when it matches; null = none
};

TEST(KeyVorn, GlobTable) {
    // A star may stand for nothing, as "a*c" matches "ac", yet an empty subject is matched by the
    // empty pattern and not by "*". In "abcc" the star has to stretch past the first c to reach
    // the end. A star at the end takes everything, so "ab*" leaves no rest even with prefix set.
    const glob_case cases[] = {
        {"a*c", "abc", 0, 1, nullptr},
        {"a*c", "ac", 0, 1, nullptr},
        {"a*c", "abd", 0, 0, nullptr},
        {"a*c", "abcc", 0, 1, nullptr},
        {"a**c", "axxc", 0, 1, nullptr},
        {"*", "", 0, 0, nullptr},
        {"?", "", 0, 0, nullptr},
        {"", "", 0, 1, nullptr},
        {"", "abc", 0, 0, nullptr},
        {"", "abc", 1, 1, "abc"},
        {"?", "a", 0, 1, nullptr},
        {"?", "ab", 0, 0, nullptr},
        {"a?c", "abc", 0, 1, nullptr},
        {"A*", "abc", 0, 0, nullptr},
        {"a\\*", "a*", 0, 1, nullptr},
        {"a\\*", "ab", 0, 0, nullptr},
        {"a\\?", "a?", 0, 1, nullptr},
        {"a\\?", "ab", 0, 0, nullptr},
        {"a\\\\b", "a\\b", 0, 1, nullptr},
        {"\\a", "a", 0, 1, nullptr},
        {"ab", "abc", 1, 1, "c"},
        {"ab", "abc", 0, 0, nullptr},
        {"ab*", "abcd", 1, 1, nullptr},
        {"a*d", "abcdef", 1, 1, "ef"},
        {"abc", "ab", 1, 0, nullptr},
        {"passw*", "passwd", 0, 1, nullptr},
        // A lone backslash at the end escapes nothing: the pattern is
        // malformed and matches nothing.
        {"a\\", "a", 0, 0, nullptr},
        {"a\\", "a\\", 0, 0, nullptr},
        {"a\\", "ab", 1, 0, nullptr},
    };
    key_vorn k;
    for (const glob_case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.subject + (c.prefix ? " (prefix)" : ""));
        // Starting from a non-null pointer proves that match() itself sets rest to null when
        // nothing remains.
        const char* rest = "unset";
        EXPECT_EQ(c.matches, k.match(c.subject, nullptr, c.pattern, nullptr, c.prefix, &rest));
        if (c.matches) {
            if (c.rest) {
                ASSERT_NE(nullptr, rest);
                EXPECT_STREQ(c.rest, rest);
            } else {
                EXPECT_EQ(nullptr, rest);
            }
        }
    }
}

// is_literal() asks whether the text has no special character at all, to_literal() whether it
// stands for exactly one string. The pattern a\*b is therefore not literal, yet it converts to
// a*b, while a*b fails to convert.
TEST(KeyVorn, LiteralForms) {
    key_vorn k;
    struct form_case {
        const char* text;
        int is_literal;
        int to_literal_fails;
        const char* literal;
    };
    const form_case cases[] = {
        {"plain", 1, 0, "plain"},     {"a*b", 0, 1, nullptr},          {"a?b", 0, 1, nullptr},
        {"a\\*b", 0, 0, "a*b"},        {"a\\\\b", 0, 0, "a\\b"},        {"\\a", 0, 0, "a"},
        {"a\\", 0, 1, nullptr},        {"a\\\\", 0, 0, "a\\"},          {"", 1, 0, ""},
    };
    for (const form_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.is_literal, k.is_literal(c.text, nullptr));
        // A failed conversion must leave the output string as it was.
        std::string out = "untouched";
        EXPECT_EQ(c.to_literal_fails, k.to_literal(c.text, nullptr, &out));
        if (c.literal)
            EXPECT_EQ(c.literal, out);
        else
            EXPECT_EQ("untouched", out);
    }
    EXPECT_EQ(1, k.is_literal(nullptr, nullptr));
    EXPECT_EQ("a\\*b\\?c\\\\", k.from_literal("a*b?c\\"));
    std::string back;
    // Escaping and then unescaping has to give back the same text, here one with all three special
    // characters in it.
    ASSERT_EQ(0, k.to_literal(k.from_literal("x*\\?").c_str(), nullptr, &back));
    EXPECT_EQ("x*\\?", back);
    std::string why;
    EXPECT_EQ(1, k.check("/etc/pass\\", &why));
    EXPECT_EQ("pattern ends in a backslash: '/etc/pass\\'", why);
    EXPECT_EQ(0, k.check("/etc/\\*", nullptr));
}

TEST(KeyLiteral, ByteEqualWithPrefix) {
    key_literal k;
    const char* rest = "unset";
    EXPECT_EQ(1, k.match("a*c", nullptr, "a*c", nullptr, 0, &rest));
    // A complete match sets rest to null, not to an empty string.
    EXPECT_EQ(nullptr, rest);
    EXPECT_EQ(0, k.match("abc", nullptr, "a*c", nullptr, 0, &rest));
    EXPECT_EQ(0, k.match("abc", nullptr, "ab", nullptr, 0, &rest));
    EXPECT_EQ(1, k.match("abc", nullptr, "ab", nullptr, 1, &rest));
    EXPECT_STREQ("c", rest);
    EXPECT_EQ(0, k.match("ab", nullptr, "abc", nullptr, 1, &rest));
    EXPECT_EQ(1, k.is_literal("a*\\", nullptr));
    EXPECT_EQ("a*\\", k.from_literal("a*\\"));
    std::string out;
    EXPECT_EQ(0, k.to_literal("a*\\", nullptr, &out));
    EXPECT_EQ("a*\\", out);
}

TEST(KeyPath, ComponentWiseMatch) {
    key_vorn k;
    struct path_case {
        const char* subject;
        const char* pattern;
        int prefix, directory, matches;
        const char* rest;
    };
    const path_case cases[] = {
        {"/etc/passwd", "/etc/pa*", 0, 0, 1, ""},
        {"/etc/passwd", "/etc/p?swd", 0, 0, 0, nullptr},
        {"/etc/passwd", "/etc/p?sswd", 0, 0, 1, ""},
        {"/etc/passwd", "/*/passwd", 0, 0, 1, ""},
        {"/etc/passwd", "/etc", 0, 0, 0, nullptr},
        {"/etc/passwd", "/etc", 0, 1, 1, "/passwd"},
        {"/etc", "/etc/passwd", 0, 1, 0, nullptr},
        {"/etc/passwd", "/etc/", 1, 0, 1, "passwd"},
        {"/etc/a/b", "/etc/", 1, 0, 0, nullptr},
        {"/etc/passwd", "/etc/pa", 1, 0, 1, "sswd"},
        {"/etc/passwd", "/etc/pa", 0, 0, 0, nullptr},
        {"etc", "/etc", 0, 0, 0, nullptr},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(std::string(c.subject) + " ~ " + c.pattern);
        const char* rest = nullptr;
        EXPECT_EQ(c.matches, k.match_path(c.subject, c.pattern, nullptr, c.prefix, &rest, c.directory));
        if (c.matches && c.rest) {
            ASSERT_NE(nullptr, rest);
            EXPECT_STREQ(c.rest, rest);
        }
    }
}

TEST(KeyPath, PrefixComparison) {
    key_vorn k;
    const char* mismatch = nullptr;
    int done = -1;
    const char* subject = "/usr/lib/";
    EXPECT_EQ(0, k.match_prefix(subject, "/usr/bin/x/", nullptr, 0, &mismatch, &done));
    // Offset 5 is where "lib/" begins, the first component in which the two differ.
    EXPECT_EQ(subject + 5, mismatch);
    EXPECT_EQ(1, k.match_prefix(subject, "/usr/lib/a/", nullptr, 0, &mismatch, &done));
    // done tells whether the pattern was used up. It is 0 here because "a/" is still left, and 1
    // below where both end together or the pattern ends first.
    EXPECT_EQ(0, done);
    EXPECT_EQ(1, k.match_prefix(subject, "/usr/lib/", nullptr, 0, &mismatch, &done));
    EXPECT_EQ(1, done);
    EXPECT_EQ(0, k.match_prefix(subject, "/usr/", nullptr, 0, &mismatch, &done));
    EXPECT_EQ(subject + 5, mismatch);
    EXPECT_EQ(1, done);
    // With prefix set one unfinished component, "pam", may remain after the pattern; "pam/x" has a
    // slash in it and is refused.
    EXPECT_EQ(1, k.match_prefix("/etc/pam", "/etc/", nullptr, 1, &mismatch, &done));
    EXPECT_EQ(0, k.match_prefix("/etc/pam/x", "/etc/", nullptr, 1, &mismatch, &done));
}

TEST(KeyPath, Normalising) {
    key_vorn k;
    struct norm_case {
        const char* name;
        const char* directory;
        int slash;
        const char* absolute;
    };
    // "x/./y/../z" below /home loses "." and then the pair "y/..", which gives /home/x/z. A ".."
    // removes a wildcard component like any other and stops at the root. The directory is taken
    // literally, so its star is escaped before joining, while a star in the name stays a wildcard.
    const norm_case cases[] = {
        {"x/./y/../z", "/home", 0, "/home/x/z"},
        {"/a/..", "/", 0, "/"},
        {"/a/*/..", "/", 0, "/a"},
        {"/a/*.c", "/", 0, "/a/*.c"},
        {"/..", "/", 0, "/"},
        {"//a///b//", "/", 0, "/a/b"},
        {"/a/b", "/", 1, "/a/b/"},
        {"/", "/", 1, "/"},
        {"y", "/my*dir", 0, "/my\\*dir/y"},
        {"./", "/home", 0, "/home"},
    };
    for (const norm_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(0, k.to_absolute(out, c.name, c.directory, c.slash));
        EXPECT_EQ(c.absolute, out);
    }
    std::string out;
    EXPECT_EQ(1, k.to_absolute(out, std::string(KEY_PATH_MAX + 10, 'n').c_str(), "/", 0));
}

}  // namespace
