/*
 * Checks label records in both directions. Some tests encode a filled label and decode it back,
 * while the fixture test builds the bytes by hand at fixed offsets, decodes them and encodes the
 * result again to compare the blocks. Further tests put a record behind a member header and run it
 * through parse_label_block, feed in short, unknown or random input, and check the queries that
 * turn a label's names into paths and machine names. sample_label supplies the input and
 * expect_same compares most fields; what expect_same leaves out, the tests check themselves where
 * it matters.
 */
#include <gtest/gtest.h>

#include <random>

#include "label/label.h"
#include "label_fixture.h"

namespace {

// Gives the text fields different values, so two texts swapped by the encoder or decoder fail the
// comparison. The second argument goes into incremental_number, which together with kind decides
// how many dependencies the record carries.
archive_label sample_label(int kind, int incremental) {
    archive_label l;
    l.version = 3;
    l.media_id = 0x0123456789abcdefULL;
    l.program = LABEL_PROG_NIGHTLY;
    l.program_version = LABEL_PV_CURRENT;
    l.device_type = LABEL_DEV_TAPE;
    l.kind = kind;
    l.date = 988893000;
    l.media_usage = 200;
    l.volume_size = 0x12345678ALL;  // needs all 5 bytes
    // More than 65535, so it needs more than two bytes. A version 2 record has two bytes for this
    // field, and the test of that version replaces the value.
    l.tape_block = 77777;
    l.block_factor = 126;
    l.det_flag = 1;
    l.bootable = 1;
    l.partition = 2;
    l.expert_mode = 1;
    l.system_name = "sys1";
    l.catalog_id = "host:N20010503123000";
    l.directory = "/home";
    l.resource = "host:tape0";
    l.barcode = "BC0001";
    l.base_date = 988800000;
    l.incremental_number = incremental;
    // One second apart, so a dependency stored or read at the wrong index shows up. All slots are
    // filled, even those that the record will not carry.
    for (int i = 0; i < LABEL_DEPENDENCIES_MAX; i++)
        l.dependencies[i].date = 988000000 + i;
    l.domain_name = "dom";
    l.domain_desc = "the domain";
    l.sequence_name = "host:seq";
    l.sequence_desc = "the sequence";
    l.job_name = "job";
    l.job_desc = "the job";
    return l;
}

// Compares what a record keeps for any kind of label. Left out are extra_id, base_date,
// incremental_number, the dependency names and the v4 fields, because some depend on kind or
// version; a test that needs them compares them itself. deps is the number of leading dependencies
// to compare.
void expect_same(const archive_label& a, const archive_label& b, int deps) {
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.media_id, b.media_id);
    EXPECT_EQ(a.program, b.program);
    EXPECT_EQ(a.program_version, b.program_version);
    EXPECT_EQ(a.device_type, b.device_type);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.media_usage, b.media_usage);
    EXPECT_EQ(a.volume_size, b.volume_size);
    EXPECT_EQ(a.tape_block, b.tape_block);
    EXPECT_EQ(a.block_factor, b.block_factor);
    EXPECT_EQ(a.det_flag, b.det_flag);
    EXPECT_EQ(a.bootable, b.bootable);
    EXPECT_EQ(a.partition, b.partition);
    EXPECT_EQ(a.expert_mode, b.expert_mode);
    EXPECT_EQ(a.system_name, b.system_name);
    EXPECT_EQ(a.catalog_id, b.catalog_id);
    EXPECT_EQ(a.directory, b.directory);
    EXPECT_EQ(a.resource, b.resource);
    EXPECT_EQ(a.barcode, b.barcode);
    EXPECT_EQ(a.domain_name, b.domain_name);
    EXPECT_EQ(a.domain_desc, b.domain_desc);
    EXPECT_EQ(a.sequence_name, b.sequence_name);
    EXPECT_EQ(a.sequence_desc, b.sequence_desc);
    EXPECT_EQ(a.job_name, b.job_name);
    EXPECT_EQ(a.job_desc, b.job_desc);
    for (int i = 0; i < deps; i++)
        EXPECT_EQ(a.dependencies[i].date, b.dependencies[i].date) << "dependency " << i;
}

