// Expansion of command templates, alone and through a resource's slots.
#include <gtest/gtest.h>

#include <string>

#include "resource/command_template.h"
#include "resource/resource.h"
#include "testsupport.h"

namespace {

// Each call gives a fresh set of values that a test may change. The bin directory comes from a
// callback that fills in the path and returns whether it is known.
template_values cdw1(int burnproof, int speed = 16) {
    template_values v;
    v.burnproof = burnproof;
    v.speed = speed;
    v.eblk = 64;
    v.machine = "hosta";
    v.name = "cdw1";
    v.vornbin = [](std::string& bin) {
        bin = "/usr/lib/vorn/bin";
        return true;
    };
    return v;
}

struct expansion_case {
    const char* tmpl;
    template_mode mode;
    int burnproof;
    const char* expected;  // nullptr: expands to nothing
};

}  // namespace

TEST(CommandTemplate, ExpandsEverySequenceInEveryMode) {
    // %C depends on the mode: speed, optional driver options and a final "-" for writing,
    // blank=fast for formatting, nothing for reading. %T gives nothing when formatting, but the
    // text around it remains, hence the two blanks in "x  y". Unknown sequences, "%%" and a lone
    // '%' are copied as they stand.
    const expansion_case cases[] = {
        {"%p/vorn.tape -arg %b -w %r", TEMPLATE_WRITE, 0,
         "/usr/lib/vorn/bin/vorn.tape -arg 64 -w hosta:cdw1"},
        {"%p/vorn.tape -arg %b -r %r", TEMPLATE_READ, 0,
         "/usr/lib/vorn/bin/vorn.tape -arg 64 -r hosta:cdw1"},
        {"%C", TEMPLATE_WRITE, 1, "speed=16 driveropts=burnfree -"},
        {"%C", TEMPLATE_WRITE, 0, "speed=16 -"},
        {"%C", TEMPLATE_FORMAT, 1, "blank=fast"},
        {"%C", TEMPLATE_READ, 1, nullptr},
        {"%B", TEMPLATE_WRITE, 1, "driveropts=burnfree"},
        {"%B", TEMPLATE_FORMAT, 1, "driveropts=burnfree"},
        {"%B", TEMPLATE_READ, 1, "driveropts=burnfree"},
        {"%B", TEMPLATE_WRITE, 0, nullptr},
        {"x %T y", TEMPLATE_WRITE, 0, "x -arg 64 -w y"},
        {"x %T y", TEMPLATE_FORMAT, 0, "x  y"},
        {"x %T y", TEMPLATE_READ, 0, "x -arg 64 -r y"},
        {"cdrecord %B speed=%s", TEMPLATE_WRITE, 1, "cdrecord driveropts=burnfree speed=16"},
        {"100%% %x %", TEMPLATE_WRITE, 0, "100%% %x %"},
        {"%", TEMPLATE_READ, 0, "%"},
        {"", TEMPLATE_WRITE, 0, nullptr},
    };
    for (const auto& c : cases) {
        std::string out;
        expand_status st = expand_template(c.tmpl, c.mode, cdw1(c.burnproof), out);
        // Names the template and mode in any failure below, since all cases share the same checks.
        SCOPED_TRACE(std::string("template '") + c.tmpl + "' mode " + std::to_string(c.mode));
        if (c.expected) {
            EXPECT_EQ(st, expand_status::ok);
            EXPECT_EQ(out, c.expected);
        } else {
            // An expansion without any text has a status of its own, so callers can tell "no
            // command" from a command.
            EXPECT_EQ(st, expand_status::empty);
            EXPECT_EQ(out, "");
        }
    }
}

TEST(CommandTemplate, ValuesWithShellCharactersStayOneWord) {
    template_values v = cdw1(0);
    // The blank and the semicolon would split the command if the name went in unquoted.
    v.name = "cd w1;rm -rf /";
    v.vornbin = [](std::string& bin) {
        bin = "/opt/it's/bin";
        return true;
    };
    std::string out;
    ASSERT_EQ(expand_template("%p/x -w %r", TEMPLATE_WRITE, v, out), expand_status::ok);
    // A quote inside a value is written as '\'', which closes the quotes, adds an escaped quote
    // and opens them again. Only the inserted values are quoted: "/x" from the template stays
    // outside, and machine and name form one quoted word.
    EXPECT_EQ(out, "'/opt/it'\\''s/bin'/x -w 'hosta:cd w1;rm -rf /'");
}

TEST(CommandTemplate, OverlongExpansionIsReportedNotWritten) {
    template_values v = cdw1(0);
    v.name = std::string(400, 'n');
    std::string tmpl;
    // The template is only 60 characters long, but each "%r " grows to 407 with its blank, 8140 in
    // all. The limit on the result therefore has to be checked apart from the one on the template.
    for (int i = 0; i < 20; ++i) tmpl += "%r ";  // 20 x 406 characters
    ASSERT_LE(tmpl.size(), TEMPLATE_MAX);
    // Old text in the output must be cleared on failure, so that a caller can never run a stale or
    // cut-off command.
    std::string out = "stale";
    EXPECT_EQ(expand_template(tmpl, TEMPLATE_WRITE, v, out), expand_status::overflow);
    EXPECT_EQ(out, "");

    // Exactly at the limit still fits.
    v.name = std::string(COMMAND_LINE_MAX - 6, 'n');
    EXPECT_EQ(expand_template("%r", TEMPLATE_WRITE, v, out), expand_status::ok);
    EXPECT_EQ(out.size(), COMMAND_LINE_MAX);
    v.name += "n";
    EXPECT_EQ(expand_template("%r", TEMPLATE_WRITE, v, out), expand_status::overflow);
}

