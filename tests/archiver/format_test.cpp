// The member format: headers byte for byte against fixtures laid out by
// offset, the checksum, long names, large numbers and the end block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "header.h"
#include "link_map.h"

using namespace vorn;

namespace {

// A 512-byte header block that starts as zeros, so a byte that no test or library call writes
// compares as 0. Neither method checks its range: offset plus length must stay within 512.
struct block {
    unsigned char b[512] = {};
    void put(size_t offset, const std::string& s) { std::memcpy(b + offset, s.data(), s.size()); }
    // Here n counts the literal's ending zero where the field has one: "0100644" is seven digits,
    // and n is 8.
    void put_bytes(size_t offset, const char* s, size_t n) { std::memcpy(b + offset, s, n); }
};

// The checksum a reader computes: signed bytes, the field as blanks.
long signed_sum(const unsigned char* b) {
    long s = 0;
    // The eight checksum bytes 148 to 155 count as 8 * 32 = 256 whatever they hold, so the sum can
    // be taken before or after the field is written.
    for (int i = 0; i < 512; ++i) s += (i >= 148 && i < 156) ? ' ' : static_cast<signed char>(b[i]);
    return s;
}

// Call this last, once the other fields are in place, because the sum covers them. It uses
// signed_sum and not the library's checksum functions, so the expected block does not lean on the
// code under test.
void put_sum(block& x) {
    char text[9];
    // The mask keeps 21 bits, which is seven octal digits; with the ending zero they fill the
    // eight-byte field exactly.
    std::snprintf(text, sizeof text, "%07lo", signed_sum(x.b) & 07777777L);
    x.put_bytes(148, text, 8);
}

std::string diff_at(const unsigned char* a, const unsigned char* b) {
    for (int i = 0; i < 512; ++i)
        if (a[i] != b[i]) return "first difference at byte " + std::to_string(i);
    return "";
}

// Sample values whose octal forms the byte-for-byte test spells out: 1000 is 01750, 100 is 0144,
// 1234 is 02322 and 1600000000 is 013727410000. Members not set here keep the defaults of
// header_fields.
header_fields regular_fields() {
    header_fields f;
    f.mode = 0100644;
    f.uid = 1000;
    f.gid = 100;
    f.size = 1234;
    f.full_size = 1234;
    f.mtime = 1600000000;
    f.volume = 1;
    return f;
}

}  // namespace

TEST(MemberFormat, RegularFileHeaderByteForByte) {
    block got;
    // The name goes in before fill_header, which stores the checksum; a name written afterwards
    // would leave that sum stale.
    ASSERT_TRUE(put_name(got.b, "dir/file.txt", true));
    fill_header(got.b, regular_fields());

    block want;
    want.put(0, "dir/file.txt");
    want.put_bytes(100, "0100644", 8);
    want.put_bytes(108, "0001750", 8);
    want.put_bytes(116, "0000144", 8);
    want.put_bytes(124, "00000002322", 12);
    want.put_bytes(136, "13727410000", 12);
    want.put_bytes(257, "000", 4);
    want.put_bytes(261, "000", 4);
    want.put_bytes(265, "00000002322", 12);
    want.put_bytes(277, "001", 4);
    want.put_bytes(281, "000", 4);
    put_sum(want);
    EXPECT_EQ(std::memcmp(got.b, want.b, 512), 0) << diff_at(got.b, want.b);
    EXPECT_TRUE(header_valid(got.b));
}