TEST(LabelRecord, Version3RoundTripsForEveryKindAndLevel) {
    // The levels lie on both sides of the dependency limit: an incremental label with number 2 has
    // three dependencies, while number 9 is held at seven. Running them with the other kinds as
    // well shows that a leftover number does not disturb records that have no use for it.
    for (int kind = 0; kind <= 7; kind++)
        for (int level : {0, 1, 2, 6, 9}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " level " + std::to_string(level));
            archive_label in = sample_label(kind, level);
            uint8_t block[LABEL_RECORD_SIZE];
            std::string name;
            // Encodes the record and also builds the member name from the prefix. An ASSERT,
            // because the block is uninitialised until this succeeds and decoding it would mean
            // nothing.
            ASSERT_EQ(0, cnvtlog_datassl(block, sizeof block, in, "/tmp", &name));
            EXPECT_EQ("/tmp/Vornsafe.lbl", name);
            archive_label out;
            ASSERT_EQ(0, decode_label_record(out, block));
            // Counted from the input rather than from the decoded label, so a wrongly decoded kind
            // or number cannot shrink the comparison.
            const int deps = label_dependency_count(in);
            expect_same(in, out, deps);
            // The base date survives for these two kinds. For the others it decodes to 0 although
            // sample_label sets it, so a caller cannot rely on base_date without looking at kind.
            if (kind == LABEL_DIFFERENTIAL || kind == LABEL_INCREMENTAL) {
                EXPECT_EQ(in.base_date, out.base_date);
                // Dependencies past the count are not in the record.
                for (int i = deps; i < LABEL_DEPENDENCIES_MAX; i++)
                    EXPECT_EQ(0, out.dependencies[i].date);
            } else {
                EXPECT_EQ(0, out.base_date);
            }
            // The number is compared for incremental labels alone; nothing is promised here about
            // what the other kinds decode to.
            if (kind == LABEL_INCREMENTAL) {
                EXPECT_EQ(level, out.incremental_number);
            }
        }
}

// An incremental label has one dependency more than its number, up to seven: 2 gives 3, and 9
// gives 7 rather than 10. A differential label has one and a master label none, whatever the
// number says.
TEST(LabelRecord, DependencyCountFollowsIncrementalNumber) {
    EXPECT_EQ(3, label_dependency_count(sample_label(LABEL_INCREMENTAL, 2)));
    EXPECT_EQ(7, label_dependency_count(sample_label(LABEL_INCREMENTAL, 9)));
    EXPECT_EQ(1, label_dependency_count(sample_label(LABEL_DIFFERENTIAL, 9)));
    EXPECT_EQ(0, label_dependency_count(sample_label(LABEL_MASTER, 9)));
}

TEST(LabelRecord, Versions2And4RoundTrip) {
    archive_label in = sample_label(LABEL_INCREMENTAL, 2);
    in.tape_block = 1234;  // version 2 keeps 2 bytes
    in.v4_byte = 200;
    // Negative, to exercise sign extension from three bytes: -5000 is stored as ff ec 78. Likewise
    // v4_small is a signed byte, -3 being fd, while v4_byte is unsigned and must not turn 200 into
    // -56.
    in.v4_number = -5000;
    in.v4_flag = 1;
    in.v4_small = -3;
    // The same input serves both versions. The version 2 record is therefore encoded from a label
    // whose v4 fields are set, which shows that they are dropped.
    for (int version : {2, 4}) {
        in.version = version;
        uint8_t block[LABEL_RECORD_SIZE];
        ASSERT_EQ(0, encode_label_record(block, sizeof block, in));
        EXPECT_EQ(version, block[0]);
        archive_label out;
        // These versions decode with a length of 0, so that value does not mean an empty block
        // here.
        ASSERT_EQ(0, decode_label(out, block, 0));
        // Incremental number 2 means three dependencies.
        expect_same(in, out, 3);
        if (version == 4) {
            EXPECT_EQ(200, out.v4_byte);
            EXPECT_EQ(-5000, out.v4_number);
            EXPECT_EQ(1, out.v4_flag);
            EXPECT_EQ(-3, out.v4_small);
        } else {
            EXPECT_EQ(0, out.v4_byte);
            EXPECT_EQ(0, out.v4_flag);
        }
    }
}