TEST(CommandTemplate, UnknownBinDirectoryGivesNoCommand) {
    template_values v = cdw1(0);
    // The callback reports an unknown directory by returning false, which stops the expansion with
    // no_bin.
    v.vornbin = [](std::string&) { return false; };
    std::string out;
    EXPECT_EQ(expand_template("%p/vorn.tape -w %r", TEMPLATE_WRITE, v, out), expand_status::no_bin);
    EXPECT_EQ(out, "");
    // Without %p the bin directory is never asked for.
    EXPECT_EQ(expand_template("cat >%r", TEMPLATE_WRITE, v, out), expand_status::ok);
}

TEST(ResourceTemplates, SlotsCacheAndRefuse) {
    // No resource manager knows it: defaults, local machine.
    resource* r = resource::get_resource("localhost:cdrom!cdw9");
    ASSERT_FALSE(r->exists());
    r->set_eblk(64);
    // With burnproof off, "%B" expands to nothing, which the first slot check below relies on.
    r->set_burnproof(0);

    ASSERT_NE(r->set_wcmd(3, "%B"), nullptr);
    EXPECT_EQ(r->get_wcmd(3), nullptr);  // expands to nothing: no write command
    EXPECT_FALSE(r->is_read_only(3));    // the template is there...
    EXPECT_TRUE(r->is_read_only(4));     // ...while other slots of a cdrom are read-only
    // One slot with a write template is enough, even while that template expands to nothing.
    EXPECT_TRUE(r->can_write_media());

    // Setting a template drops the slot's cached expansion, so the empty result from before is not
    // returned again.
    r->set_wcmd(3, "%p/vorn.tape -arg %b -w %r");
    ASSERT_NE(r->get_wcmd(3), nullptr);
    EXPECT_EQ(std::string(r->get_wcmd(3)), "/usr/lib/vorn/bin/vorn.tape -arg 64 -w localhost:cdw9");
    r->set_eblk(128);  // served from the cache until the template is set again
    EXPECT_EQ(std::string(r->get_wcmd(3)), "/usr/lib/vorn/bin/vorn.tape -arg 64 -w localhost:cdw9");
    // The block size changed to 128 earlier, and it shows up only now because the new template is
    // expanded afresh.
    r->set_wcmd(3, "cat >%b");
    EXPECT_EQ(std::string(r->get_wcmd(3)), "cat >128");

    // Slot numbers 15 and -1 are out of range. Setting one returns null, and so does reading slot
    // 15.
    EXPECT_EQ(r->set_wcmd(15, "x"), nullptr);
    EXPECT_EQ(r->set_rcmd(-1, "x"), nullptr);
    EXPECT_EQ(r->get_rcmd(15), nullptr);
    // One character over TEMPLATE_MAX is refused and the slot stays empty, while exactly
    // TEMPLATE_MAX is accepted below.
    EXPECT_EQ(r->set_fcmd(4, std::string(TEMPLATE_MAX + 1, 'x').c_str()), nullptr);
    EXPECT_EQ(r->get_template(4, TEMPLATE_FORMAT), "");
    EXPECT_NE(r->set_fcmd(4, std::string(TEMPLATE_MAX, 'x').c_str()), nullptr);

    // A template that fits but expands past the command-line limit.
    std::string many;
    while (many.size() + 3 <= TEMPLATE_MAX) many += "%r ";
    // With this name "%r" becomes "localhost:" and 300 letters, 310 characters. Each "%r " of
    // three characters thus grows to 311, about a hundred times its length.
    resource* longname = resource::get_resource("localhost:cdrom!" + std::string(300, 'c'));
    longname->set_rcmd(2, many.c_str());
    // An overflow gives null here, the same as an empty expansion, so no shortened command is
    // handed out.
    EXPECT_EQ(longname->get_rcmd(2), nullptr);
}

TEST(ResourceTemplates, TypeChangeClearsTemplates) {
    resource* r = resource::get_resource("localhost:dvd!dvd9");
    r->set_wcmd(7, "x");
    // A new type discards the templates set for the old one, and the volume size and seek value
    // then follow the cdrom type.
    r->set_rtype(RTYPE_CDROM);
    EXPECT_EQ(r->get_template(7, TEMPLATE_WRITE), "");
    EXPECT_EQ(r->get_volsz(), 665984);
    EXPECT_EQ(r->get_seek(), 1);
}

TEST(ResourceTemplates, BinDirectoryComesFromTheMachineVariables) {
    // Written before the first use of the library in this process.
    vorntest::sh("mkdir -p /etc/default");
    // %p is this directory with "/bin" added, so "%p/vorn.tape" becomes /opt/v/bin/vorn.tape.
    vorntest::write_file("/etc/default/vorn.cfg", "VORNDIR=/opt/v\n");
    resource* r = resource::get_resource("localhost:cdrom!cdw8");
    r->set_wcmd(2, "%p/vorn.tape -arg %b -w %r");
    ASSERT_NE(r->get_wcmd(2), nullptr);
    // No block size is set in this test, so 64 is the value the resource starts with.
    EXPECT_EQ(std::string(r->get_wcmd(2)), "/opt/v/bin/vorn.tape -arg 64 -w localhost:cdw8");
}
