/*
 * Checks the two older label forms: a text of "/tag=value" items behind a "_lbl" member, and a
 * binary block of version 1 with little-endian numbers. Text labels go through parse_label_block
 * on a medium built by text_medium. Binary ones start from old_binary_fixture and go through
 * decode_label, the conversion to and from text_label, or the label area of a medium. The last
 * tests write a version 1 block and check that old versions cannot be combined with a member name.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ctime>

#include "base/base.h"
#include "label/label.h"
#include "label/old_label.h"
#include "label_fixture.h"

namespace {

// Builds the expected date in the machine's own time zone, as the labels state local time; the
// tests then hold in any zone. The month counts from 1 here.
int64_t local_time(int y, int mo, int d, int h, int mi) {
    struct tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    // Lets mktime find out whether daylight saving applies on that day; a fixed 0 would be an hour
    // off in summer in many zones.
    tm.tm_isdst = -1;
    return int64_t(mktime(&tm));
}

// The first bytes of a medium holding an old text label.
std::vector<uint8_t> text_medium(const std::string& items) {
    // Header, items and one zero byte, which ends the text.
    std::vector<uint8_t> m(512 + items.size() + 1, 0);
    const std::string name = "/tmp/_lbl/label";
    std::memcpy(m.data(), name.data(), name.size());
    std::memcpy(&m[512], items.data(), items.size());
    return m;
}

archive_label parse_items(const std::string& items) {
    std::vector<uint8_t> m = text_medium(items + "\n");
    archive_label l;
    // An EXPECT, since ASSERT can be used only in functions that return void. A refused label is
    // still returned, and the caller's checks then run on it.
    EXPECT_EQ(0, parse_label_block(l, m.data(), long(m.size())));
    return l;
}

TEST(OldTextLabel, TagTable) {
    struct tag_case {
        const char* items;
        std::function<void(const archive_label&)> check;
    };
    // Numbers skip blanks and stop at the first other character, so "  -40x" is -40 and "abc" is
    // 0; a level of 259 leaves version 3, its low byte. Dates may start with the month or the
    // year. Since a slash starts an item, paths are written with colons. The catalog name takes
    // its machine from sys when it has none, even if sys comes later, and from the local host when
    // there is no sys either; a middle part is dropped.
    const tag_case cases[] = {
        {"/btp=M", [](const archive_label& l) { EXPECT_EQ(LABEL_MASTER, l.kind); EXPECT_EQ(1, l.program); }},
        {"/btp=B", [](const archive_label& l) { EXPECT_EQ(LABEL_MASTER, l.kind); EXPECT_EQ(1, l.program); }},
        {"/btp=N", [](const archive_label& l) { EXPECT_EQ(LABEL_MASTER, l.kind); EXPECT_EQ(2, l.program); }},
        {"/btp=D", [](const archive_label& l) { EXPECT_EQ(LABEL_DIFFERENTIAL, l.kind); EXPECT_EQ(1, l.program); }},
        {"/btp=I/lvl=2", [](const archive_label& l) { EXPECT_EQ(LABEL_INCREMENTAL, l.kind); EXPECT_EQ(1, l.program); }},
        {"/btp=I/lvl=1", [](const archive_label& l) { EXPECT_EQ(LABEL_DIFFERENTIAL, l.kind); EXPECT_EQ(1, l.program); }},
        {"/btp=i/lvr=2", [](const archive_label& l) { EXPECT_EQ(LABEL_INCREMENTAL, l.kind); EXPECT_EQ(2, l.program); }},
        {"/btp=d", [](const archive_label& l) { EXPECT_EQ(LABEL_DATABASE, l.kind); EXPECT_EQ(2, l.program); }},
        {"/btp=S", [](const archive_label& l) { EXPECT_EQ(LABEL_HD_SCAN, l.kind); EXPECT_EQ(3, l.program); }},
        {"/btp=Q", [](const archive_label& l) { EXPECT_EQ(0, l.kind); EXPECT_EQ(0, l.program); }},
        {"/bdt=5-3-2001/btm=12:30",
         [](const archive_label& l) { EXPECT_EQ(local_time(2001, 5, 3, 12, 30), l.date); }},
        {"/bdt=2001-5-3/btm=7:05", [](const archive_label& l) { EXPECT_EQ(local_time(2001, 5, 3, 7, 5), l.date); }},
        {"/bbk=20", [](const archive_label& l) { EXPECT_EQ(20, l.block_factor); }},
        {"/bvs=  -40x", [](const archive_label& l) { EXPECT_EQ(-40, l.volume_size); }},
        {"/brn=7", [](const archive_label& l) { EXPECT_EQ(7, l.media_usage); }},
        {"/brn=abc", [](const archive_label& l) { EXPECT_EQ(0, l.media_usage); }},
        {"/lvl=259", [](const archive_label& l) { EXPECT_EQ(3, l.version); }},
        {"/lvl=2/lvr=1", [](const archive_label& l) { EXPECT_EQ(1, l.version); }},
        {"/det=1/bot=1/hbk=99",
         [](const archive_label& l) { EXPECT_EQ(1, l.det_flag); EXPECT_EQ(1, l.bootable); EXPECT_EQ(99, l.tape_block); }},
        {"/bse=usr:local", [](const archive_label& l) { EXPECT_EQ("usr/local", l.directory); }},
        {"/dbn=host:dir:cat", [](const archive_label& l) { EXPECT_EQ("host:cat", l.catalog_id); }},
        {"/dbn=host:cat", [](const archive_label& l) { EXPECT_EQ("host:cat", l.catalog_id); }},
        {"/dbn=cat/sys=sys1", [](const archive_label& l) { EXPECT_EQ("sys1:cat", l.catalog_id); }},
        {"/dbn=cat", [](const archive_label& l) { EXPECT_EQ(get_local_host_name() + ":cat", l.catalog_id); }},
        {"/bdv=host:rStp0/sys=sys1",
         [](const archive_label& l) { EXPECT_EQ("sys1:/dev/rStp0", l.resource); EXPECT_EQ("sys1", l.system_name); }},
        {"/bdv=rStp0", [](const archive_label& l) { EXPECT_EQ("/dev/rStp0", l.resource); }},
        {"/bmd=9/zzz=1/set=s1", [](const archive_label& l) { EXPECT_EQ(0, l.kind); EXPECT_EQ(1, l.expert_mode); }},
    };
    for (const tag_case& c : cases) {
        // Names the failing row, as the checks all sit in lambdas.
        SCOPED_TRACE(c.items);
        c.check(parse_items(c.items));
    }
}

// Without btm the hour is taken from the clock and the seconds are set to 0. The clock is read
// before parsing, to have an hour to compare with.
TEST(OldTextLabel, DayAloneKeepsTheCurrentTimeOfDay) {
    time_t before = time(nullptr);
    archive_label l = parse_items("/bdt=2001-5-3");
    struct tm now {};
    localtime_r(&before, &now);
    struct tm got {};
    time_t t = time_t(l.date);
    localtime_r(&t, &got);
    // struct tm counts years from 1900 and months from 0, so 2001 is 101 and May is 4.
    EXPECT_EQ(101, got.tm_year);
    EXPECT_EQ(4, got.tm_mon);
    EXPECT_EQ(3, got.tm_mday);
    EXPECT_EQ(0, got.tm_sec);
    EXPECT_EQ(now.tm_hour, got.tm_hour);
}

TEST(OldTextLabel, TwoDigitYearGivesNoDate) { EXPECT_EQ(0, parse_items("/bdt=5-3-01").date); }

// Two long values in a row: the first is cut to its field, and the item after it is still found.
TEST(OldTextLabel, LongValuesStayWithinTheirFields) {
    archive_label l = parse_items("/sys=" + std::string(300, 's') + "/bse=" + std::string(300, 'd'));
    EXPECT_EQ(LABEL_SYSTEM_NAME_MAX, l.system_name.size());
    EXPECT_EQ(LABEL_DIRECTORY_MAX, l.directory.size());
}

TEST(OldTextLabel, TruncatedTextLabelIsRefused) {
    std::vector<uint8_t> m = text_medium("/btp=M");
    archive_label l;
    // The buffer holds 519 bytes, but the length argument says 300, less than the header alone.
    // The argument has to decide.
    EXPECT_EQ(1, parse_label_block(l, m.data(), 300));
    EXPECT_EQ(0, l.kind);
}

// An old binary label (version 1) at the offsets of the format table.
block_writer old_binary_fixture() {
    // Starts zeroed, so bytes not written here are 0 in both the fixture and the comparison after
    // writing back.
    block_writer w(LABEL_OLD_BLOCK_SIZE);
    w.le(0, 1, 1);
    w.text(1, "set1");
    w.bytes[66] = 'x';  // spare text
    w.text(323, "/dev/rct0");
    w.bytes[388] = 'N';
    w.le(389, 988893000, 4);
    // A size in bytes, unlike the block factor of a decoded label: 10240 / 512 = 20.
    w.le(393, 10240, 4);
    w.le(397, 150000, 4);
    w.le(401, 12, 2);
    w.text(403, "sys1");
    w.text(435, "host:dir/N1999");
    w.text(821, "/home");
    w.le(949, uint64_t(-1), 4);
    w.le(953, 1, 2);
    w.le(955, 1, 1);
    w.bytes[956] = 0xaa;  // spare block
    w.bytes[986] = 0x55;
    return w;
}

// The decoded label is not a plain copy of the fields. The letter N gives both kind and program,
// the catalog loses its directory ("host:dir/N1999" becomes "host:N1999"), and the device gets the
// system name in front.
TEST(OldBinaryLabel, FixtureDecodes) {
    block_writer w = old_binary_fixture();
    archive_label l;
    ASSERT_EQ(0, decode_label(l, w.data(), long(w.bytes.size())));
    EXPECT_EQ(1, l.version);
    EXPECT_EQ(LABEL_MASTER, l.kind);
    EXPECT_EQ(LABEL_PROG_NIGHTLY, l.program);
    EXPECT_EQ(0, l.program_version);
    EXPECT_EQ(988893000, l.date);
    EXPECT_EQ(20, l.block_factor);
    EXPECT_EQ(150000, l.volume_size);
    EXPECT_EQ(12, l.media_usage);
    EXPECT_EQ("sys1", l.system_name);
    EXPECT_EQ("host:N1999", l.catalog_id);
    EXPECT_EQ("/home", l.directory);
    EXPECT_EQ("sys1:/dev/rct0", l.resource);
    EXPECT_EQ(-1, l.tape_block);
    EXPECT_EQ(1, l.partition);
    EXPECT_EQ(1, l.det_flag);
    EXPECT_EQ(1, l.expert_mode);

    text_label t;
    // This form keeps the values as stored, spare bytes included, which is why writing it back can
    // reproduce the block exactly. The decoded label could not, as it has dropped the catalog's
    // directory.
    old_label_to_text_form(t, w.data());
    EXPECT_EQ("set1", t.set_name);
    EXPECT_EQ('x', t.spare_text[0]);
    EXPECT_EQ(0xaa, t.spare_block[0]);
    uint8_t again[LABEL_OLD_BLOCK_SIZE];
    text_form_to_old_label(again, t);
    EXPECT_EQ(0, std::memcmp(again, w.data(), sizeof again));
}

TEST(OldBinaryLabel, FullWidthTextLosesItsLastCharacter) {
    block_writer w = old_binary_fixture();
    // Fills all 32 bytes from 403 to 434 and leaves no NUL; the catalog text starts at 435. The
    // reader must stop by itself and keeps 31 characters.
    std::memset(&w.bytes[403], 'S', 32);
    text_label t;
    old_label_to_text_form(t, w.data());
    EXPECT_EQ(std::string(31, 'S'), t.system_name);
}

TEST(OldBinaryLabel, TruncatedBlockIsRefused) {
    block_writer w = old_binary_fixture();
    archive_label l;
    // 600 bytes end before the directory at 821 and the numbers behind it.
    EXPECT_EQ(1, decode_label(l, w.data(), 600));
    // decode_label_record takes no length and refuses version 1 even when the buffer holds a whole
    // block. Old blocks go through decode_label.
    EXPECT_EQ(1, decode_label_record(l, w.data()));
    EXPECT_EQ("", l.system_name);
}

TEST(OldBinaryLabel, FoundInTheLabelAreaOfAMedium) {
    // The label member's header, then the old binary record: the label
    // area holds both; 1024 bytes do not.
    std::vector<uint8_t> medium(LABEL_RECORD_SIZE, 0);
    // The member is also recognised under a relative name.
    const std::string name = "./Vornsafe.lbl";
    std::memcpy(medium.data(), name.data(), name.size());
    block_writer w = old_binary_fixture();
    medium.insert(medium.end(), w.data(), w.data() + LABEL_OLD_BLOCK_SIZE);
    // Ties the constant to its parts: an area of this size holds the header and the longest record
    // that follows it here.
    ASSERT_EQ(LABEL_AREA_SIZE, medium.size());
    archive_label l;
    ASSERT_EQ(0, parse_label_block(l, medium.data(), long(LABEL_AREA_SIZE)));
    EXPECT_EQ(1, l.version);
    EXPECT_EQ("sys1", l.system_name);
    // Past the header only 512 bytes remain, too few for the old block, so a reader that fetches
    // just 1024 bytes cannot decode these labels.
    EXPECT_EQ(1, parse_label_block(l, medium.data(), 1024));
}

TEST(OldBinaryLabel, WrittenForOldVersions) {
    archive_label in;
    in.version = 1;
    in.kind = LABEL_INCREMENTAL;
    in.program = LABEL_PROG_VORNMENU;
    in.block_factor = 20;
    in.system_name = "sys1";
    in.resource = "/dev/rct0";
    in.date = 988893000;
    uint8_t block[LABEL_OLD_BLOCK_SIZE];
    // Version 1 needs the larger old block. A buffer of 512 bytes, enough for the newer versions,
    // is refused.
    EXPECT_EQ(1, encode_label_record(block, 512, in));
    ASSERT_EQ(0, encode_label_record(block, sizeof block, in));
    // Kind and program are merged into one letter at 388, upper case for this pair.
    EXPECT_EQ('I', block[388]);
    EXPECT_EQ(1, block[0]);
    archive_label out;
    ASSERT_EQ(0, decode_label(out, block, sizeof block));
    EXPECT_EQ(LABEL_INCREMENTAL, out.kind);
    EXPECT_EQ(20, out.block_factor);
    // Not what went in: decoding puts the system name before the device, so resource does not
    // survive the round trip unchanged.
    EXPECT_EQ("sys1:/dev/rct0", out.resource);
    EXPECT_EQ(988893000, out.date);
}

TEST(OldBinaryLabelDeathTest, PrefixWithOldVersionIsInternalError) {
    archive_label in;
    in.version = 0;
    uint8_t block[LABEL_OLD_BLOCK_SIZE];
    std::string name;
    // Asking for a member name with an old version ends the process with status 44, so the call
    // runs in a child process. The bars are escaped because the message is matched as a regular
    // expression.
    EXPECT_EXIT(cnvtlog_datassl(block, sizeof block, in, "/tmp", &name), ::testing::ExitedWithCode(44),
                "cnvtlog_datassl: pfx \\|\\| lname");
}

}  // namespace
