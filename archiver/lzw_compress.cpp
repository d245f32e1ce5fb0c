// The compressor: classic LZW with an open-addressing hash of
// (byte, prefix) pairs, a one-step shortcut for the most frequent byte, and
// a table reset (CLEAR) whenever the compression ratio stops improving at
// a checkpoint once all 13-bit codes are in use.
//
// The emitted stream depends only on the LZW rules, the group packing and
// the ratio checks below; the hash and the shortcut change speed, never
// the output.
#include "lzw.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace vorn::lzw {
namespace {

// Open addressing over (byte, prefix) pairs. The table is sparse (8,192
// codes in 69,001 slots) so that most lookups, hits and misses alike, need
// a single probe; the first slot is (byte << 8) ^ prefix as in the classic
// compress. Neither choice shows in the stream.
constexpr int hash_size = 69001;  // prime, so the probe steps reach every slot
constexpr unsigned table_codes = 1u << written_bits;  // 8,192
constexpr unsigned first_code = clear_code + 1;
constexpr std::uint64_t checkpoint_gap = 10000;
constexpr std::uint64_t frequency_sample = 2000;  // bytes counted before choosing the shortcut byte
constexpr std::size_t read_piece = 2048;
constexpr std::size_t output_capacity = 16384;

// The coding state that changes with every byte. feed() works on a local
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
    std::uint64_t bytes_out = 0;  // header and groups written
    std::uint64_t checkpoint = checkpoint_gap;
    // Group packing: codes go into acc least significant bit first; a
    // group holds eight codes of the current width.
    std::uint64_t acc = 0;
    int acc_bits = 0;
    int group_codes = 0;
    std::uint8_t* out = nullptr;  // next free byte of the output buffer

    // Places a code in the current group; a full group counts as written.
    void put_code(unsigned code) {
        acc |= std::uint64_t(code) << acc_bits;
        acc_bits += width;
        std::memcpy(out, &acc, sizeof acc);  // whole bytes count, the rest is rewritten
        out += acc_bits >> 3;
        acc >>= acc_bits & ~7;
        acc_bits &= 7;
        if (++group_codes == 8) {  // 8 * width bits: nothing left over
            bytes_out += unsigned(width);
            group_codes = 0;
        }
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
        bytes_out += unsigned(width);
    }

    // At the end of the stream only the bytes holding code bits are written.
    void end_bits() {
        if (group_codes == 0)
            return;
        if (acc_bits > 0)
            *out++ = std::uint8_t(acc);
        bytes_out += (std::size_t(group_codes) * unsigned(width) + 7) / 8;
        acc = 0;
        acc_bits = 0;
        group_codes = 0;
    }
};

}  // namespace

struct compressor::state {
    std::int32_t hash_key[hash_size];  // byte * 8192 + prefix, or -1 when empty
    std::uint16_t hash_code[hash_size];
    std::uint16_t shortcut[table_codes];  // code of (frequent byte, prefix), 0 = none
    std::uint32_t frequency[256];
    double previous_ratio = 0.0;
    unsigned clears = 0;

    output* sink = nullptr;
    bool failed = false;
    std::uint8_t buffer[output_capacity + 64];  // room for what one byte can emit, plus 8
    coder k;

    void clear_tables(coder& c);
    coder check_ratio(coder c);
    coder choose_frequent(coder c);
    coder flush(coder c);
};

void compressor::state::clear_tables(coder& c) {
    std::memset(hash_key, 0xff, sizeof hash_key);  // codes of empty slots are never read
    std::memset(shortcut, 0, sizeof shortcut);
    c.next_code = first_code;
}

// Called with a full table at a checkpoint: keep the table while the ratio
// still improves, otherwise start afresh so the codes follow the data.
coder compressor::state::check_ratio(coder c) {
    c.checkpoint = c.bytes_in + checkpoint_gap;
    double ratio = double(c.bytes_in) / double(c.bytes_out);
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
        std::memset(shortcut, 0, sizeof shortcut);
    }
    return c;
}

coder compressor::state::flush(coder c) {
    std::size_t n = std::size_t(c.out - buffer);
    if (n > 0 && !failed && !sink->write(buffer, n))
        failed = true;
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

counts compressor::stream_counts() const { return counts{s_->k.bytes_in, s_->k.bytes_out, s_->clears}; }

void compressor::begin(output& out) {
    state& s = *s_;
    s.sink = &out;
    s.failed = false;
    s.previous_ratio = 0.0;
    s.clears = 0;
    std::memset(s.frequency, 0, sizeof s.frequency);
    coder c;
    s.clear_tables(c);
    c.out = s.buffer;
    *c.out++ = magic_first;
    *c.out++ = magic_second;
    *c.out++ = written_flags;
    c.bytes_out = stream_header_size;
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
    unsigned prefix = unsigned(c.prefix);
    std::int32_t* const hash_key = s.hash_key;
    std::uint16_t* const hash_code = s.hash_code;
    std::uint16_t* const shortcut = s.shortcut;
    const std::uint8_t* const flush_at = s.buffer + output_capacity;

    while (data < end) {
        const unsigned byte = *data++;
        ++c.bytes_in;
        if (c.counting) {
            ++s.frequency[byte];
            if (c.bytes_in > frequency_sample)
                c = s.choose_frequent(c);
        }
        if (byte == c.frequent && shortcut[prefix] != 0) {
            prefix = shortcut[prefix];
            continue;
        }
        const std::int32_t key = std::int32_t((byte << written_bits) + prefix);
        int slot = int((byte << 8) ^ prefix);
        if (hash_key[slot] != key && hash_key[slot] != -1) {
            const int step = slot == 0 ? 1 : hash_size - slot;
            do {
                slot -= step;
                if (slot < 0)
                    slot += hash_size;
            } while (hash_key[slot] != key && hash_key[slot] != -1);
        }
        if (hash_key[slot] == key) {
            const unsigned code = hash_code[slot];
            if (byte == c.frequent)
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
            hash_key[slot] = key;
            hash_code[slot] = std::uint16_t(c.next_code);
            if (byte == c.frequent)
                shortcut[prefix] = std::uint16_t(c.next_code);
            ++c.next_code;
        } else if (c.bytes_in >= c.checkpoint) {
            c = s.check_ratio(c);
        }
        prefix = byte;
        if (c.out >= flush_at)
            c = s.flush(c);
    }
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
