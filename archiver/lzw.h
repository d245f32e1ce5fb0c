// The LZW codec of compressed members.
//
// A compressed member's data is a stream of the compress(1) ".Z" format:
// three header bytes, then variable-width codes packed least significant
// bit first in groups of eight. The compressor writes 13-bit block-mode
// streams (flags byte 0x8d); the decompressor reads every width from 9 to
// 16 bits, with or without block mode, so members written by other
// compress implementations decode too.
//
// Both work on caller-supplied byte sources and sinks, allocate their
// tables once and nothing per byte, and are meant to be created once per
// run and reused for every member. Neither prints anything: the member
// code owns the progress lines and messages (texts below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorn::lzw {

// ---- Stream format -------------------------------------------------------
constexpr std::uint8_t magic_first = 0x1f;
constexpr std::uint8_t magic_second = 0x9d;
constexpr std::uint8_t block_mode_flag = 0x80;  // flags bit: CLEAR code in use
constexpr std::uint8_t max_bits_mask = 0x1f;    // flags bits: largest code width
constexpr int written_bits = 13;                // width of the streams we write
constexpr std::uint8_t written_flags = block_mode_flag | written_bits;  // 0x8d
constexpr int readable_bits = 16;               // widest stream we decode
constexpr int initial_bits = 9;
constexpr unsigned clear_code = 256;
constexpr std::size_t stream_header_size = 3;

// ---- Results of decoding --------------------------------------------------
// The numbers are those the member code's decompress and byte check return.
enum class status : int {
    ok = 0,
    nothing_to_read = 1,  // the source delivered no byte at all
    not_compressed = 2,   // the data does not start with the magic bytes
    too_many_bits = 3,    // the stream declares more than readable_bits
    output_failed = 4,    // the sink refused bytes
    corrupt = 5,          // bad code, cut-off header, or wrong decoded length
};

// Texts the member code prints for these results (with its own framing).
constexpr const char* not_compressed_text = "File is not in compressed format";
constexpr const char* too_many_bits_format = "File compressed with %d bits, can only handle %d bits\n";
constexpr const char* corrupt_text = "encountered corrupt data";

// ---- Byte sources and sinks -----------------------------------------------
// Receives produced bytes; returns false when they could not be taken.
class output {
public:
    virtual ~output() = default;
    virtual bool write(const std::uint8_t* data, std::size_t n) = 0;
};

// Delivers up to n bytes into dest; 0 means the data has ended. Short
// reads are fine (a block at a time): the codec asks again.
class input {
public:
    virtual ~input() = default;
    virtual std::size_t read(std::uint8_t* dest, std::size_t n) = 0;
};

// ---- Compressor -----------------------------------------------------------
// Counts of one compressed stream. bytes_out covers the header and every
// group completed so far; after finish() it is the stream's length.
struct counts {
    std::uint64_t bytes_in = 0;
    std::uint64_t bytes_out = 0;
    unsigned clears = 0;  // CLEAR codes written (table reset after the ratio fell)

    // Compression made the data larger. The member stays compressed all the
    // same (its stream is already in the archive); the progress line then
    // shows a negative saving.
    bool grew() const { return bytes_out > bytes_in; }
    // 100 * (in - out) / in, negative when the stream grew; 0 for no input.
    double saving_percent() const;
    // 512-byte blocks the stream occupies in the archive.
    std::uint64_t blocks() const { return (bytes_out + 511) / 512; }
};

enum class compress_result : int {
    ok = 0,
    read_failed = 1,    // reading the file failed (read_errno tells why)
    output_failed = 2,  // the sink refused bytes
};

class compressor {
public:
    // Allocates the tables once; null when memory runs out (the run then
    // ends with its out-of-memory message).
    static std::unique_ptr<compressor> create();
    ~compressor();

    // Starts a stream into out and hands the three header bytes to out at
    // once (so a caller that gives up before any data can take exactly
    // stream_header_size bytes back). Resets every table.
    void begin(output& out);
    // Compresses more bytes of the member. False once the sink has failed.
    bool feed(const std::uint8_t* data, std::size_t n);
    // Writes the last code and the bytes still held; the stream is then
    // complete and decodable. Call it also after a read failure: the
    // stream then holds exactly what was read.
    bool finish();
    // Counts of the current (or last) stream.
    counts stream_counts() const;

    // The whole job for one open file: begin, read fd in 2,048-byte pieces
    // until its end, finish. On read_failed the stream is finished over the
    // data read so far and *read_errno holds the reason.
    compress_result compress_fd(int fd, output& out, int* read_errno);

private:
    compressor();
    struct state;
    std::unique_ptr<state> s_;
};

// ---- Decompressor -----------------------------------------------------------
class decompressor {
public:
    static std::unique_ptr<decompressor> create();  // null when memory runs out
    ~decompressor();

    // Decodes one stream from in into out. expected_size is the member's
    // full size when known (-1 otherwise): a stream that decodes to another
    // length is corrupt, which catches streams cut short.
    // For nothing_to_read, not_compressed and too_many_bits only the bytes
    // looked at are consumed (at most stream_header_size, see
    // leading_bytes()); after output_failed and corrupt the rest of in is
    // read and thrown away, so the archive stays positioned after the member.
    status decompress(input& in, output& out, std::int64_t expected_size = -1);

    // The width the last stream declared (for too_many_bits_format).
    int declared_bits() const;
    // Bytes decoded and accepted by the sink in the last call.
    std::uint64_t bytes_out() const;
    // The bytes consumed before a not_compressed or too_many_bits result,
    // for a caller that stores such data as it is.
    const std::uint8_t* leading_bytes() const;
    std::size_t leading_size() const;

private:
    decompressor();
    struct state;
    std::unique_ptr<state> s_;
};

// ---- Ready-made sources and sinks ---------------------------------------------
// Reads from a memory buffer, at most chunk bytes per call.
class memory_input : public input {
public:
    memory_input(const void* data, std::size_t size, std::size_t chunk = SIZE_MAX);
    std::size_t read(std::uint8_t* dest, std::size_t n) override;

private:
    const std::uint8_t* data_;
    std::size_t size_, pos_ = 0, chunk_;
};

// Writes to a descriptor, retrying short writes and EINTR.
class fd_output : public output {
public:
    explicit fd_output(int fd) : fd_(fd) {}
    bool write(const std::uint8_t* data, std::size_t n) override;

private:
    int fd_;
};

}  // namespace vorn::lzw