// Each version's fixed part at the offsets of the format table.
struct fixed_offsets {
    // Byte positions from the start of the record, except version and tape_width, which is the
    // width of tape_block in bytes. Fields that sit at the same place in all three versions are
    // not listed.
    int version, tape_block, tape_width, block_factor, volume_size, media_id, flags_a, texts;
};
// Version 3 widens tape_block from two bytes to four, which moves all that follows by two: 18
// becomes 20, 33 becomes 35. Version 4 puts five more bytes after the media id, at 35 to 39, so
// its flags start at 40. The texts follow two flag bytes in each version.
const fixed_offsets FIXTURE_OFFSETS[] = {
    {2, 16, 2, 18, 20, 25, 33, 35},
    {3, 16, 4, 20, 22, 27, 35, 37},
    {4, 16, 4, 20, 22, 27, 40, 42},
};

TEST(LabelRecord, DecodesFixturesOfEachVersion) {
    for (const fixed_offsets& f : FIXTURE_OFFSETS) {
        SCOPED_TRACE("version " + std::to_string(f.version));
        block_writer w(LABEL_RECORD_SIZE);
        w.be(0, f.version, 1);
        w.be(1, 2, 1);                        // Vorn.Nightly
        w.be(2, 2, 1);                        // 01.02.00+
        w.be(3, 988893000, 4);                // date
        w.be(7, 42, 8);                       // extra id
        w.be(15, 250, 1);                     // media usage, unsigned
        // be() keeps the low bytes, so this writes ff ff for version 2 and ff ff ff ff for the
        // others. Both must decode to -1, not to 65535.
        w.be(size_t(f.tape_block), uint64_t(-1), f.tape_width);
        w.be(size_t(f.block_factor), 20, 2);
        // Five different bytes, so a wrong order or a lost byte changes the value. The media id
        // below has its top bit set, which would show a signed conversion.
        w.be(size_t(f.volume_size), 0x0102030405ULL, 5);
        w.be(size_t(f.media_id), 0xfedcba9876543210ULL, 8);
        if (f.version == 4) {
            w.be(35, 0xfe, 1);
            w.be(36, 0xfffffe, 3);  // -2
            w.be(39, 0x81, 1);      // -127
        }
        // Gives 0x94: the top bit is bootable, the device type starts at bit 2, and the low two
        // bits hold the partition. Zero there decodes to -1.
        w.be(size_t(f.flags_a), 0x80 | (5 << 2) | 0, 1);           // bootable, DVD, no partition
        // Gives 0x34, or 0x74 for version 4, with the kind in the low bits.
        w.be(size_t(f.flags_a) + 1, 4 | 0x10 | 0x20 | (f.version == 4 ? 0x40 : 0), 1);  // incremental, det, expert, v4 flag
        // The texts have no fixed places: each starts right after the NUL of the one before, so a
        // single wrong length shifts all that follows. In version 3 "sys1" starts at 37, "/base"
        // at 42 and the catalog id at 48, and the base date lands at 76. The order differs from
        // the order of assignments in sample_label.
        size_t p = size_t(f.texts);
        p = w.text(p, "sys1");
        p = w.text(p, "/base");
        p = w.text(p, "cathost:N1");
        p = w.text(p, "seq");
        p = w.text(p, "host:res");
        p = w.text(p, "BAR");
        w.be(p, 988000000, 4), p += 4;  // base date
        w.be(p, 1, 1), p += 1;          // incremental number 1: two dependencies
        // A dependency is a four-byte date followed by its name; an empty name still takes its
        // NUL. For version 3 the first starts at 81 and the second at 86.
        w.be(p, 987000000, 4), p = w.text(p + 4, "");
        w.be(p, 987500000, 4), p = w.text(p + 4, "");
        p = w.text(p, "dom");
        p = w.text(p, "job");
        p = w.text(p, "seq desc");
        p = w.text(p, "dom desc");
        w.text(p, "job desc");

        archive_label l;
        ASSERT_EQ(0, decode_label(l, w.data(), LABEL_RECORD_SIZE));
        EXPECT_EQ(f.version, l.version);
        EXPECT_EQ(2, l.program);
        EXPECT_EQ(2, l.program_version);
        EXPECT_EQ(988893000, l.date);
        // The one check of extra_id, since expect_same does not compare it.
        EXPECT_EQ(42, l.extra_id);
        EXPECT_EQ(250, l.media_usage);
        EXPECT_EQ(-1, l.tape_block);
        EXPECT_EQ(20, l.block_factor);
        EXPECT_EQ(0x0102030405LL, l.volume_size);
        EXPECT_EQ(0xfedcba9876543210ULL, l.media_id);
        EXPECT_EQ(1, l.bootable);
        EXPECT_EQ(5, l.device_type);
        EXPECT_EQ(-1, l.partition);
        EXPECT_EQ(LABEL_INCREMENTAL, l.kind);
        EXPECT_EQ(1, l.det_flag);
        EXPECT_EQ(1, l.expert_mode);
        EXPECT_EQ(f.version == 4 ? 1 : 0, l.v4_flag);
        if (f.version == 4) {
            EXPECT_EQ(0xfe, l.v4_byte);
            EXPECT_EQ(-2, l.v4_number);
            EXPECT_EQ(-127, l.v4_small);
        }
        EXPECT_EQ("sys1", l.system_name);
        EXPECT_EQ("/base", l.directory);
        EXPECT_EQ("cathost:N1", l.catalog_id);
        EXPECT_EQ("seq", l.sequence_name);
        EXPECT_EQ("host:res", l.resource);
        EXPECT_EQ("BAR", l.barcode);
        EXPECT_EQ(988000000, l.base_date);
        EXPECT_EQ(1, l.incremental_number);
        EXPECT_EQ(987000000, l.dependencies[0].date);
        EXPECT_EQ(987500000, l.dependencies[1].date);
        // The count of two ends the list, so the third slot keeps its cleared value instead of
        // taking the bytes of "dom" as a date.
        EXPECT_EQ(0, l.dependencies[2].date);
        EXPECT_EQ("dom", l.domain_name);
        EXPECT_EQ("job", l.job_name);
        EXPECT_EQ("seq desc", l.sequence_desc);
        EXPECT_EQ("dom desc", l.domain_desc);
        EXPECT_EQ("job desc", l.job_desc);

        // Encoding the decoded label gives back the fixture byte for byte.
        uint8_t again[LABEL_RECORD_SIZE];
        ASSERT_EQ(0, encode_label_record(again, sizeof again, l));
        // Compares the whole block, and again starts uninitialised, so the encoder has to zero the
        // space after the last text too.
        EXPECT_EQ(0, std::memcmp(again, w.data(), LABEL_RECORD_SIZE));
    }
}

