// The compressor: classic LZW with an open-addressing hash of (byte,
// prefix) pairs, a one-step shortcut for the most frequent byte, and
// a table reset (CLEAR) whenever the compression ratio stops improving at
// a checkpoint once all 13-bit codes are in use.
//
// The emitted stream depends only on the LZW rules, the group packing and
// the ratio checks below; the hash, its probing and the shortcut change
// speed, never the output.
#include "lzw.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace vorn::lzw {
namespace {

constexpr unsigned table_codes = 1u << written_bits;  // 8,192
constexpr unsigned first_code = clear_code + 1;
constexpr std::uint64_t checkpoint_gap = 10000;
constexpr std::size_t frequency_sample = 2000;  // bytes counted before choosing the shortcut byte
constexpr std::size_t read_piece = 2048;
constexpr std::size_t output_capacity = 16384;

// The hash is split so that the part walked from one byte to the next is
// small: a slot holds only a code (0 = empty; codes start at 257), and the
// key (byte * 8192 + prefix) of each code sits in a table indexed by the
// code. A hit takes its next prefix from the slot; the key compare beside
// it is off that chain. Sixteen slots per code (256 KB, within a core's
// second-level cache) keep nearly every lookup, hit or miss, at one probe;
// slot_of lets a table that holds few codes (a small member) be emptied
// without a pass over every slot.
constexpr int slot_bits = 17;
constexpr std::uint32_t slot_count = 1u << slot_bits;
constexpr std::uint32_t slot_mask = slot_count - 1;
constexpr unsigned sparse_clear_codes = 2048;  // below this many codes, empty slot by slot

// The first slot: codes, which are made in order, lie four slots apart, and
// the byte's part is scattered so that the children of one prefix do not
// crowd into one run of slots (linear probing suffers from runs). The
// multiply works on the byte just read, off the chain from one code to the
// next lookup.
inline std::uint32_t first_slot(unsigned byte, unsigned prefix) {
    return ((prefix << 2) ^ (byte * 0x2f1u)) & slot_mask;
}

// The coding state that changes with every code. feed() works on a local
// copy so that it stays in registers (byte stores into the output buffer
// could otherwise alias it).
struct coder {
    int width = initial_bits;
    unsigned largest = (1u << initial_bits) - 1;  // largest code of the width
    unsigned next_code = first_code;
    int prefix = -1;  // current string's code; -1 before the first byte
    unsigned frequent = ' ';
    bool counting = true;
    std::uint64_t bytes_in = 0;
    std::uint64_t checkpoint = checkpoint_gap;
    // Group packing: codes go into acc least significant bit first; a
    // group holds eight codes of the current width. The bytes of a group
    // are counted as written only once it is complete (see bytes_out()).
    std::uint64_t acc = 0;
    int acc_bits = 0;
    unsigned group_codes = 0;  // codes in the current group, 0-7
    std::uint8_t* out = nullptr;  // next free byte of the output buffer

    void put_code(unsigned code) {
        acc |= std::uint64_t(code) << acc_bits;
        acc_bits += width;
        std::memcpy(out, &acc, sizeof acc);  // whole bytes count, the rest is rewritten
        out += acc_bits >> 3;
        acc >>= acc_bits & ~7;
        acc_bits &= 7;
        group_codes = (group_codes + 1) & 7;  // 8 * width bits end on a byte: nothing left over
    }

    // Ends the current group early: it is written in full (width bytes)
    // so that the reader, which reads whole groups, stays in step. An empty
    // group writes nothing.
    void close_group() {
        if (group_codes == 0)
            return;
        std::size_t used = (std::size_t(group_codes) * unsigned(width) + 7) / 8;
        if (acc_bits > 0)
            *out++ = std::uint8_t(acc);
        for (std::size_t i = used; i < std::size_t(width); ++i)
            *out++ = 0;
        acc = 0;
        acc_bits = 0;
        group_codes = 0;
    }

