// The message composer: escaping, replacing, templates and the output.
#include <sys/stat.h>

#include "notify/nmessage.h"
#include "notify/notifier.h"
#include "notify_fixture.h"

namespace {

using notify_test::fixed_message;
using notify_test::Notify;

// Loads template text, lets fill() work on it, emits it and returns what
// was written.
template <class Fill>
std::string filled(int format, const std::string& text, Fill fill, std::string* err = nullptr)
{
    vorntest::write_file("/tmp/template", text);
    // The steps follow the composer's order: form, output, template, values, emit, close.
    // fixed_message serves only as a concrete nmessage here; its compose() is not called.
    fixed_message message;
    message.set_format(format, 0, 0, 0, nullptr);
    std::string path = "/tmp/filled";
    EXPECT_EQ(message.open_output(path), 0);
    // The capture spans the load, the filling and the emit, so err gets the complaints of each of
    // them. A caller that passes no err loses them.
    testing::internal::CaptureStderr();
    message.load_template("/tmp/template");
    fill(message);
    message.emit_template();
    const std::string messages = testing::internal::GetCapturedStderr();
    if (err != nullptr)
        *err = messages;
    // The file is read back only after the close, because text may sit in a buffer until then. The
    // zero result also tells that the writing succeeded.
    EXPECT_EQ(message.close_output(), 0);
    return vorntest::read_file("/tmp/filled");
}

TEST_F(Notify, ValuesAreEscapedForTheirForm)
{
    // A percent sign is written as its character code, 37 in HTML and octal 045 in PostScript, so
    // that a value such as %title% no longer looks like a variable when the template is emitted.
    // In PostScript a newline closes the string, calls BR and opens the next string, which is why
    // "two\nlines" becomes two)BR(lines inside the template's own parentheses. The text and pager
    // forms change nothing.
    struct {
        int format;
        const char* value;
        const char* written;
    } cases[] = {
        {nmessage::FORMAT_HTML, "<script>alert('x')</script> & co", "&lt;script&gt;alert('x')&lt;/script&gt; &amp; co"},
        {nmessage::FORMAT_HTML, "two\nlines", "two<BR>\nlines"},
        // A value can never make another variable.
        {nmessage::FORMAT_HTML, "100% %title%", "100&#37; &#37;title&#37;"},
        {nmessage::FORMAT_POSTSCRIPT, "job (nightly) \\ done", "job \\(nightly\\) \\\\ done"},
        {nmessage::FORMAT_POSTSCRIPT, "unbalanced ) (", "unbalanced \\) \\("},
        {nmessage::FORMAT_POSTSCRIPT, "two\nlines", "two)BR(lines"},
        {nmessage::FORMAT_POSTSCRIPT, "50% %val2%", "50\\045 \\045val2\\045"},
        {nmessage::FORMAT_TEXT, "<b> (x) 100%\n", "<b> (x) 100%\n"},
        {nmessage::FORMAT_PAGER_TEXT, "<b> (x)", "<b> (x)"},
    };
    for (const auto& c : cases) {
        // Each value goes in twice, by replace() and by set_var(), and both must escape it alike.
        // The brackets show that nothing is added or lost at the ends.
        EXPECT_EQ(filled(c.format, "[%v%]", [&](nmessage& m) { m.replace("%v%", c.value); }),
                  std::string("[") + c.written + "]")
            << c.format << " " << c.value;
        EXPECT_EQ(filled(c.format, "[%value%]", [&](nmessage& m) { m.set_var("%value%", c.value); }),
                  std::string("[") + c.written + "]")
            << c.format << " " << c.value;
    }
}

TEST_F(Notify, ReplaceWidthCutsAndPads)
{
    // The width counts written characters, after escaping, and 0 means no limit. For "a&b" the
    // escaped text is a (1) plus &amp; (5): width 5 has no room for the whole escape, so it keeps
    // a and pads with four blanks, while width 6 fits both exactly and drops the b.
    struct {
        int format;
        const char* value;
        int width;
        const char* written;
    } cases[] = {
        {nmessage::FORMAT_TEXT, "abcdefg", 5, "abcde"},
        {nmessage::FORMAT_TEXT, "ab", 5, "ab   "},
        {nmessage::FORMAT_TEXT, "", 3, "   "},
        {nmessage::FORMAT_TEXT, "abc", 0, "abc"},
        // A cut never splits an escape.
        {nmessage::FORMAT_HTML, "a&b", 5, "a    "},
        {nmessage::FORMAT_HTML, "a&b", 6, "a&amp;"},
        {nmessage::FORMAT_POSTSCRIPT, "(x)", 2, "\\("},
        {nmessage::FORMAT_POSTSCRIPT, "(x)", 1, " "},
        {nmessage::FORMAT_POSTSCRIPT, "(x)", 0, "\\(x\\)"},
    };
    // The mark stands in the template twice, so one replace() call has to serve each occurrence
    // with the same cut and padding.
    for (const auto& c : cases)
        EXPECT_EQ(filled(c.format, "[%v%] [%v%]", [&](nmessage& m) { m.replace("%v%", c.value, c.width); }),
                  std::string("[") + c.written + "] [" + c.written + "]")
            << c.value << " width " << c.width;
}

TEST_F(Notify, TemplateVariables)
{
    std::string err;
    // Presets of the HTML form; unset variables of the suite come out empty.
    EXPECT_EQ(filled(nmessage::FORMAT_HTML, "<%title%|%tcolor%|%dlrhdr%|%hdr25%>", [](nmessage&) {}, &err),
              "<Vornsafe Message|||>");
    EXPECT_EQ(err, "");
    // Markup goes in unchanged, and is not a value that is escaped.
    EXPECT_EQ(filled(nmessage::FORMAT_HTML, "<TD %tcolor%>%toptitle%</TD>",
                     [](nmessage& m) {
                         m.set_markup("%tcolor%", "BGCOLOR=\"#30af30\"");
                         m.set_markup("%toptitle%", "Vorn<B>safe</B>");
                     }),
              "<TD BGCOLOR=\"#30af30\">Vorn<B>safe</B></TD>");
    // The last value of a variable counts; variables are applied in order.
    EXPECT_EQ(filled(nmessage::FORMAT_TEXT, "%title%,%subject%",
                     [](nmessage& m) {
                         m.set_var("%title%", "one");
                         m.set_var("%subject%", "two");
                         // A null value empties the variable instead of keeping "one", so the
                         // output starts with the comma.
                         m.set_var("%title%", nullptr);
                     }),
              ",two");
    // An unknown variable is named and left as it is; nothing else is lost.
    EXPECT_EQ(filled(nmessage::FORMAT_HTML, "a %title% %bogus% b %bogus%\nPROGRESS: 100% done\n",
                     [](nmessage&) {}, &err),
              "a Vornsafe Message %bogus% b %bogus%\nPROGRESS: 100% done\n");
    // The unknown variable occurs twice but is reported once. The lone percent sign of "100% done"
    // is no variable and causes no message.
    EXPECT_EQ(err, "nmessage: unknown variable %bogus% in template '/tmp/template'\n");
}

TEST_F(Notify, TemplateThatCannotBeRead)
{
    fixed_message message;
    message.set_format(nmessage::FORMAT_HTML, 0, 0, 0, nullptr);
    std::string path = "/tmp/out";
    ASSERT_EQ(message.open_output(path), 0);
    testing::internal::CaptureStderr();
    // A failed load is reported on stderr and leaves the message without a template, but the open
    // output stays usable.
    message.load_template("/tmp/no-such-template");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "nmessage: cannot read template '/tmp/no-such-template'\n");
    EXPECT_FALSE(message.has_template());
    // Without a template, replace() and emit_template() write nothing and do not fail, so the file
    // holds only what printf() adds afterwards.
    message.replace("%x%", "y");
    message.emit_template();
    message.printf("after\n");
    EXPECT_EQ(message.close_output(), 0);
    EXPECT_EQ(vorntest::read_file("/tmp/out"), "after\n");