TEST(MemberFormat, DeviceEntriesCarryTheirNumbers) {
    block got;
    put_name(got.b, "dev/tty9", false);
    header_fields f = regular_fields();
    f.mode = 020620;
    f.size = f.full_size = 0;
    f.dev_major = 4;
    f.dev_minor = 9;
    fill_header(got.b, f);
    EXPECT_EQ(got.b[156], '3');
    EXPECT_STREQ(reinterpret_cast<char*>(got.b + 285), "0002011");   // 4 * 256 + 9
    EXPECT_STREQ(reinterpret_cast<char*>(got.b + 329), "0000004");
    EXPECT_STREQ(reinterpret_cast<char*>(got.b + 337), "0000011");

    // The type byte that follows from the mode alone. A regular file and a symbolic link both give
    // '\0', so a caller that wants a link sets '2' itself, as the link tests below do.
    struct { unsigned mode; char type; } kinds[] = {
        {010644, '6'}, {040755, '5'}, {060660, '4'}, {0100644, '\0'}, {0120777, '\0'}};
    for (auto k : kinds) {
        block x;
        header_fields g = regular_fields();
        g.mode = k.mode;
        fill_header(x.b, g);
        EXPECT_EQ(x.b[156], static_cast<unsigned char>(k.type)) << std::oct << k.mode;
    }
}

TEST(MemberFormat, ChecksumCountsBytesAsSigned) {
    block x;
    std::string name = "caf\xc8.txt";   // a byte of value 200
    put_name(x.b, name, true);
    fill_header(x.b, regular_fields());
    long stored = std::strtol(reinterpret_cast<char*>(x.b + 148), nullptr, 8);
    EXPECT_EQ(stored, checksum_signed(x.b));
    // The byte 200 counts as -56 when signed, so one such byte sets the two sums 200 + 56 = 256
    // apart.
    EXPECT_EQ(checksum_unsigned(x.b) - checksum_signed(x.b), 256);
    EXPECT_EQ(x.b[155], 0) << "no trailing blank after the checksum";

    // Other tar programs store the unsigned sum: the reader takes it too.
    char unsigned_text[9];
    // Rewriting the field leaves both sums as they were, since its bytes count as blanks.
    std::snprintf(unsigned_text, sizeof unsigned_text, "%07lo", checksum_unsigned(x.b));
    std::memcpy(x.b + 148, unsigned_text, 8);
    EXPECT_TRUE(header_valid(x.b));
    // This flips the lowest bit of the last octal digit. The stored number moves by 1 and, with
    // the two sums 256 apart, matches neither.
    x.b[148 + 6] ^= 1;
    EXPECT_FALSE(header_valid(x.b));
}

// Names in UTF-8 drive the signed sum below zero from about 48 bytes on;
// every header must still carry a sum that a reader counting signed bytes
// or one counting unsigned bytes accepts, and the name must read back.
TEST(MemberFormat, ChecksumOfNamesInEveryScriptAndLength) {
    struct script { const char* label; const char* character; } scripts[] = {
        {"latin", "\xc3\xa9"},           // é: two bytes
        {"cyrillic", "\xd0\x96"},        // Ж
        {"greek", "\xce\xa9"},           // Ω
        {"cjk", "\xe6\xbc\xa2"},        // 漢: three bytes
        {"emoji", "\xf0\x9f\x98\x80"},  // four bytes
        {"latin1", "\xff"},              // a single byte of 255
    };
    for (const script& sc : scripts) {
        std::string name;
        // The name grows by one whole character per round up to 400 bytes, the longest put_name
        // takes. Three-byte characters therefore stop at 399.
        while (name.size() + std::strlen(sc.character) <= 400) {
            name += sc.character;
            for (bool link_member : {false, true}) {
                // A link target has room for 170 bytes, and a name without the long form has the
                // same limit.
                if (link_member && name.size() > 170) continue;
                block x;
                if (link_member) {
                    ASSERT_TRUE(put_name(x.b, name, false));
                    ASSERT_TRUE(put_link(x.b, name));
                    // The type is set before fill_header so that the stored checksum covers it.
                    x.b[156] = '2';
                } else {
                    ASSERT_TRUE(put_name(x.b, name, true));
                }
                fill_header(x.b, regular_fields());
                SCOPED_TRACE(std::string(sc.label) + " " + std::to_string(name.size()) + " bytes" +
                             (link_member ? " with link" : ""));
                long stored = std::strtol(reinterpret_cast<char*>(x.b + 148), nullptr, 8);
                long signed_total = checksum_signed(x.b);
                // The octal field has no minus sign, so a negative signed sum is replaced by the
                // unsigned one. With these fields everything but the name adds up to 3505, and
                // each "é" adds -61 - 87 = -148. After 23 of them the sum is 101 and is stored as
                // it is; after 24, at 48 bytes, it is -47, and the unsigned sum 3505 + 24 * 364 =
                // 12241 is stored.
                EXPECT_EQ(stored, signed_total >= 0 ? signed_total : checksum_unsigned(x.b));
                EXPECT_TRUE(header_valid(x.b));
                decoded_header d = decode_header(x.b);
                EXPECT_EQ(d.name, name);
                if (link_member) {
                    EXPECT_EQ(d.link, name);
                }
            }
        }
    }
}

