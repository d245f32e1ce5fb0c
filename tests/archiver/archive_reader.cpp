/*
 * Turns the bytes of an archive into members that tests can compare with the real files.
 * read_archive walks the image in 512-byte blocks, has read_header decode each header, and takes
 * the data blocks that follow. It stops at the end block or at the first error, keeping the
 * members read so far, so a volume cut inside the archive can still be examined.
 */
#include "archive_reader.h"

#include <cstring>

namespace archive_test {

namespace {

// A field filled to its last byte has no closing zero, so the length is bounded by n.
std::string text(const unsigned char* p, size_t n) {
    size_t len = 0;
    while (len < n && p[len]) ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
}

// The checksum's own eight bytes, 148 to 155, count as blanks because the sum is made before it is
// stored. Bytes from 128 up count as negative: 0xc3 adds -61.
long signed_sum(const unsigned char* b) {
    long sum = 0;
    for (int i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<signed char>(b[i]);
    return sum;
}

long unsigned_sum(const unsigned char* b) {
    long sum = 0;
    for (int i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : b[i];
    return sum;
}

bool all_zero(const unsigned char* b) {
    for (int i = 0; i < 512; ++i)
        if (b[i]) return false;
    return true;
}

}  // namespace

// Needs len of at least 1. Octal "0000644" gives 420, and the base-256 bytes 80 00 01 00 give 256.
// A field without digits gives 0.
unsigned long long field(const unsigned char* p, size_t len) {
    unsigned long long v = 0;
    if (p[0] & 0x80) {
        for (size_t i = 1; i < len; ++i) v = v << 8 | p[i];
        return v;
    }
    size_t i = 0;
    while (i < len && (p[i] == ' ' || p[i] == '\t')) ++i;
    for (; i < len && p[i] >= '0' && p[i] <= '7'; ++i) v = v * 8 + (p[i] - '0');
    return v;
}

member read_header(const unsigned char* b) {
    member m;
    m.mode = field(b + 100, 8);
    m.uid = field(b + 108, 8);
    m.gid = field(b + 116, 8);
    m.size = field(b + 124, 12);
    m.mtime = field(b + 136, 12);
    long sum = signed_sum(b);
    // Names with many bytes above 127 can push the signed sum below zero, which the octal field
    // cannot show; the unsigned sum is expected then.
    m.checksum_ok = static_cast<long>(field(b + 148, 8)) == (sum >= 0 ? sum : unsigned_sum(b));
    m.type = static_cast<char>(b[156]);
    m.extent_no = field(b + 257, 4);
    m.extent_count = field(b + 261, 4);
    m.full_size = field(b + 265, 12);
    m.volume = field(b + 277, 4);
    m.compress_mark = field(b + 281, 4);
    m.devno = field(b + 285, 8);
    m.flags = field(b + 293, 4);
    m.dev_major = field(b + 329, 8);
    m.dev_minor = field(b + 337, 8);
    // The pieces hold 100 + 70 + 98 + 70 + 62 = 400 bytes. Some lie in the space of the link name,
    // so link stays empty for such members.
    if (m.flags & 64) {
        // Five pieces, each taken whole until one is not full.
        static const size_t pieces[5][2] = {{0, 100}, {368, 70}, {159, 98}, {440, 70}, {305, 62}};
        for (const auto& p : pieces) {
            std::string part = text(b + p[0], p[1]);
            m.name += part;
            // A 171-byte name fills two pieces and puts one byte in the third, which ends it.
            if (part.size() < p[1]) break;
        }
    } else {
        m.name = text(b, 100);
        // A used last byte means the field is full and the name may go on at 368, up to 170 bytes
        // in all.
        if (b[99]) m.name += text(b + 368, 70);
        if (m.type) {
            m.link = text(b + 157, 100);
            if (b[256]) m.link += text(b + 440, 70);
        }
    }
    return m;
}

archive read_archive(const std::string& bytes) {
    archive a;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t at = 0;
    while (at + 512 <= bytes.size()) {
        const unsigned char* b = p + at;
        at += 512;
        if (all_zero(b)) {
            a.error = "zero block before the end block";
            return a;
        }
        // 256 is the sum of an otherwise zero header, from eight blanks of 32. This test must
        // precede the checksum and member handling, or the end block would become a nameless
        // member.
        if (b[0] == 0 && field(b + 148, 8) == 256) {
            a.end_block = true;
            return a;
        }
        member m = read_header(b);
        if (!m.checksum_ok) {
            a.error = "bad checksum at offset " + std::to_string(at - 512);
            return a;
        }
        // Other types may state a size without having data blocks, as hard links do; skipping by
        // that size would lose the next header.
        bool data = m.type == 0 || m.type == 'R' || m.type == 'v' || m.type == 'I';
        if (data) {
            // Rounds up to whole blocks: 513 bytes take 2, none take 0. Only m.size bytes are
            // kept, but the padding is stepped over.
            size_t blocks = (m.size + 511) / 512;
            if (at + blocks * 512 > bytes.size()) {
                a.error = "data of " + m.name + " cut short";
                return a;
            }
            m.data = bytes.substr(at, m.size);
            at += blocks * 512;
        }
        a.members.push_back(m);
    }
    a.error = "no end block";
    return a;
}

}  // namespace archive_test
