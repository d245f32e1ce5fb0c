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

constexpr int hash_size = 15787;  // prime; holds the 8,192 codes at about half load
constexpr unsigned table_codes = 1u << written_bits;  // 8,192
constexpr unsigned first_code = clear_code + 1;
constexpr std::uint64_t checkpoint_gap = 10000;
constexpr std::uint64_t frequency_sample = 2000;  // bytes counted before choosing the shortcut byte
constexpr std::size_t read_piece = 2048;
constexpr std::size_t output_capacity = 16384;

}  // namespace

struct compressor::state {
    std::int32_t hash_key[hash_size];  // c * 8192 + prefix, or -1 when empty
    std::uint16_t hash_code[hash_size];
    std::uint16_t shortcut[table_codes];  // code of (frequent byte, prefix), 0 = none
    std::uint32_t frequency[256];

    output* out = nullptr;
    bool failed = false;
    std::uint8_t buffer[output_capacity + 64];
    std::size_t buffered = 0;

    int width = initial_bits;
    unsigned largest = (1u << initial_bits) - 1;  // largest code of the width
    unsigned next_code = first_code;
    int prefix = -1;  // current string's code; -1 before the first byte
    std::uint64_t checkpoint = checkpoint_gap;
    double previous_ratio = 0.0;
    bool counting = true;
    unsigned frequent = ' ';

    // Group packing: codes go into acc least significant bit first; a
    // group holds eight codes of the current width.
    std::uint64_t acc = 0;
    int acc_bits = 0;
    int group_codes = 0;

    counts totals;

    void put_code(unsigned code);
    void close_group();
    void end_bits();
    void clear_tables();
    void check_ratio();
    void choose_frequent();
};

// Places a code in the current group; a full group is counted as written.
inline void compressor::state::put_code(unsigned code) {
    acc |= std::uint64_t(code) << acc_bits;
    acc_bits += width;
    while (acc_bits >= 8) {
        buffer[buffered++] = std::uint8_t(acc);
        acc >>= 8;
        acc_bits -= 8;
    }
    if (++group_codes == 8) {  // 8 * width bits: no bits left over
        totals.bytes_out += width;
        group_codes = 0;
    }
}

// Ends the current group early: it is written in full (width bytes) so
// that the reader, which reads whole groups, stays in step. An empty
// group writes nothing.
void compressor::state::close_group() {
    if (group_codes == 0)
        return;
    std::size_t used = (std::size_t(group_codes) * width + 7) / 8;
    if (acc_bits > 0)
        buffer[buffered++] = std::uint8_t(acc);
    std::memset(buffer + buffered, 0, width - used);
    buffered += width - used;
    acc = 0;
    acc_bits = 0;
    group_codes = 0;
    totals.bytes_out += width;
}

// At the end of the stream only the bytes holding code bits are written.
void compressor::state::end_bits() {
    if (group_codes == 0)
        return;
    if (acc_bits > 0)
        buffer[buffered++] = std::uint8_t(acc);
    totals.bytes_out += (std::size_t(group_codes) * width + 7) / 8;
    acc = 0;
    acc_bits = 0;
    group_codes = 0;
}

void compressor::state::clear_tables() {
    std::memset(hash_key, 0xff, sizeof hash_key);
    std::memset(hash_code, 0, sizeof hash_code);
    std::memset(shortcut, 0, sizeof shortcut);
    next_code = first_code;
}

// Called with a full table at a checkpoint: keep the table while the ratio
// still improves, otherwise start afresh so the codes follow the data.
void compressor::state::check_ratio() {
    checkpoint = totals.bytes_in + checkpoint_gap;
    double ratio = double(totals.bytes_in) / double(totals.bytes_out);
    bool improved = ratio > previous_ratio;
    previous_ratio = ratio;
    if (improved)
        return;
    clear_tables();
    put_code(clear_code);
    close_group();
    width = initial_bits;
    largest = (1u << initial_bits) - 1;
    ++totals.clears;
}

// After the sample: the most frequent byte (the higher one on a tie) gets
// the shortcut; entries made for the old shortcut byte no longer apply.
void compressor::state::choose_frequent() {
    counting = false;
    unsigned best = 0;
    for (unsigned c = 1; c < 256; ++c)
        if (frequency[c] >= frequency[best])
            best = c;
    if (best != frequent) {
        frequent = best;
        std::memset(shortcut, 0, sizeof shortcut);
    }
}