TEST(MemberFormat, NamesOfEveryLength) {
    // The lengths sit on both sides of the two limits: 100 bytes fill the first name field, and
    // 170 is the most that fits without the long form.
    struct { size_t length; bool long_form; } cases[] = {
        {99, false}, {100, false}, {101, false}, {170, false}, {171, true}, {338, true}, {400, true}};
    for (auto c : cases) {
        std::string name;
        // Running through the alphabet makes a piece that is dropped or put back in the wrong
        // place visible, which a name of one repeated letter would hide.
        for (size_t i = 0; i < c.length; ++i) name += static_cast<char>('a' + i % 26);
        block x;
        ASSERT_TRUE(put_name(x.b, name, true)) << c.length;
        fill_header(x.b, regular_fields());
        decoded_header d = decode_header(x.b);
        EXPECT_EQ(d.name, name) << c.length;
        EXPECT_EQ(x.b[293] == '1', c.long_form) << c.length;   // flags "100"
        if (c.long_form) {
            // In the long form the link name must read back as empty, so its first bytes stay
            // zero.
            EXPECT_EQ(x.b[157], 0);
            EXPECT_EQ(x.b[158], 0);
            EXPECT_TRUE(d.link.empty());
        }
        if (c.length == 100) {
            // A name of exactly 100 bytes runs up to byte 99 with no ending zero. A reader must
            // stop at the field's width, not look for a terminator.
            EXPECT_NE(x.b[99], 0);
            EXPECT_EQ(x.b[368], 0);
        }
    }
    std::string too_long(401, 'x');
    block x;
    EXPECT_FALSE(put_name(x.b, too_long, true));
    // The last argument of put_name allows the long form; without it 171 bytes are one too many.
    EXPECT_FALSE(put_name(x.b, std::string(171, 'x'), false)) << "links have no long form";
    EXPECT_TRUE(put_link(x.b, std::string(170, 'l')));
    EXPECT_FALSE(put_link(x.b, std::string(171, 'l')));
}

// Other tar programs' extended headers: the next member's own header is
// whole only when the records carry nothing but times.
TEST(MemberFormat, ExtendedHeadersOfOnlyTimes) {
    // A record is "length key=value" and a newline, and the length counts the whole record, its
    // own digits included: "12 path=abc" is 3 + 5 + 3 + 1 = 12. One record of another kind, or one
    // whose length does not fit, makes the answer false; an empty text gives true. A length of 0
    // must be refused, as it would never move a reader forward.
    struct { const char* records; bool only_times; } cases[] = {
        {"", true},
        {"30 mtime=1600000000.123456789\n", true},
        {"30 atime=1600000000.123456789\n30 ctime=1600000000.123456789\n", true},
        {"12 path=abc\n", false},
        {"30 mtime=1600000000.123456789\n16 linkpath=xyz\n", false},
        {"16 size=9999999\n", false},
        {"13 uid=70000\n", false},
        {"29 mtime=1600000000.123456789\n", false},   // length one short
        {"99 mtime=1\n", false},                       // length beyond the text
        {"mtime=1\n", false},
        {"0 \n", false},
    };
    for (auto c : cases) EXPECT_EQ(extended_header_only_times(c.records), c.only_times) << c.records;
    EXPECT_TRUE(known_type('0'));
    EXPECT_TRUE(known_type('\0'));
    for (char t : {'L', 'K', 'x', 'g', 'V', 'S', 'D'}) EXPECT_FALSE(known_type(t)) << t;
    // These letters are not member types by known_type, yet they are recognised as entries that
    // describe the member after them.
    for (char t : {'L', 'K', 'x'}) EXPECT_TRUE(names_next_member(t)) << t;
}

