// The decompressor: reads codes group by group exactly as the compressor
// packs them and rebuilds each string straight into the output buffer
// from the prefix/suffix tables, using a per-code string length.
//
// Every valid stream up to 16 bits decodes: strings can be as long as the
// code table (about 65,000 bytes), and the output buffer keeps room for
// the longest. Corrupt input can only produce a code above the next free
// one or a non-literal first code, both of which are refused, so the table
// walk never leaves the entries defined by this stream.
#include "lzw.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vorn::lzw {
namespace {

constexpr unsigned table_size = 1u << readable_bits;
constexpr std::size_t input_capacity = 65536;
constexpr std::size_t output_capacity = 131072;
constexpr std::size_t longest_string = table_size;  // bound on any string's length

}  // namespace

struct decompressor::state {
    std::uint16_t prefix[table_size];
    std::uint8_t suffix[table_size];
    std::uint16_t length[table_size];

    input* in = nullptr;
    std::uint8_t in_buf[input_capacity + 4];  // codes may be read 3 bytes at a time
    std::size_t in_pos = 0, in_len = 0;
    bool in_ended = false;

    output* out = nullptr;
    std::uint8_t out_buf[output_capacity + longest_string];
    std::size_t out_len = 0;
    std::uint64_t flushed = 0;

    std::uint8_t group[readable_bits + 4];  // zero tail: codes read 3 bytes at a time

    int declared = 0;
    std::uint8_t lead[stream_header_size];
    std::size_t lead_size = 0;

    std::size_t take(std::uint8_t* dest, std::size_t n);
    std::size_t read_exact(std::uint8_t* dest, std::size_t n);
    unsigned load_group(int width, const std::uint8_t*& bytes);
    void drain();
    bool flush();
};

// Copies up to n bytes of the stream, refilling from the source in large
// pieces; fewer than n only at the end of the data.
std::size_t decompressor::state::take(std::uint8_t* dest, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        if (in_pos == in_len) {
            if (in_ended)
                break;
            in_pos = 0;
            in_len = in->read(in_buf, input_capacity);
            if (in_len == 0) {
                in_ended = true;
                break;
            }
        }
        std::size_t part = std::min(n - got, in_len - in_pos);
        std::memcpy(dest + got, in_buf + in_pos, part);
        in_pos += part;
        got += part;
    }
    return got;
}

// Reads straight from the source, never beyond n bytes (used for the
// stream header, so that a refused stream has consumed only what was seen).
std::size_t decompressor::state::read_exact(std::uint8_t* dest, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        std::size_t part = in->read(dest + got, n - got);
        if (part == 0)
            break;
        got += part;
    }
    return got;
}

// Reads the next group and points bytes at it (in place when the input
// buffer holds it whole); returns the bits of the whole codes in it (0 when
// the data has ended).
unsigned decompressor::state::load_group(int width, const std::uint8_t*& bytes) {
    if (in_len - in_pos >= std::size_t(width)) {
        bytes = in_buf + in_pos;
        in_pos += std::size_t(width);
        return unsigned(width) * 8;
    }
    std::size_t got = take(group, std::size_t(width));
    std::memset(group + got, 0, sizeof group - got);
    bytes = group;
    return unsigned(got * 8 / unsigned(width)) * unsigned(width);
}

void decompressor::state::drain() {
    in_pos = in_len;
    while (!in_ended && in->read(in_buf, input_capacity) != 0) {
    }
    in_ended = true;
}

bool decompressor::state::flush() {
    if (out_len == 0)
        return true;
    if (!out->write(out_buf, out_len))
        return false;
    flushed += out_len;
    out_len = 0;
    return true;
}

decompressor::decompressor() : s_(new (std::nothrow) state()) {}
decompressor::~decompressor() = default;

std::unique_ptr<decompressor> decompressor::create() {
    std::unique_ptr<decompressor> d(new (std::nothrow) decompressor);
    if (!d || !d->s_)
        return nullptr;
    for (unsigned c = 0; c < 256; ++c) {
        d->s_->prefix[c] = 0;
        d->s_->suffix[c] = std::uint8_t(c);
        d->s_->length[c] = 1;
    }
    return d;
}

int decompressor::declared_bits() const { return s_->declared; }
std::uint64_t decompressor::bytes_out() const { return s_->flushed; }
const std::uint8_t* decompressor::leading_bytes() const { return s_->lead; }
std::size_t decompressor::leading_size() const { return s_->lead_size; }