    // An unknown template number ends the process with status 44, unlike an unreadable file, so
    // the call has to run in the child process of a death test.
    EXPECT_EXIT(message.load_numbered(99), ::testing::ExitedWithCode(44), "nm::load_numbered: ixerr: unknown template 99");
}

TEST_F(Notify, NumberedTemplatesAreInstalled)
{
    // The numbers have gaps. Each one listed must lead to a template file that is in place and has
    // text; 8 lies in a gap and gets an empty path.
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 20, 21, 22, 23, 24, 25}) {
        const std::string path = nmessage::numbered_path(n);
        const std::string dir = "/usr/lib/vorn/system/templates/";
        EXPECT_EQ(path.compare(0, dir.size(), dir), 0) << path;
        EXPECT_FALSE(vorntest::read_file(path).empty()) << path;
    }
    EXPECT_EQ(nmessage::numbered_path(8), "");
}

TEST_F(Notify, OutputFiles)
{
    fixed_message message;
    // A new temporary file: made safely, private, its path handed back.
    std::string path = "";
    ASSERT_EQ(message.open_output(path), 0);
    EXPECT_EQ(path.compare(0, 15, "/tmp/vornnotify"), 0) << path;
    struct stat info;
    // lstat does not follow a symbolic link, so a link put in the file's place would fail the
    // regular file check below.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(message.close_output(), 0);
    EXPECT_EQ(message.close_output(), 1);  // not open

    // A host with nothing after the colon also asks for a new temporary file. The 15 characters
    // compared are the length of "/tmp/vornnotify"; what follows must differ between the two
    // files.
    std::string second = "alpha:";
    ASSERT_EQ(message.open_output(second), 0);
    EXPECT_NE(second, path);
    EXPECT_EQ(second.compare(0, 15, "/tmp/vornnotify"), 0) << second;
    message.close_output();

    // CR turns the format's newlines into CR NL, not the arguments'; put_text
    // turns every newline; FF ends the output with a form feed.
    message.set_format(nmessage::FORMAT_TEXT, 0, 1, 1, nullptr);
    // The host part is taken off, and the caller's string is changed to the plain path that was
    // opened.
    std::string named = "alpha:/tmp/named";
    ASSERT_EQ(message.open_output(named), 0);
    EXPECT_EQ(named, "/tmp/named");
    message.printf("%s=%d\n", "a\nb", 5);
    message.put_text("x\ny\n");
    ASSERT_EQ(message.close_output(), 0);
    // The newline inside the argument "a\nb" stays bare, the one of the format becomes CR NL, both
    // newlines of put_text() do too, and close_output() adds the form feed last.
    EXPECT_EQ(vorntest::read_file("/tmp/named"), "a\nb=5\r\nx\r\ny\r\n\f");

    std::string unwritable = "/tmp/no-such-dir/file";
    // A failed open gives 1 and must not leave the message looking as if it had an output.
    EXPECT_EQ(message.open_output(unwritable), 1);
    EXPECT_FALSE(message.output_open());
}