TEST(MemberFormat, LinkNamesUseBothFields) {
    block x;
    x.b[156] = '2';
    std::string target(150, 't');
    // The marker lies past the first 100 bytes of the target, so it must land in the second link
    // field, at 440 + (120 - 100).
    target[120] = 'X';
    put_name(x.b, "link", false);
    ASSERT_TRUE(put_link(x.b, target));
    header_fields f = regular_fields();
    f.mode = 0120777;
    f.size = f.full_size = 0;
    fill_header(x.b, f);
    EXPECT_EQ(decode_header(x.b).link, target);
    EXPECT_EQ(x.b[440 + 20], 'X');
}

TEST(MemberFormat, LargeSizesAndIdsAreWrittenWhole) {
    // Eleven octal digits reach 8^11 - 1, one byte short of 8 GiB, so 8ULL << 30 is the first size
    // that needs the binary form. The extra 513 is 0x201, which puts different values in the two
    // lowest bytes and shows up a wrong byte order.
    struct { unsigned long long size; bool octal; } cases[] = {
        {4ULL << 30, true}, {(8ULL << 30) - 1, true}, {8ULL << 30, false}, {(1ULL << 40) + 513, false}};
    for (auto c : cases) {
        block x;
        header_fields f = regular_fields();
        f.size = f.full_size = c.size;
        // The largest id that seven octal digits hold, 8^7 - 1.
        f.uid = 2097151;
        f.gid = 70000;
        fill_header(x.b, f);
        EXPECT_EQ(x.b[124] != 0x80, c.octal) << c.size;
        EXPECT_EQ(x.b[265] != 0x80, c.octal) << c.size;
        EXPECT_EQ(get_number(x.b + 124, 12), c.size);
        EXPECT_EQ(get_number(x.b + 265, 12), c.size);
        EXPECT_STREQ(reinterpret_cast<char*>(x.b + 108), "7777777");
        EXPECT_STREQ(reinterpret_cast<char*>(x.b + 116), "0210560");
        EXPECT_TRUE(header_valid(x.b));
        if (!c.octal) {
            // Base-256: 0x80, then the value big-endian in 11 bytes.
            unsigned long long v = 0;
            for (int i = 125; i < 136; ++i) v = v << 8 | x.b[i];
            EXPECT_EQ(v, c.size);
        }
    }
}

// Data, not a header: the checksum field holds no digit (it reads as 0) and
// the signed bytes, with the field's eight blanks, add up to 0.
TEST(MemberFormat, AChecksumFieldWithoutDigitsIsNoChecksum) {
    for (const char* field : {"", "xyz", "   ", "\x80\x80"}) {
        block x;
        // Two signed bytes of -128 cancel the 256 that the blanks add. The sum then equals the 0
        // read from a field without digits, and only the demand for a digit can reject the block.
        x.b[0] = 0x80;
        x.b[1] = 0x80;
        std::memcpy(x.b + 148, field, std::strlen(field));
        ASSERT_EQ(checksum_signed(x.b), 0) << field;
        EXPECT_FALSE(header_valid(x.b)) << field;
    }
    // A sum of 0 written out in digits is a checksum.
    block zero_sum;
    zero_sum.b[0] = 0x80;
    zero_sum.b[1] = 0x80;
    zero_sum.put_bytes(148, "0000000", 8);
    EXPECT_TRUE(header_valid(zero_sum.b));
}

TEST(MemberFormat, OctalFieldReading) {
    // Leading blanks and tabs are skipped, and reading ends at the first character that is no
    // octal digit: "129" gives 1 * 8 + 2 = 10, which is 012.
    struct { const char* text; unsigned long long value; } cases[] = {
        {"0000777", 0777}, {"  17 ", 017}, {"\t5", 5}, {"", 0}, {"abc", 0}, {"129", 012}};
    for (auto c : cases) {
        unsigned char f[12] = {};
        std::memcpy(f, c.text, std::strlen(c.text));
        EXPECT_EQ(get_number(f, sizeof f), c.value) << c.text;
    }
}