// An empty or null prefix gives a name directly under the root, and a prefix that already ends in
// a slash does not get a second one.
TEST(LabelRecord, MemberNameFromPrefix) {
    EXPECT_EQ("/Vornsafe.lbl", label_member_name(""));
    EXPECT_EQ("/Vornsafe.lbl", label_member_name(nullptr));
    EXPECT_EQ("/tmp/Vornsafe.lbl", label_member_name("/tmp"));
    EXPECT_EQ("/tmp/Vornsafe.lbl", label_member_name("/tmp/"));
}

TEST(LabelRecord, UnknownProgramVersionIsRefused) {
    archive_label in = sample_label(LABEL_MASTER, 0);
    uint8_t block[LABEL_RECORD_SIZE];
    // The last two arguments may be null when no member name is wanted.
    encode_label_v3(block, in, nullptr, nullptr);
    block[2] = 3;
    archive_label out;
    EXPECT_EQ(1, decode_label_v3(out, block, 0));
    // The value is stored before it is refused, so a label handed to decode_label_v3 can hold
    // partial content after a failure. Look at the return value before using it.
    EXPECT_EQ(3, out.program_version);
    // The refusal also comes through decode_label, here with a negative length.
    EXPECT_EQ(1, decode_label(out, block, -1));
}

// With their NULs the three descriptions need 768 bytes, more than the 512-byte block. They are
// stored in the order sequence, domain, job: the first fits whole, the second gets the roughly 150
// bytes that are left, and the third gets nothing.
TEST(LabelRecord, LongTextsAreCutAtTheBlockEnd) {
    archive_label in = sample_label(LABEL_MASTER, 0);
    in.job_desc = std::string(255, 'j');
    in.domain_desc = std::string(255, 'd');
    in.sequence_desc = std::string(255, 's');
    uint8_t block[LABEL_RECORD_SIZE];
    encode_label_v3(block, in, nullptr, nullptr);
    // The cut keeps a NUL in the last byte, so a reader of the last text stops inside the block.
    EXPECT_EQ(0, block[511]);
    archive_label out;
    ASSERT_EQ(0, decode_label_record(out, block));
    EXPECT_EQ(in.sequence_desc, out.sequence_desc);
    EXPECT_FALSE(out.domain_desc.empty());
    EXPECT_LT(out.domain_desc.size(), in.domain_desc.size());
    EXPECT_TRUE(out.job_desc.empty());
}