    // At the end of the stream only the bytes holding code bits are written.
    void end_bits() {
        if (acc_bits > 0)
            *out++ = std::uint8_t(acc);
        acc = 0;
        acc_bits = 0;
        group_codes = 0;
    }
};

}  // namespace

struct compressor::state {
    std::uint16_t slots[slot_count] = {};
    std::uint32_t key_of[table_codes];
    std::uint32_t slot_of[table_codes];
    std::uint16_t shortcut[table_codes] = {};  // code of (frequent byte, prefix), 0 = none
    std::uint32_t frequency[256];
    std::size_t sampled = 0;  // bytes counted into frequency
    double previous_ratio = 0.0;
    unsigned clears = 0;

    output* sink = nullptr;
    bool failed = false;
    std::uint64_t flushed = 0;  // bytes handed to the sink
    std::uint8_t buffer[output_capacity + 64];  // room for what one byte can emit, plus 8
    coder k;

    // Header and complete groups: the bytes of the group being filled that
    // already sit in the buffer are not counted yet.
    std::uint64_t bytes_out(const coder& c) const {
        return flushed + std::uint64_t(c.out - buffer) - (c.group_codes * unsigned(c.width) >> 3);
    }
    void clear_tables(coder& c);
    coder check_ratio(coder c);
    coder choose_frequent(coder c);
    void count_sample(coder& c, const std::uint8_t* data, std::size_t n);
    coder flush(coder c);
};

void compressor::state::clear_tables(coder& c) {
    if (c.next_code - first_code < sparse_clear_codes) {
        for (unsigned code = first_code; code < c.next_code; ++code)
            slots[slot_of[code]] = 0;
    } else {
        std::memset(slots, 0, sizeof slots);
    }
    std::memset(shortcut, 0, sizeof *shortcut * c.next_code);  // entries exist for codes made
    c.next_code = first_code;
}

// Called with a full table at a checkpoint: keep the table while the ratio
// still improves, otherwise start afresh so the codes follow the data.
coder compressor::state::check_ratio(coder c) {
    c.checkpoint = c.bytes_in + checkpoint_gap;
    double ratio = double(c.bytes_in) / double(bytes_out(c));
    bool improved = ratio > previous_ratio;
    previous_ratio = ratio;
    if (improved)
        return c;
    clear_tables(c);
    c.put_code(clear_code);
    c.close_group();
    c.width = initial_bits;
    c.largest = (1u << initial_bits) - 1;
    ++clears;
    return c;
}

// After the sample: the most frequent byte (the higher one on a tie) gets
// the shortcut; entries made for the old shortcut byte no longer apply.
coder compressor::state::choose_frequent(coder c) {
    c.counting = false;
    unsigned best = 0;
    for (unsigned b = 1; b < 256; ++b)
        if (frequency[b] >= frequency[best])
            best = b;
    if (best != c.frequent) {
        c.frequent = best;
        std::memset(shortcut, 0, sizeof *shortcut * c.next_code);
    }
    return c;
}

// Counts the sample ahead of coding it, so the coding loop has no count.
void compressor::state::count_sample(coder& c, const std::uint8_t* data, std::size_t n) {
    const std::size_t take = std::min(n, frequency_sample - sampled);
    for (std::size_t i = 0; i < take; ++i)
        ++frequency[data[i]];
    sampled += take;
    if (sampled == frequency_sample)
        c = choose_frequent(c);
}

coder compressor::state::flush(coder c) {
    std::size_t n = std::size_t(c.out - buffer);
    if (n > 0 && !failed && !sink->write(buffer, n))
        failed = true;
    flushed += n;
    c.out = buffer;
    return c;
}

compressor::compressor() : s_(new (std::nothrow) state) {}
compressor::~compressor() = default;

std::unique_ptr<compressor> compressor::create() {
    std::unique_ptr<compressor> c(new (std::nothrow) compressor);
    if (!c || !c->s_)
        return nullptr;
    return c;
}

counts compressor::stream_counts() const { return counts{s_->k.bytes_in, s_->bytes_out(s_->k), s_->clears}; }

