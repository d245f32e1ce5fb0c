// The member codec against the standard .Z tools (gzip and ncompress's
// compress) in both directions, and against damaged streams.
#include "lzw.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport.h"

namespace {

using namespace vorn::lzw;
using bytes = std::string;

// ---- Inputs ------------------------------------------------------------

std::uint32_t next_random(std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

bytes random_bytes(std::size_t n, std::uint32_t seed) {
    bytes b(n, '\0');
    for (auto& c : b)
        c = char(next_random(seed));
    return b;
}

// Words of a small vocabulary: compresses like prose.
bytes text_like(std::size_t n, std::uint32_t seed) {
    static const char* words[] = {"the",     "archive", "volume", "member", "header", "restore",
                                  "backup",  "of",      "and",    "to",     "a",      "file",
                                  "records", "tape",    "is",     "device", "name",   "block"};
    bytes b;
    while (b.size() < n) {
        b += words[next_random(seed) % (sizeof words / sizeof *words)];
        b += next_random(seed) % 12 == 0 ? '\n' : ' ';
    }
    b.resize(n);
    return b;
}

bytes all_byte_values() {
    bytes b;
    for (int round = 0; round < 4; ++round)
        for (int c = 0; c < 256; ++c)
            b += char(round % 2 ? 255 - c : c);
    return b;
}

bytes repeated(const bytes& unit, std::size_t n) {
    bytes b;
    while (b.size() < n)
        b += unit;
    b.resize(n);
    return b;
}

// Lines like the archiver benchmark's text files: records of numbers and
// words, and runs of words.
bytes benchmark_text(std::size_t n, std::uint32_t seed) {
    static const char* words[] = {"archive", "volume",  "member", "header", "record",   "block",
                                  "data",    "tape",    "catalog", "restore", "verify", "label",
                                  "device",  "compress", "0000",  "    "};
    auto word = [&] { return words[next_random(seed) % (sizeof words / sizeof *words)]; };
    bytes b;
    while (b.size() < n) {
        if (next_random(seed) % 10 < 3) {
            char line[80];
            std::snprintf(line, sizeof line, "%08u;%s;%u;%s\n", next_random(seed) % 100000000, word(),
                          next_random(seed) % 10000, word());
            b += line;
        } else {
            for (unsigned w = 3 + next_random(seed) % 12; w > 0; --w)
                b += bytes(word()) + (w > 1 ? " " : "\n");
        }
    }
    b.resize(n);
    return b;
}

// Prose, then noise, then prose: the ratio falls at a checkpoint once the
// table is full, so the stream carries CLEAR codes.
bytes shifting_content() {
    return text_like(300000, 1) + random_bytes(150000, 2) + text_like(300000, 3);
}

struct named_input {
    const char* name;
    bytes data;
};

std::vector<named_input> inputs() {
    return {
        {"empty", ""},
        {"one_byte", "x"},
        {"all_byte_values", all_byte_values()},
        {"repetitive_abc", repeated("abc", 200000)},
        {"zeros", bytes(1 << 20, '\0')},
        {"random", random_bytes(300000, 7)},
        {"text", text_like(400000, 11)},
        {"shifting_content", shifting_content()},
    };
}

// ---- Sources and sinks -----------------------------------------------------

struct string_output : output {
    bytes data;
    bool write(const std::uint8_t* p, std::size_t n) override {
        data.append(reinterpret_cast<const char*>(p), n);
        return true;
    }
};

// Refuses everything after limit bytes.
struct failing_output : output {
    std::size_t limit, taken = 0;
    explicit failing_output(std::size_t l) : limit(l) {}
    bool write(const std::uint8_t*, std::size_t n) override {
        if (taken + n > limit)
            return false;
        taken += n;
        return true;
    }
};

// Counts what the decoder consumed.
struct counting_input : input {
    memory_input inner;
    std::size_t consumed = 0;
    counting_input(const bytes& b, std::size_t chunk) : inner(b.data(), b.size(), chunk) {}
    std::size_t read(std::uint8_t* dest, std::size_t n) override {
        std::size_t got = inner.read(dest, n);
        consumed += got;
        return got;
    }
};

// Runs a standard tool with input from a file (the output is read while it
// runs), so that large inputs and outputs cannot block each other.
vorntest::run_result tool(const std::string& command, const bytes& input) {
    static const std::string dir = vorntest::make_temp_dir();
    const std::string file = dir + "/input";
    vorntest::write_file(file, input);
    return vorntest::sh(command + " < " + file);
}

bytes compress_ours(const bytes& in, counts* totals = nullptr) {
    auto c = compressor::create();
    string_output out;
    c->begin(out);
    EXPECT_TRUE(c->feed(reinterpret_cast<const std::uint8_t*>(in.data()), in.size()));
    EXPECT_TRUE(c->finish());
    if (totals)
        *totals = c->stream_counts();
    return out.data;
}

status decompress_ours(const bytes& z, bytes& out, std::int64_t expected = -1,
                       std::size_t chunk = 512) {
    auto d = decompressor::create();
    memory_input in(z.data(), z.size(), chunk);
    string_output sink;
    status st = d->decompress(in, sink, expected);
    out = sink.data;
    return st;
}

// Packs 9-bit codes; each inner list is one group, closed (padded to 9
// bytes) when another group follows, as after a CLEAR.
bytes stream_of(std::uint8_t flags, const std::vector<std::vector<unsigned>>& groups) {
    bytes z = {char(magic_first), char(magic_second), char(flags)};
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::uint64_t acc = 0;
        int bits = 0;
        bytes group;
        for (unsigned code : groups[g]) {
            acc |= std::uint64_t(code) << bits;
            bits += 9;
            while (bits >= 8) {
                group += char(acc & 0xff);
                acc >>= 8;
                bits -= 8;
            }
        }
        if (bits > 0)
            group += char(acc & 0xff);
        if (g + 1 < groups.size())
            group.resize(9, '\0');
        z += group;
    }
    return z;
}

// ---- Our streams read by the standard tools ------------------------------------

class our_stream : public ::testing::TestWithParam<named_input> {};

TEST_P(our_stream, decodes_with_gzip_and_compress_and_ourselves) {
    const bytes& in = GetParam().data;
    counts totals;
    bytes z = compress_ours(in, &totals);
    ASSERT_GE(z.size(), stream_header_size);
    EXPECT_EQ(z.substr(0, 3), bytes("\x1f\x9d\x8d"));
    EXPECT_EQ(totals.bytes_in, in.size());
    EXPECT_EQ(totals.bytes_out, z.size());

    auto gz = tool("gzip -dc", z);
    EXPECT_EQ(gz.status, 0) << gz.err;
    EXPECT_TRUE(gz.out == in) << "gzip -dc gave " << gz.out.size() << " bytes of " << in.size();
    auto nc = tool("compress -dc", z);
    EXPECT_EQ(nc.status, 0) << nc.err;
    EXPECT_TRUE(nc.out == in) << "compress -dc gave " << nc.out.size() << " bytes";

    bytes back;
    EXPECT_EQ(decompress_ours(z, back, std::int64_t(in.size())), status::ok);
    EXPECT_TRUE(back == in);
}

INSTANTIATE_TEST_SUITE_P(inputs, our_stream, ::testing::ValuesIn(inputs()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(our_stream_format, matches_compress_byte_for_byte_while_the_table_has_room) {
    // Before the first ratio check the stream is fully fixed by the LZW
    // rules and the group packing, which ncompress follows too.
    for (const bytes& in : {text_like(20000, 5), all_byte_values(), repeated("abc", 30000),
                            bytes("x"), bytes()}) {
        auto nc = tool("compress -c -f -b13", in);
        ASSERT_EQ(nc.status, 0) << nc.err;
        EXPECT_TRUE(compress_ours(in) == nc.out) << "input of " << in.size() << " bytes";
    }
}

TEST(our_stream_format, clears_the_table_when_the_ratio_falls) {
    counts totals;
    const bytes in = shifting_content();
    bytes z = compress_ours(in, &totals);
    EXPECT_GT(totals.clears, 0u);
    auto gz = tool("gzip -dc", z);
    EXPECT_TRUE(gz.out == in);
}

TEST(our_stream_format, growth_is_reported_and_the_stream_still_decodes) {
    counts totals;
    const bytes in = random_bytes(100000, 9);
    bytes z = compress_ours(in, &totals);
    EXPECT_TRUE(totals.grew());
    EXPECT_LT(totals.saving_percent(), 0.0);
    EXPECT_EQ(totals.blocks(), (z.size() + 511) / 512);
    EXPECT_TRUE(tool("gzip -dc", z).out == in);

    compress_ours(text_like(100000, 4), &totals);
    EXPECT_FALSE(totals.grew());
    EXPECT_GT(totals.saving_percent(), 50.0);
}

TEST(our_stream_format, pieces_of_any_size_and_reuse_give_the_same_stream) {
    const bytes in = shifting_content();
    const bytes whole = compress_ours(in);
    auto c = compressor::create();
    std::uint32_t seed = 3;
    for (int round = 0; round < 2; ++round) {  // the second round reuses the tables
        string_output out;
        c->begin(out);
        for (std::size_t at = 0; at < in.size();) {
            std::size_t n = std::min<std::size_t>(next_random(seed) % 5000, in.size() - at);
            c->feed(reinterpret_cast<const std::uint8_t*>(in.data()) + at, n);
            at += n;
        }
        c->finish();
        EXPECT_TRUE(out.data == whole) << "round " << round;
    }
    // The decoder takes its input in pieces of any size too.
    for (std::size_t chunk : {1, 7, 512}) {
        bytes back;
        EXPECT_EQ(decompress_ours(whole, back, std::int64_t(in.size()), chunk), status::ok);
        EXPECT_TRUE(back == in) << "pieces of " << chunk;
    }
}

TEST(our_stream_format, compress_fd_reads_a_file_and_reports_read_errors) {
    const std::string dir = vorntest::make_temp_dir();
    const bytes in = text_like(50000, 8);
    vorntest::write_file(dir + "/f", in);
    auto c = compressor::create();

    int fd = open((dir + "/f").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    string_output out;
    int error = 0;
    EXPECT_EQ(c->compress_fd(fd, out, &error), compress_result::ok);
    close(fd);
    EXPECT_TRUE(out.data == compress_ours(in));

    // A descriptor that cannot be read: the stream holds just its header,
    // which the member code can take back.
    fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    string_output failed;
    EXPECT_EQ(c->compress_fd(fd, failed, &error), compress_result::read_failed);
    close(fd);
    EXPECT_EQ(error, EISDIR);
    EXPECT_EQ(failed.data.size(), stream_header_size);
    EXPECT_EQ(c->stream_counts().bytes_out, stream_header_size);
}

// ---- Our streams against a plain coder of the format ----------------------------

// The stream the format's rules give for in, coded the plainest way: a map
// for the table, codes packed bit by bit, every count kept as the rules
// state it. Whatever the compressor does for speed must give these bytes.
// *before_end is the count of header and complete groups once every byte
// is in, before the last code.
bytes reference_stream(const bytes& in, std::uint64_t* before_end) {
    bytes z = {char(magic_first), char(magic_second), char(written_flags)};
    *before_end = z.size();
    if (in.empty())
        return z;
    std::unordered_map<std::uint32_t, unsigned> table;  // byte * 8192 + prefix -> code
    int width = 9;
    unsigned largest = 511, next = 257;
    std::uint64_t written = 3, checkpoint = 10000;
    double previous_ratio = 0.0;
    std::vector<unsigned> group;
    auto write_group = [&](bool whole) {
        bytes packed(std::size_t(width), '\0');
        unsigned bit = 0;
        for (unsigned code : group)
            for (int i = 0; i < width; ++i, ++bit)
                if (code >> i & 1)
                    packed[bit / 8] = char(packed[bit / 8] | 1 << (bit % 8));
        packed.resize(whole ? std::size_t(width) : (bit + 7) / 8);
        z += packed;
        written += packed.size();
        group.clear();
    };
    auto put = [&](unsigned code) {
        group.push_back(code);
        if (group.size() == 8)
            write_group(true);
    };
    unsigned prefix = std::uint8_t(in[0]);
    for (std::size_t i = 1; i < in.size(); ++i) {
        const unsigned byte = std::uint8_t(in[i]);
        const std::uint64_t count = i + 1;
        const std::uint32_t key = byte << 13 | prefix;
        auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        put(prefix);
        if (next > largest) {
            if (!group.empty())
                write_group(true);
            ++width;
            largest = width == 13 ? 8192 : (1u << width) - 1;
        }
        if (next < 8192) {
            table[key] = next++;
        } else if (count >= checkpoint) {
            checkpoint = count + 10000;
            const double ratio = double(count) / double(written);
            const bool improved = ratio > previous_ratio;
            previous_ratio = ratio;
            if (!improved) {
                table.clear();
                next = 257;
                put(clear_code);
                if (!group.empty())
                    write_group(true);
                width = 9;
                largest = 511;
            }
        }
        prefix = byte;
    }
    *before_end = written;
    put(prefix);
    if (!group.empty())
        write_group(false);
    return z;
}

TEST(our_stream_format, is_the_plain_coders_stream_for_every_input_and_piece_size) {
    const bytes text = benchmark_text(600000, 21), noise = random_bytes(600000, 22);
    const std::vector<named_input> cases = {
        {"empty", ""},
        {"one_byte", "x"},
        {"two_bytes", "xy"},
        {"all_byte_values", all_byte_values()},
        {"benchmark_text", text},
        {"random", noise},
        {"half_text_half_random", text.substr(0, 300000) + noise.substr(0, 300000)},
        {"run_of_one_byte", bytes(3u << 20, '\0')},
        {"runs_between_text", bytes(70000, 'z') + text.substr(0, 50000) + bytes(200000, ' ')},
        {"several_clears", shifting_content()},
    };
    // One compressor for every stream, as a run uses it: nothing of one
    // stream may show in the next.
    auto c = compressor::create();
    for (const auto& input : cases) {
        std::uint64_t before_end = 0;
        const bytes expected = reference_stream(input.data, &before_end);
        const auto* data = reinterpret_cast<const std::uint8_t*>(input.data.data());
        for (std::size_t piece : {std::size_t(1), std::size_t(2047), std::size_t(2048), std::size_t(2049),
                                  input.data.size() + 1}) {
            SCOPED_TRACE(std::string(input.name) + " in pieces of " + std::to_string(piece));
            string_output out;
            c->begin(out);
            for (std::size_t at = 0; at < input.data.size(); at += piece)
                ASSERT_TRUE(c->feed(data + at, std::min(piece, input.data.size() - at)));
            EXPECT_EQ(c->stream_counts().bytes_out, before_end);  // the ratio checks see this count
            ASSERT_TRUE(c->finish());
            ASSERT_EQ(out.data.size(), expected.size());
            EXPECT_TRUE(out.data == expected) << "first difference at byte "
                << std::mismatch(out.data.begin(), out.data.end(), expected.begin()).first - out.data.begin();
            EXPECT_EQ(c->stream_counts().bytes_out, expected.size());
            EXPECT_EQ(c->stream_counts().bytes_in, input.data.size());
        }
    }
}

// ---- Streams of compress read by us ----------------------------------------------

class compress_stream : public ::testing::TestWithParam<int> {};

TEST_P(compress_stream, decodes_at_its_width) {
    const int bits = GetParam();
    std::vector<named_input> cases;
    if (bits == 9)  // ncompress and the classic readers (gzip, us) part ways
        cases.push_back({"text_small", text_like(300, 2)});  // once a 9-bit table is full
    else
        cases = inputs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto nc = tool("compress -c -f -b" + std::to_string(bits), c.data);
        ASSERT_EQ(nc.status, 0) << nc.err;
        ASSERT_EQ(nc.out[2] & max_bits_mask, bits);
        bytes back;
        EXPECT_EQ(decompress_ours(nc.out, back, std::int64_t(c.data.size())), status::ok);
        EXPECT_TRUE(back == c.data) << back.size() << " of " << c.data.size() << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(widths, compress_stream, ::testing::Range(initial_bits, readable_bits + 1),
                         [](const auto& info) { return "b" + std::to_string(info.param); });

TEST(compress_stream_long_strings, strings_beyond_eight_thousand_bytes_decode) {
    // 40 MB of one byte at 16 bits builds strings of about 8,900 bytes.
    const bytes in(40u << 20, 'z');
    auto nc = tool("compress -c -f -b16", in);
    ASSERT_EQ(nc.status, 0) << nc.err;
    bytes back;
    EXPECT_EQ(decompress_ours(nc.out, back, std::int64_t(in.size()), 4096), status::ok);
    EXPECT_EQ(back.size(), in.size());
    EXPECT_TRUE(back == in);
}

TEST(hand_made_stream, code_256_is_a_string_without_block_mode_and_clear_with_it) {
    bytes out;
    // 'a', then the code being defined ("aa"), then 'a'.
    EXPECT_EQ(decompress_ours(stream_of(0x10, {{'a', 256, 'a'}}), out), status::ok);
    EXPECT_EQ(out, "aaaa");
    // In block mode 256 resets the table; the next code starts a new group.
    EXPECT_EQ(decompress_ours(stream_of(0x90, {{'a', 256}, {'b', 257}}), out), status::ok);
    EXPECT_EQ(out, "abbb");
}

// ---- Damaged streams ---------------------------------------------------------------

struct damage_case {
    const char* name;
    bytes stream;
    std::int64_t expected_size;
    status result;
};

std::vector<damage_case> damage_cases() {
    const bytes good = compress_ours(text_like(50000, 6));
    return {
        {"empty", "", -1, status::nothing_to_read},
        {"one_byte", "\x1f", -1, status::not_compressed},
        {"wrong_magic", "PK\x03\x04 some zip data", -1, status::not_compressed},
        {"magic_without_flags", "\x1f\x9d", -1, status::corrupt},
        {"seventeen_bits", bytes("\x1f\x9d\x91") + "more data", -1, status::too_many_bits},
        {"code_beyond_the_next_free_one", stream_of(0x90, {{'a', 'b', 300}}), -1, status::corrupt},
        {"first_code_not_a_byte", stream_of(0x90, {{258, 'a'}}), -1, status::corrupt},
        {"code_after_clear_not_a_byte", stream_of(0x90, {{'a', 256}, {257, 'b'}}), -1, status::corrupt},
        {"cut_short", good.substr(0, good.size() / 2), 50000, status::corrupt},
        {"longer_than_the_member", good, 49999, status::corrupt},
        {"cut_short_length_unknown", good.substr(0, good.size() / 2), -1, status::ok},
    };
}

TEST(damaged_stream, gives_its_result_and_leaves_the_archive_positioned) {
    auto d = decompressor::create();
    for (const auto& p : damage_cases()) {
        SCOPED_TRACE(p.name);
        counting_input in(p.stream, 512);
        string_output out;
        EXPECT_EQ(d->decompress(in, out, p.expected_size), p.result);
        switch (p.result) {
        case status::not_compressed:  // only the magic bytes were looked at
            EXPECT_EQ(in.consumed, std::min<std::size_t>(2, p.stream.size()));
            EXPECT_EQ(bytes(reinterpret_cast<const char*>(d->leading_bytes()), d->leading_size()),
                      p.stream.substr(0, 2));
            break;
        case status::too_many_bits:
            EXPECT_EQ(in.consumed, stream_header_size);
            EXPECT_EQ(d->declared_bits(), 17);
            break;
        default:  // the rest of the member is read past
            EXPECT_EQ(in.consumed, p.stream.size());
        }
    }
}

TEST(damaged_stream_sink, a_refusing_sink_gives_output_failed_and_the_rest_is_read) {
    const bytes z = compress_ours(text_like(400000, 6));
    auto d = decompressor::create();
    counting_input in(z, 512);
    failing_output out(100000);
    EXPECT_EQ(d->decompress(in, out), status::output_failed);
    EXPECT_EQ(in.consumed, z.size());

    // The same decoder reads the next member normally.
    bytes back;
    memory_input again(z.data(), z.size());
    string_output sink;
    EXPECT_EQ(d->decompress(again, sink), status::ok);
    EXPECT_TRUE(sink.data == text_like(400000, 6));
}

TEST(damaged_stream_noise, flipped_bytes_and_noise_never_break_the_decoder) {
    // Run under the sanitizers in CI: any out-of-bounds access fails there.
    const bytes good = compress_ours(shifting_content().substr(0, 120000));
    auto d = decompressor::create();
    std::uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        bytes z = good;
        for (int flips = 1 + next_random(seed) % 8; flips > 0; --flips)
            z[3 + next_random(seed) % (z.size() - 3)] ^= char(1 + next_random(seed) % 255);
        if (round % 3 == 0)  // pure noise behind a header of any width
            z = bytes("\x1f\x9d") + char(0x80 | (9 + round % 8)) + random_bytes(20000, seed);
        memory_input in(z.data(), z.size(), 1 + next_random(seed) % 700);
        string_output out;
        status st = d->decompress(in, out, round % 2 ? 120000 : -1);
        EXPECT_TRUE(st == status::ok || st == status::corrupt) << "round " << round;
    }
}

}  // namespace