TEST(LabelRecord, FieldsBeyondTheirWidthAreCutWhenWritten) {
    archive_label in = sample_label(LABEL_MASTER, 0);
    in.system_name = std::string(80, 'x');
    uint8_t block[LABEL_RECORD_SIZE];
    encode_label_v3(block, in, nullptr, nullptr);
    archive_label out;
    ASSERT_EQ(0, decode_label_record(out, block));
    EXPECT_EQ(std::string(LABEL_SYSTEM_NAME_MAX, 'x'), out.system_name);
    // The directory follows the system name directly, so its correct value shows that the
    // shortened name was closed with a NUL and that the next text starts right behind it.
    EXPECT_EQ("/home", out.directory);
}

TEST(LabelBlock, MemberFollowedByRecord) {
    archive_label in = sample_label(LABEL_DIFFERENTIAL, 0);
    std::vector<uint8_t> medium(1024, 0);
    std::string name;
    // The record goes to the second 512 bytes first, because this call also yields the member name
    // that the header needs. The name is copied without a NUL; the zeroed medium supplies it.
    cnvtlog_datassl(&medium[512], 512, in, "/usr/lib/vorn/database", &name);
    std::memcpy(medium.data(), name.data(), name.size());
    archive_label out;
    ASSERT_EQ(0, parse_label_block(out, medium.data(), long(medium.size())));
    // A differential label has one dependency, even with number 0.
    expect_same(in, out, 1);
}

TEST(LabelBlock, BadBlocksLeaveTheLabelCleared) {
    struct bad_case {
        const char* why;
        std::string name;
        int version;
        long length;
    };
    const bad_case cases[] = {
        {"unknown version byte", "/Vornsafe.lbl", 7, 1024},
        {"no label member", "/etc/passwd", 3, 1024},
        {"header only, no record", "/Vornsafe.lbl", 3, 512},
        {"shorter than a header", "/Vornsafe.lbl", 3, 40},
        {"old binary form cut short", "/Vornsafe.lbl", 1, 512 + 900},
        {"old text form without content", "/tmp/_lbl/x", 0, 512},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.why);
        // At least 1024 bytes, so that the writes below fit even when the case is shorter; the
        // copy in given then has the real length.
        std::vector<uint8_t> medium(size_t(c.length) > 1024 ? size_t(c.length) : 1024, 0);
        std::memcpy(medium.data(), c.name.data(), c.name.size());
        // The version byte is the first one after the header. A case of 512 bytes or less has no
        // such byte to hand over.
        if (c.length > 512)
            medium[512] = uint8_t(c.version);
        // Exactly length bytes, so the sanitizer sees any read past them.
        std::vector<uint8_t> given(medium.begin(), medium.begin() + c.length);
        archive_label out;
        // Old content must go even when parsing fails, so that a caller reusing one label does not
        // see the previous medium. The cleared state is not all zeros: directory is "/" and
        // tape_block is -1.
        out.system_name = "stale";
        EXPECT_EQ(1, parse_label_block(out, given.data(), c.length));
        EXPECT_EQ(0, out.kind);
        EXPECT_EQ("", out.system_name);
        EXPECT_EQ("/", out.directory);
        EXPECT_EQ(-1, out.tape_block);
    }
}

