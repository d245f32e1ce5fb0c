// Encoding of remote command lines, shell quoting and the remote-shell prefix.
#include <gtest/gtest.h>

#include "base/shellquote.h"
#include "base/specials.h"
#include "testsupport.h"

using namespace vorntest;

TEST(Specials, EncodesEachSpecialCharacterAsZAndItsLetter)
{
    // A blank becomes ZA and a slash ZT, while the hyphen is not in the table and passes through.
    EXPECT_EQ(encode_specials("ls -l /tmp"), "lsZA-lZAZTtmp");
    EXPECT_EQ(decode_specials("lsZA-lZAZTtmp"), "ls -l /tmp");
    // Z introduces every code, so a literal Z needs a code of its own, ZY; otherwise the decoder
    // could not tell the two apart.
    EXPECT_EQ(encode_specials("Zebra"), "ZYebra");
    // This pins the whole table in order, A to X for the 24 special characters and Y for Z. Both
    // ends of a remote call must agree on it.
    EXPECT_EQ(encode_specials(" \\;'\"`~!@#$%^&*(),./?<>|Z"),
              "ZAZBZCZDZEZFZGZHZIZJZKZLZMZNZOZPZQZRZSZTZUZVZWZXZY");
}

TEST(Specials, EveryPrintableLineSurvivesTheRoundTrip)
{
    std::string all;
    // Every byte value but 0 is covered, control characters and bytes above 127 included.
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    std::string encoded = encode_specials(all);
    // What is left for the shells on the way holds none of the table's
    // characters.
    for (char c : std::string(" \\;'\"`~!@#$%^&*(),./?<>|"))
        EXPECT_EQ(encoded.find(c), std::string::npos) << c;
    // The flag starts as false, so the test passes only if decode_specials() sets it.
    bool ok = false;
    EXPECT_EQ(decode_specials(encoded, &ok), all);
    EXPECT_TRUE(ok);
}

TEST(Specials, MalformedEncodingIsReported)
{
    // In turn: Z at the end with no letter after it, Z followed by Z, a lower-case letter, and a
    // digit. None of these is a code of the table.
    for (const char* bad : {"abcZ", "aZZb", "Za", "Z1"}) {
        bool ok = true;
        decode_specials(bad, &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST(ShellQuote, ShellGivesBackTheValue)
{
    for (const std::string value : {"", "plain", "a b", "it's", "'", "$(touch /tmp/pwned)", "`id`", "a\\b\"c",
                                    "tab\there", "new\nline", "*?[x]", "--option"}) {
        // printf '%s' adds no newline, so the output can be compared byte for byte.
        run_result r = sh("printf '%s' " + shell_quote(value));
        EXPECT_EQ(r.out, value);
    }
    // The file would exist if the shell had carried out the $(touch ...) value instead of passing
    // it on as text.
    EXPECT_NE(access("/tmp/pwned", F_OK), 0);
}

TEST(ShellQuote, PlainWordsStayAsTheyAreOthersAreQuoted)
{
    // A word stays bare only if all its characters are harmless to the shell; an empty one needs
    // '' or it would vanish from the command line. In "it's" the quote is closed, an escaped quote
    // added and the quoting reopened: 'it'\''s'.
    struct {
        const char* value;
        const char* word;
    } cases[] = {
        {"alpha:schj/nightly", "alpha:schj/nightly"},
        {"/usr/lib/vorn/bin/vorn.nightly", "/usr/lib/vorn/bin/vorn.nightly"},
        {"a_b-c.d,e+f=g@h", "a_b-c.d,e+f=g@h"},
        {"", "''"},
        {"Daily backup", "'Daily backup'"},
        {"x;rm -rf /", "'x;rm -rf /'"},
        {"it's", "'it'\\''s'"},
        {"100%", "100%"},
        {"caf\xc3\xa9", "'caf\xc3\xa9'"},
        {"*", "'*'"},
        {"~root", "'~root'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell_word(c.value), c.word) << c.value;
        run_result r = sh("printf '%s' " + shell_word(c.value));
        EXPECT_EQ(r.out, c.value);
    }
}

TEST(ShellQuote, MachineNames)
{
    for (const char* good : {"beta", "beta.vorntest", "host-1", "a_b", "10.77.0.2"})
        EXPECT_TRUE(valid_machine_name(good)) << good;
    // A leading hyphen is refused because a command would take the name for an option.
    for (const char* bad : {"", "-oProxyCommand=x", "a b", "a;b", "$(x)", "a/b", "a'b"})
        EXPECT_FALSE(valid_machine_name(bad)) << bad;
}

TEST(RemoteShellPrefix, FillsTheMachineItself)
{
    EXPECT_EQ(fill_rcmd("rcmd %s", "beta"), "rcmd 'beta'");
    // An empty format behaves like "rcmd %s".
    EXPECT_EQ(fill_rcmd("", "beta"), "rcmd 'beta'");
    EXPECT_EQ(fill_rcmd("ssh -p 22 %s -x", "beta"), "ssh -p 22 'beta' -x");
    // Only the first %s names the machine; the format is never a printf
    // format, so %d or %n stay text.
    EXPECT_EQ(fill_rcmd("rsh %s %s %s", "beta"), "rsh 'beta'  ");
    // %% does shrink to a single %, the one other sequence that is changed.
    EXPECT_EQ(fill_rcmd("x %d %n 100%% %s", "beta"), "x %d %n 100% 'beta'");
    EXPECT_EQ(fill_rcmd("rcmd %s", "a'b"), "rcmd 'a'\\''b'");
}