status decompressor::decompress(input& in, output& out, std::int64_t expected_size) {
    state& s = *s_;
    s.in = &in;
    s.in_pos = s.in_len = 0;
    s.in_ended = false;
    s.out = &out;
    s.out_len = 0;
    s.flushed = 0;
    s.declared = 0;

    s.lead_size = s.read_exact(s.lead, 2);
    if (s.lead_size == 0)
        return status::nothing_to_read;
    if (s.lead_size < 2 || s.lead[0] != magic_first || s.lead[1] != magic_second)
        return status::not_compressed;
    if (s.read_exact(s.lead + 2, 1) == 0) {
        s.drain();
        return status::corrupt;
    }
    s.lead_size = 3;
    const std::uint8_t flags = s.lead[2];
    s.declared = flags & max_bits_mask;
    if (s.declared > readable_bits)
        return status::too_many_bits;
    const bool block_mode = (flags & block_mode_flag) != 0;
    const unsigned max_bits = unsigned(s.declared);
    const unsigned table_end = 1u << max_bits;  // codes are assigned below this
    const unsigned first_free = block_mode ? clear_code + 1 : clear_code;

    // A known length lets a stream cut short, or one decoding to more than
    // the member holds, show up as corrupt.
    std::uint64_t room = expected_size < 0 ? UINT64_MAX : std::uint64_t(expected_size);
    auto fail = [&s](status st) {
        s.drain();
        return st;
    };

    // The largest code of a width is 2^width - 1, or the table's end once
    // the width is the declared one, so the width stops there. (A 9-bit
    // stream widens once to 10 when its table fills, as the classic
    // compress and gzip read it; one declaring fewer than 9 bits holds only
    // literals.)
    int width = initial_bits;
    unsigned largest = (1u << initial_bits) - 1;
    unsigned next_free = first_free;
    bool restart = false;     // a CLEAR was read: new group at 9 bits
    bool have_prev = false;   // false at the start and after a CLEAR
    unsigned prev = 0;
    // Hot state in locals: the byte stores into the output could otherwise
    // alias it.
    unsigned group_bits = 0, group_offset = 0;
    std::size_t out_len = 0;
    std::uint8_t* const out_buf = s.out_buf;
    std::uint16_t* const prefix = s.prefix;
    std::uint8_t* const suffix = s.suffix;
    std::uint16_t* const length = s.length;
    const std::uint8_t* group = s.group;
    auto flush = [&s, &out_len] {
        s.out_len = out_len;
        out_len = 0;
        return s.flush();
    };

    for (;;) {
        // Next code: a new group when this one is used up, after a CLEAR,
        // and when the width grows (the rest of the group is padding).
        if (restart || group_offset >= group_bits || next_free > largest) {
            if (restart) {
                width = initial_bits;
                largest = (1u << initial_bits) - 1;
                restart = false;
            } else if (next_free > largest) {
                ++width;
                largest = unsigned(width) == max_bits ? table_end : (1u << width) - 1;
            }
            group_bits = s.load_group(width, group);
            group_offset = 0;
            if (group_bits == 0)
                break;
        }
        const unsigned at = group_offset;
        const std::uint8_t* g = group + (at >> 3);
        unsigned code = ((unsigned(g[0]) | unsigned(g[1]) << 8 | unsigned(g[2]) << 16) >> (at & 7)) &
                        ((1u << width) - 1);
        group_offset = at + unsigned(width);

        if (block_mode && code == clear_code) {
            next_free = first_free;
            restart = true;
            have_prev = false;
            continue;
        }
        if (!have_prev) {
            if (code >= 256)
                return fail(status::corrupt);
            if (room == 0)
                return fail(status::corrupt);
            --room;
            if (out_len + 1 > output_capacity && !flush())
                return fail(status::output_failed);
            out_buf[out_len++] = std::uint8_t(code);
            prev = code;
            have_prev = true;
            continue;
        }
        // Only the code about to be defined may refer ahead, and only while
        // the table still has room for it.
        if (code > next_free || (code == next_free && next_free >= table_end))
            return fail(status::corrupt);

        // The string of code (or, for the code being defined right now, the
        // previous string plus its own first byte) goes straight into place.
        const bool defining = code == next_free;
        const unsigned source = defining ? prev : code;
        const std::size_t len = length[source];
        const std::size_t total = len + (defining ? 1 : 0);
        if (total > room)
            return fail(status::corrupt);
        room -= total;
        if (out_len + total > output_capacity && !flush())
            return fail(status::output_failed);
        std::uint8_t* p = out_buf + out_len + len - 1;
        unsigned c = source;
        for (std::size_t k = len - 1; k != 0; --k) {
            *p-- = suffix[c];
            c = prefix[c];
        }
        *p = std::uint8_t(c);
        const std::uint8_t first = std::uint8_t(c);
        if (defining)
            out_buf[out_len + len] = first;
        out_len += total;

        if (next_free < table_end) {
            prefix[next_free] = std::uint16_t(prev);
            suffix[next_free] = first;
            length[next_free] = std::uint16_t(length[prev] + 1);
            ++next_free;
        }
        prev = code;
    }
    if (!flush())
        return fail(status::output_failed);
    if (expected_size >= 0 && room != 0)
        return status::corrupt;
    return status::ok;
}

}  // namespace vorn::lzw