TEST(LabelBlock, RandomBytesAreRefusedOrDecodedWithinBounds) {
    // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
    std::mt19937 rng(5);
    for (int round = 0; round < 300; round++) {
        std::vector<uint8_t> bytes(1024);
        for (auto& b : bytes)
            b = uint8_t(rng());
        archive_label l;
        // Refused because the noise at the start does not name a label member.
        EXPECT_EQ(1, parse_label_block(l, bytes.data(), long(bytes.size())));
        // A record that claims a known version but holds noise decodes to
        // texts no longer than their fields.
        bytes[0] = uint8_t(2 + round % 3);
        // Versions 2 to 4 go with program versions 0 to 2, because 3 would be refused before the
        // texts are reached.
        bytes[2] = uint8_t(round % 3);
        // From 1 to 512 bytes, so records are cut at many places. The copy has exactly that
        // length, which lets a sanitizer notice a read past it.
        const long length = 1 + long(rng() % 512);
        std::vector<uint8_t> record(bytes.begin(), bytes.begin() + length);
        // The result is ignored, as noise may be accepted or refused. What counts is that no text
        // outgrows its field either way.
        decode_label(l, record.data(), length);
        EXPECT_LE(l.system_name.size(), LABEL_SYSTEM_NAME_MAX);
        EXPECT_LE(l.catalog_id.size(), LABEL_CATALOG_ID_MAX);
        EXPECT_LE(l.directory.size(), LABEL_DIRECTORY_MAX);
        EXPECT_LE(l.resource.size(), LABEL_RESOURCE_MAX);
        EXPECT_LE(l.barcode.size(), LABEL_BARCODE_MAX);
        EXPECT_LE(l.job_desc.size(), LABEL_DESC_MAX);
        for (const auto& d : l.dependencies)
            EXPECT_LE(d.name.size(), LABEL_DEP_NAME_MAX);
    }
}

// The part after the colon becomes the last component of the path. A hyphen, slash, space or
// semicolon, or a name that is just one or two dots, gives the fixed name no_database instead. A
// dot inside a name is allowed, as in a.b.
TEST(LabelQuery, DatabasePathRefusesNamesLeavingTheCatalogDirectory) {
    const std::pair<const char*, const char*> cases[] = {
        {"host:N20010503123000", "/usr/lib/vorn/database/N20010503123000"},
        {"N1", "/usr/lib/vorn/database/N1"},
        {"host:a-b", "/usr/lib/vorn/database/no_database"},
        {"host:..", "/usr/lib/vorn/database/no_database"},
        {"host:.", "/usr/lib/vorn/database/no_database"},
        {"host:../../etc/passwd", "/usr/lib/vorn/database/no_database"},
        {"host:x;rm -rf /", "/usr/lib/vorn/database/no_database"},
        {"host:a.b", "/usr/lib/vorn/database/a.b"},
    };
    for (const auto& c : cases) {
        archive_label l;
        l.catalog_id = c.first;
        EXPECT_STREQ(c.second, label_database_path(l)) << c.first;
    }
}

// The catalog machine keeps its capitals, while the machine in a sequence id is lowercased:
// "Beta:weekly" becomes "beta:vsequence/weekly". No sequence name, a path in the name or a bad
// machine name gives a null pointer, so callers must test for it.
TEST(LabelQuery, MachinesAndSequenceIds) {
    archive_label l;
    l.catalog_id = "Host:N1";
    EXPECT_STREQ("Host", label_database_machine(l));
    EXPECT_EQ("N1", label_database_name(l));
    EXPECT_EQ(nullptr, label_sequence_id(l));
    l.sequence_name = "Beta:weekly";
    EXPECT_STREQ("beta:vsequence/weekly", label_sequence_id(l));
    l.sequence_name = "beta:../../../etc/x";
    EXPECT_EQ(nullptr, label_sequence_id(l));
    l.sequence_name = "be;ta:x";
    EXPECT_EQ(nullptr, label_sequence_id(l));
    EXPECT_TRUE(label_machine_name_ok("beta.example_1"));
    // A leading hyphen is refused because a command given this name could take it for an option.
    EXPECT_FALSE(label_machine_name_ok("-oProxyCommand=x"));
    EXPECT_FALSE(label_machine_name_ok("a b"));
    EXPECT_FALSE(label_machine_name_ok(""));
}

// The last argument is the number of leading colons to keep. With 1, the colon between a machine
// and its path survives and the later ones become slashes.
TEST(LabelQuery, ColonsToSlashes) {
    std::string out;
    colons_to_slashes(out, "a:b:c:d", 0);
    EXPECT_EQ("a/b/c/d", out);
    colons_to_slashes(out, "a:b:c:d", 1);
    EXPECT_EQ("a:b/c/d", out);
}

}  // namespace
