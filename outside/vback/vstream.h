// The compact form of a sparse file that vback writes and vrestore reads.
//
// vback writes a 512-byte information block for the archiver
// ("datasize=%lu\nmapbits=%lu\nbsize=%d\n", zero padded), then the stream
// itself: a 128-byte head ("VORNVIRT\n" and the file's size, block size,
// map bits and data bytes as NAME=value lines, zero padded), the block map
// (one bit per block of the file, least significant bit first, set for a
// block that holds data) and the bytes of the data blocks in order (the
// last block of the file only up to the file's size). Blocks of zeros are
// holes: they take no room in the stream and none on the restored disk.
#pragma once

#include <cstdint>
#include <string>

namespace vstream {

constexpr int default_block_size = 4096;
constexpr std::size_t info_size = 512;
constexpr std::size_t head_size = 128;

struct head {
    std::uint64_t size = 0;          // the file's own size
    int bsize = default_block_size;
    std::uint64_t mapbits = 0;       // blocks of the file
    std::uint64_t datasize = 0;      // data bytes in the stream
};

// Writes the information block and the stream of the first size bytes of
// the file open on fd to out. False when the file cannot be read or out
// cannot be written.
bool write_stream(int fd, std::uint64_t size, int out);

// Reads a stream from in into the file open for writing on fd: data
// blocks are written at their places, holes are left, the file gets the
// stream's size. 0 done, 1 the stream is malformed or ends early, 2 the
// file cannot be written.
int restore_stream(int in, int fd);

// Compares a stream read from in with the file open on fd: 0 equal, the
// kilobyte (counted from 1) of the first difference (a malformed stream
// differs at kilobyte 1), -1 when the file cannot be read. The input is
// always read to its end.
long compare_stream(int in, int fd);

}  // namespace vstream
