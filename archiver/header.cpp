/*
 * Turns names and numbers into the bytes of a tar header block and back again. For writing,
 * put_name and put_link place the text, then fill_header adds the numbers, settles the type byte
 * and stores the checksum, which must come last because it covers the whole block. For reading,
 * header_valid checks the sum before decode_header takes the block apart. The functions keep no
 * state between calls; everything passes through the block and the field structures.
 */
#include "header.h"

#include <cstring>

#include "header_format.h"

namespace vorn {

namespace {

// Octal with leading zeros in len - 1 digits and a terminating NUL.
void put_octal(unsigned char* field, std::size_t len, unsigned long long value) {
    // The last byte is kept for the NUL and the digits are filled from the right. With len 8, the
    // value 420 becomes "0000644". Digits that do not fit are dropped, so put_number compares with
    // octal_max first.
    std::size_t digits = len - 1;
    field[digits] = '\0';
    for (std::size_t i = digits; i-- > 0;) {
        field[i] = static_cast<unsigned char>('0' + (value & 7));
        value >>= 3;
    }
}

unsigned long long octal_max(std::size_t digits) {
    // Seven digits of three bits each give 2^21 - 1 = 2097151. The cap keeps the shift below the
    // width of the type, beyond which it would be undefined.
    return digits >= 21 ? ~0ULL : (1ULL << (3 * digits)) - 1;
}

void put_base256(unsigned char* field, std::size_t len, unsigned long long value, bool negative) {
    for (std::size_t i = len; i-- > 1;) {
        field[i] = static_cast<unsigned char>(value & 0xff);
        value >>= 8;
    }
    // The first byte holds only the marker, so the number itself has len - 1 bytes, the highest
    // first.
    field[0] = negative ? 0xff : 0x80;
}

std::string bounded_text(const unsigned char* p, std::size_t n) {
    std::size_t len = 0;
    while (len < n && p[len] != '\0') ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
}

}  // namespace

void put_number(unsigned char* field, std::size_t len, unsigned long long value) {
    // In an 8-byte field 2097151 is the last value written as octal; 2097152 becomes the bytes 80
    // 00 00 00 00 20 00 00 in hexadecimal.
    if (value <= octal_max(len - 1))
        put_octal(field, len, value);
    else
        put_base256(field, len, value, false);
}

void put_signed_number(unsigned char* field, std::size_t len, long long value) {
    // Octal has no sign, so a negative value goes to base-256 whatever its size; -1 in an 8-byte
    // field is eight bytes of 0xff.
    if (value >= 0)
        put_number(field, len, static_cast<unsigned long long>(value));
    else
        put_base256(field, len, static_cast<unsigned long long>(value), true);
}

unsigned long long get_number(const unsigned char* field, std::size_t len) {
    if (field[0] & 0x80) {
        // 0xff starts a negative (two's complement) value.
        unsigned long long v = field[0] == 0xff ? ~0ULL : (field[0] & 0x7fULL);
        // Starting from all ones carries the sign into the high bits when the field is shorter
        // than the result. In a longer field the leading bytes are shifted out and the last eight
        // remain.
        for (std::size_t i = 1; i < len; ++i) v = (v << 8) | field[i];
        return v;
    }
    std::size_t i = 0;
    while (i < len && (field[i] == ' ' || field[i] == '\t')) ++i;
    unsigned long long v = 0;
    // The length bounds the loop as well, so a field filled to its last byte needs no NUL.
    for (; i < len && field[i] >= '0' && field[i] <= '7'; ++i) v = (v << 3) | (field[i] - '0');
    return v;
}

long long get_signed_number(const unsigned char* field, std::size_t len) {
    // The bits of a negative number come back from get_number as a huge unsigned value; the cast
    // restores the sign.
    return static_cast<long long>(get_number(field, len));
}

char type_for_mode(unsigned mode, char caller_type) {
    // Tested before the mode, since a hard link to a device or FIFO has that file's mode but must
    // stay a link.
    if (caller_type == hdr::type_hard_link) return caller_type;
    switch (mode & 0xf000) {
    case 0x1000: return hdr::type_fifo;
    case 0x2000: return hdr::type_char_dev;
    case 0x4000: return hdr::type_directory;
    case 0x6000: return hdr::type_block_dev;
    default: return caller_type;  // 0x5000 (named special) keeps its byte too
    }
}

bool member_has_data(char type) {
    // A code that is not listed counts as having data.
    switch (type) {
    case hdr::type_hard_link:
    case hdr::type_symlink:
    case hdr::type_char_dev:
    case hdr::type_block_dev:
    case hdr::type_directory:
    case hdr::type_fifo: return false;
    default: return true;
    }
}

bool known_type(char type) {
    switch (type) {
    case hdr::type_regular:
    case hdr::type_regular_posix:
    case hdr::type_contiguous:
    case hdr::type_raw:
    case hdr::type_virtual:
    case hdr::type_incomplete:
    case hdr::type_disk_image: return true;
    // For an unlisted code member_has_data answers true, so an unknown type comes out as false
    // here.
    default: return !member_has_data(type);   // links, directories, devices
    }
}

bool names_next_member(char type) {
    return type == hdr::type_gnu_long_name || type == hdr::type_gnu_long_link || type == hdr::type_pax_header;
}

// Walks the records by their own length, which counts the digits, the blank and the newline: "20
// atime=1700000000" plus its newline is 20 bytes. An empty text gives true, as no record speaks
// against it.
bool extended_header_only_times(const std::string& records) {
    std::size_t at = 0;
    while (at < records.size()) {
        std::size_t length = 0, i = at;
        // Stopping once length reaches the size of the text keeps a long run of digits from
        // overflowing it.
        while (i < records.size() && records[i] >= '0' && records[i] <= '9' && length < records.size())
            length = length * 10 + static_cast<std::size_t>(records[i++] - '0');
        // The length must reach past its own digits and stay inside the text; only then is the
        // index of the record's last byte valid.
        if (i == at || i >= records.size() || records[i] != ' ' || length <= i - at ||
            length > records.size() - at || records[at + length - 1] != '\n')
            return false;
        // If the record has no equals sign, the key runs on past the newline and matches none of
        // the three names, so the answer is false.
        std::string key = records.substr(i + 1, records.find('=', i + 1) - (i + 1));
        if (key != "atime" && key != "ctime" && key != "mtime") return false;
        at += length;
    }
    return true;
}

bool has_device_fields(unsigned mode) {
    unsigned t = mode & 0xf000;
    return t == 0x2000 || t == 0x5000 || t == 0x6000;
}

bool put_name(unsigned char* block, const std::string& name, bool long_form_allowed) {
    if (name.size() > hdr::long_name_max) return false;
    if (name.size() > hdr::short_name_max) {
        if (!long_form_allowed) return false;
        // The pieces take the place of the plain name fields, and the flag is what tells
        // decode_header to read them.
        scatter_name(block, name);
        put_octal(block + hdr::flags, hdr::flags_len, hdr::long_name_flag);
        return true;
    }
    // The copies add no NUL, so the block must be zeroed beforehand for a shorter name to end
    // where it should.
    std::size_t first = name.size() < hdr::name_len ? name.size() : hdr::name_len;
    std::memcpy(block + hdr::name, name.data(), first);
    if (name.size() > hdr::name_len)
        std::memcpy(block + hdr::name2, name.data() + hdr::name_len, name.size() - hdr::name_len);
    return true;
}

bool put_link(unsigned char* block, const std::string& link) {
    if (link.size() > hdr::short_name_max) return false;
    // Split like a plain name: decode_header goes on to the second field only when the first has
    // no NUL in its last byte.
    std::size_t first = link.size() < hdr::link_len ? link.size() : hdr::link_len;
    std::memcpy(block + hdr::link, link.data(), first);
    if (link.size() > hdr::link_len)
        std::memcpy(block + hdr::link2, link.data() + hdr::link_len, link.size() - hdr::link_len);
    return true;
}

// The flags field is not written from f.flags; the long-name flag is put there by put_name.
void fill_header(unsigned char* block, const header_fields& f) {
    put_octal(block + hdr::mode, hdr::mode_len, f.mode & 0xffff);
    put_number(block + hdr::uid, hdr::uid_len, f.uid);
    put_number(block + hdr::gid, hdr::gid_len, f.gid);
    put_number(block + hdr::size, hdr::size_len, f.size);
    put_signed_number(block + hdr::mtime, hdr::mtime_len, f.mtime);
    put_octal(block + hdr::extent_no, hdr::extent_no_len, f.extent_no);
    put_octal(block + hdr::extent_count, hdr::extent_count_len, f.extent_count);
    put_number(block + hdr::full_size, hdr::full_size_len, f.full_size);
    put_octal(block + hdr::volume, hdr::volume_len, f.volume);
    put_octal(block + hdr::compressed, hdr::compressed_len, f.compress_mark);
    // The type byte is an input here: the caller's code is read from the block and replaced only
    // where the mode demands it.
    char type = type_for_mode(f.mode, static_cast<char>(block[hdr::type]));
    block[hdr::type] = static_cast<unsigned char>(type);
    if (has_device_fields(f.mode) && type != hdr::type_hard_link) {
        // The combined number puts the major above the low eight bits: major 8 and minor 1 give
        // 2049.
        put_number(block + hdr::devno, hdr::devno_len, f.dev_major * 256 + f.dev_minor);
        put_number(block + hdr::devmajor, hdr::devmajor_len, f.dev_major);
        put_number(block + hdr::devminor, hdr::devminor_len, f.dev_minor);
    }
    // A later change to the block outside the checksum field calls for storing the sum again.
    store_checksum(block);
}

namespace {

// Both sums in one pass over the block: plain loops over all 512 bytes
// (which the compiler turns into vector code), then the checksum field's
// own bytes taken out and its eight blanks put in.
struct block_sums {
    long signed_sum = 0;
    long unsigned_sum = 0;
};

block_sums sums_of(const unsigned char* block) {
    block_sums s;
    // The largest total, 512 * 255 = 130560, fits an int easily.
    int signed_total = 0;
    unsigned unsigned_total = 0;
    for (std::size_t i = 0; i < hdr::block_size; ++i) {
        signed_total += static_cast<signed char>(block[i]);
        unsigned_total += block[i];
    }
    for (std::size_t i = hdr::checksum; i < hdr::checksum + hdr::checksum_len; ++i) {
        signed_total -= static_cast<signed char>(block[i]);
        unsigned_total -= block[i];
    }
    // Eight blanks of 32 add 256, which is therefore the sum of a block that is otherwise all
    // zeros.
    s.signed_sum = signed_total + static_cast<long>(hdr::checksum_len) * ' ';
    s.unsigned_sum = static_cast<long>(unsigned_total) + static_cast<long>(hdr::checksum_len) * ' ';
    return s;
}

}  // namespace

long checksum_signed(const unsigned char* block) { return sums_of(block).signed_sum; }

long checksum_unsigned(const unsigned char* block) { return sums_of(block).unsigned_sum; }

void store_checksum(unsigned char* block) {
    // A signed sum below zero has no octal form any reader could match, so
    // such a header carries the unsigned sum, which every reader accepts.
    block_sums sums = sums_of(block);
    long sum = sums.signed_sum < 0 ? sums.unsigned_sum : sums.signed_sum;
    // The sum leaves out the field it is written to, so storing it does not make it wrong, and
    // storing it twice gives the same result.
    put_octal(block + hdr::checksum, hdr::checksum_len, static_cast<unsigned long long>(sum));
}

bool header_valid(const unsigned char* block) {
    // The field must hold the sum in octal: a field without a digit reads
    // as 0, and data whose signed bytes add up to 0 would pass for a header.
    const unsigned char* field = block + hdr::checksum;
    std::size_t i = 0;
    while (i < hdr::checksum_len && (field[i] == ' ' || field[i] == '\t')) ++i;
    // Requiring an octal digit also turns away a base-256 value, which get_number would accept.
    if (i == hdr::checksum_len || field[i] < '0' || field[i] > '7') return false;
    long stored = static_cast<long>(get_number(field, hdr::checksum_len));
    block_sums sums = sums_of(block);
    return stored == sums.signed_sum || stored == sums.unsigned_sum;
}

void make_end_marker(unsigned char* block) {
    std::memset(block, 0, hdr::block_size);
    // The sum is known beforehand, 256 or "0000400", so the block passes header_valid without
    // being added up.
    put_octal(block + hdr::checksum, hdr::checksum_len, hdr::end_marker_sum);
}

bool is_end_marker(const unsigned char* block) {
    // Signed bytes can cancel out to 256 in a block with contents, so the name must be empty too.
    return header_valid(block) && block[hdr::name] == '\0' &&
           get_number(block + hdr::checksum, hdr::checksum_len) == hdr::end_marker_sum;
}

decoded_header decode_header(const unsigned char* block) {
    decoded_header d;
    header_fields& f = d.fields;
    f.mode = static_cast<unsigned>(get_number(block + hdr::mode, hdr::mode_len)) & 0xffff;
    f.uid = get_number(block + hdr::uid, hdr::uid_len);
    f.gid = get_number(block + hdr::gid, hdr::gid_len);
    f.size = get_number(block + hdr::size, hdr::size_len);
    f.mtime = get_signed_number(block + hdr::mtime, hdr::mtime_len);
    f.extent_no = static_cast<unsigned>(get_number(block + hdr::extent_no, hdr::extent_no_len));
    f.extent_count = static_cast<unsigned>(get_number(block + hdr::extent_count, hdr::extent_count_len));
    f.full_size = get_number(block + hdr::full_size, hdr::full_size_len);
    f.volume = static_cast<unsigned>(get_number(block + hdr::volume, hdr::volume_len));
    unsigned mark = static_cast<unsigned>(get_number(block + hdr::compressed, hdr::compressed_len));
    // A value other than the two known marks is treated as no compression.
    f.compress_mark = (mark == hdr::compressed_mark || mark == hdr::compressed_mark_old) ? mark : 0;
    unsigned long long devno = get_number(block + hdr::devno, hdr::devno_len);
    f.dev_major = get_number(block + hdr::devmajor, hdr::devmajor_len);
    f.dev_minor = get_number(block + hdr::devminor, hdr::devminor_len);
    // Falls back on the combined number when the separate fields hold nothing: 2049 gives major 8
    // and minor 1.
    if (f.dev_major == 0 && f.dev_minor == 0 && devno != 0) {
        f.dev_major = (devno >> 8) & 255;
        f.dev_minor = devno & 255;
    }
    f.flags = static_cast<unsigned>(get_number(block + hdr::flags, hdr::flags_len));
    // The second form is recognised by two bytes around the start of the volume field; compressed
    // can then be true while compress_mark is 0.
    d.compressed = f.compress_mark != 0 || (block[hdr::volume - 1] == '\0' && block[hdr::volume] == '1');
    d.type = static_cast<char>(block[hdr::type]);
    // Extent 1 of 3 continues, extent 3 of 3 does not.
    d.continues = f.extent_no < f.extent_count;

    // A POSIX header is finished in this branch: prefix "usr/share" and name "doc/a" give
    // "usr/share/doc/a". The second name and link fields and the flags handling below are not
    // applied to it.
    if (std::memcmp(block + hdr::posix_magic, hdr::posix_magic_text, sizeof hdr::posix_magic_text) == 0) {
        std::string prefix = bounded_text(block + hdr::posix_prefix, hdr::posix_prefix_len);
        d.name = bounded_text(block + hdr::name, hdr::name_len);
        if (!prefix.empty()) d.name = prefix + "/" + d.name;
        if (d.type != '\0') d.link = bounded_text(block + hdr::link, hdr::link_len);
        return d;
    }
    // A last byte other than NUL means the name fills the first field and goes on in the second.
    if (block[hdr::name + hdr::name_len - 1] != '\0')
        d.name = bounded_text(block + hdr::name, hdr::name_len) + bounded_text(block + hdr::name2, hdr::name2_len);
    else
        d.name = bounded_text(block + hdr::name, hdr::name_len);
    if (d.type != '\0') {
        if (block[hdr::link + hdr::link_len - 1] != '\0')
            d.link = bounded_text(block + hdr::link, hdr::link_len) + bounded_text(block + hdr::link2, hdr::link2_len);
        else
            d.link = bounded_text(block + hdr::link, hdr::link_len);
    }
    // The flag is removed after use, so callers see only the remaining flags. This has to happen
    // before the comparison with 1 below, or a long name would miss its backslash conversion.
    if (f.flags & hdr::long_name_flag) {
        d.name = gather_name(block);
        f.flags &= ~hdr::long_name_flag;
        d.link.clear();
    }
    if (f.flags == 1)
        for (char& c : d.name)
            if (c == '\\') c = '/';
    return d;
}

void scatter_name(unsigned char* block, const std::string& name) {
    std::size_t at = 0;
    for (const hdr::piece& p : hdr::long_name_pieces) {
        // Pieces beyond the end of the name are left as they were. Text beyond the last piece
        // would be dropped; put_name refuses such lengths first.
        if (at >= name.size()) break;
        std::size_t n = name.size() - at < p.length ? name.size() - at : p.length;
        std::memcpy(block + p.offset, name.data() + at, n);
        at += n;
    }
}

std::string gather_name(const unsigned char* block) {
    std::string out;
    for (const hdr::piece& p : hdr::long_name_pieces) {
        std::string part = bounded_text(block + p.offset, p.length);
        out += part;
        if (out.size() >= hdr::long_name_max) {
            out.resize(hdr::long_name_max);
            break;
        }
        // A piece with a NUL inside ends the name, so what lies in the later pieces is not added
        // to it.
        if (part.size() < p.length) break;
    }
    return out;
}

}  // namespace vorn