compressor::compressor() : s_(new (std::nothrow) state) {}
compressor::~compressor() = default;

std::unique_ptr<compressor> compressor::create() {
    std::unique_ptr<compressor> c(new (std::nothrow) compressor);
    if (!c || !c->s_)
        return nullptr;
    return c;
}

const counts& compressor::stream_counts() const { return s_->totals; }

void compressor::flush_output() {
    state& s = *s_;
    if (s.buffered == 0)
        return;
    if (!s.failed && !s.out->write(s.buffer, s.buffered))
        s.failed = true;
    s.buffered = 0;
}

void compressor::begin(output& out) {
    state& s = *s_;
    s.out = &out;
    s.failed = false;
    s.buffered = 0;
    s.width = initial_bits;
    s.largest = (1u << initial_bits) - 1;
    s.prefix = -1;
    s.checkpoint = checkpoint_gap;
    s.previous_ratio = 0.0;
    s.counting = true;
    s.frequent = ' ';
    std::memset(s.frequency, 0, sizeof s.frequency);
    s.acc = 0;
    s.acc_bits = 0;
    s.group_codes = 0;
    s.totals = counts{};
    s.clear_tables();
    s.buffer[0] = magic_first;
    s.buffer[1] = magic_second;
    s.buffer[2] = written_flags;
    s.buffered = stream_header_size;
    s.totals.bytes_out = stream_header_size;
    flush_output();
}

bool compressor::feed(const std::uint8_t* data, std::size_t n) {
    state& s = *s_;
    if (n == 0)
        return !s.failed;
    const std::uint8_t* end = data + n;
    if (s.prefix < 0) {
        s.prefix = *data++;
        s.totals.bytes_in = 1;
    }
    // The hot loop keeps its state in locals and writes it back at the end.
    unsigned prefix = unsigned(s.prefix);
    std::uint64_t bytes_in = s.totals.bytes_in;
    unsigned frequent = s.frequent;
    std::int32_t* const hash_key = s.hash_key;
    std::uint16_t* const hash_code = s.hash_code;
    std::uint16_t* const shortcut = s.shortcut;

    while (data < end) {
        unsigned c = *data++;
        ++bytes_in;
        if (s.counting) {
            ++s.frequency[c];
            if (bytes_in > frequency_sample) {
                s.choose_frequent();
                frequent = s.frequent;
            }
        }
        if (c == frequent && shortcut[prefix] != 0) {
            prefix = shortcut[prefix];
            continue;
        }
        const std::int32_t key = std::int32_t((c << written_bits) + prefix);
        int slot = key % hash_size;
        if (hash_key[slot] != key && hash_key[slot] != -1) {
            const int step = slot == 0 ? 1 : hash_size - slot;
            do {
                slot -= step;
                if (slot < 0)
                    slot += hash_size;
            } while (hash_key[slot] != key && hash_key[slot] != -1);
        }
        if (hash_key[slot] == key) {
            unsigned code = hash_code[slot];
            if (c == frequent)
                shortcut[prefix] = std::uint16_t(code);
            prefix = code;
            continue;
        }

        // (prefix, c) is new: emit the prefix and give the pair a code.
        s.put_code(prefix);
        if (s.next_code > s.largest) {
            s.close_group();
            ++s.width;
            s.largest = s.width == written_bits ? table_codes : (1u << s.width) - 1;
        }
        if (s.next_code < table_codes) {
            hash_key[slot] = key;
            hash_code[slot] = std::uint16_t(s.next_code);
            if (c == frequent)
                shortcut[prefix] = std::uint16_t(s.next_code);
            ++s.next_code;
        } else if (bytes_in >= s.checkpoint) {
            s.totals.bytes_in = bytes_in;
            s.check_ratio();
        }
        prefix = c;
        if (s.buffered >= output_capacity)
            flush_output();
    }
    s.prefix = int(prefix);
    s.totals.bytes_in = bytes_in;
    return !s.failed;
}

bool compressor::finish() {
    state& s = *s_;
    if (s.prefix >= 0) {
        s.put_code(unsigned(s.prefix));
        s.prefix = -1;
    }
    s.end_bits();
    flush_output();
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