TEST_F(Notify, OutputThatRunsOutOfRoomIsReported)
{
    fixed_message message;
    message.body = std::string(64 * 1024, 'x');
    std::string path = "/dev/full";
    // Linux lets /dev/full be opened but fails each write for lack of space. compose() does not
    // look at what put_text() returns, so the error has to come out through the result of
    // close_output().
    EXPECT_EQ(message.compose(path), 1);
}

TEST_F(Notify, FormatWords)
{
    // Words are matched with their case, so "html" is not HTML. Unknown, empty and unset words
    // fall back to 0, the plain text form.
    struct {
        const char* word;
        int code;
    } words[] = {{"ASCII", 0}, {"TEXT", 0},  {"NUM", 4},  {"NUMERIC", 4}, {"ALNUM", 5}, {"ALPHA", 5},
                 {"HTML", 1},  {"html", 0},  {"PS", 0},   {"", 0},        {nullptr, 0}};
    // The message tests for null first because streaming a null character pointer is undefined.
    for (const auto& w : words)
        EXPECT_EQ(nf_format_code(w.word), w.code) << (w.word != nullptr ? w.word : "(unset)");
    // The way back is not an exact inverse: TEXT returns as ASCII, ALPHA as ALNUM, and codes
    // without a name of their own, here 2 and -1, as ASCII.
    struct {
        int code;
        const char* name;
    } names[] = {{0, "ASCII"}, {1, "HTML"}, {2, "ASCII"}, {4, "NUM"}, {5, "ALNUM"}, {-1, "ASCII"}};
    for (const auto& n : names)
        EXPECT_STREQ(nf_format_name(n.code), n.name) << n.code;
}

}  // namespace