TEST(MemberFormat, EndBlockAndZeroBlock) {
    block end;
    make_end_marker(end.b);
    block want;
    // The end block is zero except for its checksum: the eight blanks alone make 256, octal 400.
    want.put_bytes(148, "0000400", 8);
    EXPECT_EQ(std::memcmp(end.b, want.b, 512), 0);
    EXPECT_TRUE(is_end_marker(end.b));
    block zero;
    EXPECT_FALSE(header_valid(zero.b));   // stored 0, sum 256: the reader's end test
    block member;
    put_name(member.b, "x", true);
    fill_header(member.b, regular_fields());
    EXPECT_FALSE(is_end_marker(member.b));
}

TEST(MemberFormat, CompressionMarkAndExtents) {
    struct { const char* mark; bool compressed; } marks[] = {{"005", false}, {"001", true}, {"333", true}};
    for (auto m : marks) {
        block x;
        fill_header(x.b, regular_fields());
        // The mark is replaced after fill_header, so the stored checksum no longer fits; this test
        // looks only at what decode_header makes of the mark.
        std::memcpy(x.b + 281, m.mark, 4);
        EXPECT_EQ(decode_header(x.b).compressed, m.compressed) << m.mark;
    }
    block old;
    fill_header(old.b, regular_fields());
    old.b[276] = 0;
    // A second layout: a lone '1' at 277 with nothing in the mark field at 281 also reads as
    // compressed.
    std::memcpy(old.b + 277, "1\0\0\0", 4);
    std::memset(old.b + 281, 0, 4);
    EXPECT_TRUE(decode_header(old.b).compressed);

    block split;
    header_fields f = regular_fields();
    // Part 2 of 3 has a successor and part 3 of 3 has none, so only the first of these two headers
    // says that the file continues.
    f.extent_no = 2;
    f.extent_count = 3;
    fill_header(split.b, f);
    EXPECT_TRUE(decode_header(split.b).continues);
    f.extent_no = 3;
    fill_header(split.b, f);
    EXPECT_FALSE(decode_header(split.b).continues);
}

TEST(HardLinks, KeyedByTheFullDeviceAndInodeNumbers) {
    // Identities that agree in their low 16 (device) or 32 (inode) bits
    // are different files.
    std::string first;
    // findlink keeps its table between calls, so the order of these lines matters. It returns 0
    // for the first name of a file, 1 with that first name in the last argument for a later one,
    // and 2 when the first name cannot be stored as a link. The third argument is the link count:
    // with 2, the second name uses up the entry.
    EXPECT_EQ(findlink(1, 0x1, 2, "a", &first), 0);
    EXPECT_EQ(findlink(1, 0x100000001ULL, 2, "b", &first), 0);
    EXPECT_EQ(findlink(0x10001, 0x1, 2, "c", &first), 0);
    EXPECT_EQ(findlink(1, 0x1, 2, "a2", &first), 1);
    EXPECT_EQ(first, "a");
    EXPECT_EQ(findlink(0x10001, 0x1, 2, "c2", &first), 1);
    EXPECT_EQ(first, "c");
    // All names seen: the entry is gone, a further name starts again.
    EXPECT_FALSE(link_known(1, 0x1));
    EXPECT_TRUE(link_known(1, 0x100000001ULL));
    // Only the length of the first name counts. "b" fits the link field, so a second name of 171
    // bytes still becomes a link to it.
    EXPECT_EQ(findlink(1, 0x100000001ULL, 2, std::string(171, 'x'), &first), 1);
    EXPECT_EQ(findlink(5, 5, 2, std::string(171, 'y'), &first), 0);
    EXPECT_EQ(findlink(5, 5, 2, "later", &first), 2) << "a first name too long for the link field";
}