void compressor::begin(output& out) {
    state& s = *s_;
    s.sink = &out;
    s.failed = false;
    s.flushed = 0;
    s.previous_ratio = 0.0;
    s.clears = 0;
    s.sampled = 0;
    std::memset(s.frequency, 0, sizeof s.frequency);
    coder c;
    c.next_code = s.k.next_code;  // the codes the last stream left in the table
    s.clear_tables(c);
    c.out = s.buffer;
    *c.out++ = magic_first;
    *c.out++ = magic_second;
    *c.out++ = written_flags;
    s.k = s.flush(c);
}

bool compressor::feed(const std::uint8_t* data, std::size_t n) {
    state& s = *s_;
    const std::uint8_t* const end = data + n;
    coder c = s.k;
    if (n > 0 && c.prefix < 0) {
        c.prefix = *data++;
        c.bytes_in = 1;
    }
    if (c.counting)
        s.count_sample(c, data, std::size_t(end - data));
    // bytes_in of the byte just read is in_base + (p - data); it is only
    // needed when the table is full.
    const std::uint64_t in_base = c.bytes_in;
    unsigned prefix = unsigned(c.prefix);
    std::uint16_t* const slots = s.slots;
    std::uint32_t* const key_of = s.key_of;
    std::uint16_t* const shortcut = s.shortcut;
    const std::uint8_t* const flush_at = s.buffer + output_capacity;

    for (const std::uint8_t* p = data; p < end;) {
        const unsigned byte = *p++;
        const bool is_frequent = byte == c.frequent;
        if (is_frequent && shortcut[prefix] != 0) {
            prefix = shortcut[prefix];
            continue;
        }
        const std::uint32_t tag = (byte << written_bits) | prefix;
        std::uint32_t slot = first_slot(byte, prefix);
        unsigned code = slots[slot];
        while (code != 0 && key_of[code] != tag) {  // linear probing
            slot = (slot + 1) & slot_mask;
            code = slots[slot];
        }
        if (code != 0) {
            if (is_frequent)
                shortcut[prefix] = std::uint16_t(code);
            prefix = code;
            continue;
        }

        // (prefix, byte) is new: emit the prefix and give the pair a code.
        c.put_code(prefix);
        if (c.next_code > c.largest) {
            c.close_group();
            ++c.width;
            c.largest = c.width == written_bits ? table_codes : (1u << c.width) - 1;
        }
        if (c.next_code < table_codes) {
            slots[slot] = std::uint16_t(c.next_code);
            key_of[c.next_code] = tag;
            s.slot_of[c.next_code] = slot;
            if (is_frequent)
                shortcut[prefix] = std::uint16_t(c.next_code);
            ++c.next_code;
        } else if (in_base + std::uint64_t(p - data) >= c.checkpoint) {
            c.bytes_in = in_base + std::uint64_t(p - data);
            c = s.check_ratio(c);
        }
        prefix = byte;
        if (c.out >= flush_at)
            c = s.flush(c);
    }
    c.bytes_in = in_base + std::uint64_t(end - data);
    c.prefix = int(prefix);
    s.k = c;
    return !s.failed;
}

bool compressor::finish() {
    state& s = *s_;
    coder c = s.k;
    if (c.prefix >= 0) {
        c.put_code(unsigned(c.prefix));
        c.prefix = -1;
    }
    c.end_bits();
    s.k = s.flush(c);
    return !s.failed;
}

compress_result compressor::compress_fd(int fd, output& out, int* read_errno) {
    begin(out);
    std::uint8_t piece[read_piece];
    for (;;) {
        ssize_t got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int error = errno;
            finish();
            if (read_errno)
                *read_errno = error;
            return compress_result::read_failed;
        }
        if (got == 0)
            break;
        if (!feed(piece, std::size_t(got)))
            return compress_result::output_failed;
    }
    return finish() ? compress_result::ok : compress_result::output_failed;
}

}  // namespace vorn::lzw
