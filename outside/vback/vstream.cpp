/*
 * Reduces a file to a block map and its non-zero blocks, and restores or compares a file from
 * them. write_stream reads the file twice, since the map and the data size go out ahead of the
 * data. The two readers start with read_head, then walk the blocks in order and take input only
 * for blocks whose map bit is set.
 */
#include "vstream.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vstream {

namespace {

// Loops because write may take only part of the data, as a pipe can; interrupted calls are
// repeated.
bool write_all(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Reads exactly n bytes unless the input ends; the bytes read.
std::size_t read_full(int fd, void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = read(fd, p + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

// A failed read gives size_t(-1) and the end of the file a short count, as compare_stream must
// tell the two apart.
std::size_t pread_full(int fd, void* data, std::size_t n, std::uint64_t at) {
    char* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = pread(fd, p + done, n - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return static_cast<std::size_t>(-1);
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

bool all_zero(const char* p, std::size_t n) {
    return std::all_of(p, p + n, [](char c) { return c == 0; });
}

// block must be below mapbits, or the subtraction wraps. With size 10000 and bsize 4096, block 2
// starts at 8192 and has 1808 bytes.
std::size_t block_bytes(const head& h, std::uint64_t block) {
    std::uint64_t start = block * static_cast<std::uint64_t>(h.bsize);
    return static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(h.bsize), h.size - start));
}

bool read_head(int in, head* h, std::vector<unsigned char>* map) {
    // The extra zero byte ends the text for sscanf even when the whole head is filled.
    char text[head_size + 1] = {};
    if (read_full(in, text, head_size) != head_size) return false;
    if (std::sscanf(text, "VORNVIRT\nsize=%" SCNu64 "\nbsize=%d\nmapbits=%" SCNu64 "\ndatasize=%" SCNu64 "\n", &h->size,
                    &h->bsize, &h->mapbits, &h->datasize) != 4)
        return false;
    // block_bytes relies on map and size agreeing: 10000 bytes in blocks of 4096 need 3 bits.
    if (h->bsize <= 0 || h->mapbits != (h->size + static_cast<std::uint64_t>(h->bsize) - 1) / h->bsize) return false;
    map->assign((h->mapbits + 7) / 8, 0);
    return read_full(in, map->data(), map->size()) == map->size();
}

// Block 10 is bit 2 of byte 1.
bool has_data(const std::vector<unsigned char>& map, std::uint64_t block) {
    return (map[block / 8] >> (block % 8)) & 1;
}

// A short count from read_full means the input has ended or failed, so it stops the loop.
void drain(int in) {
    char sink[65536];
    while (read_full(in, sink, sizeof sink) == sizeof sink) {
    }
}

}  // namespace

bool write_stream(int fd, std::uint64_t size, int out) {
    head h;
    h.size = size;
    h.mapbits = (size + h.bsize - 1) / h.bsize;
    std::vector<unsigned char> map((h.mapbits + 7) / 8, 0);
    std::vector<char> block(static_cast<std::size_t>(h.bsize));
    for (std::uint64_t b = 0; b < h.mapbits; ++b) {
        std::size_t n = block_bytes(h, b);
        std::size_t got = pread_full(fd, block.data(), n, b * h.bsize);
        if (got != n) return false;
        if (all_zero(block.data(), n)) continue;
        map[b / 8] |= static_cast<unsigned char>(1u << (b % 8));
        h.datasize += n;
    }
    // The readers expect their input to begin after this block, at the head.
    char info[info_size] = {};
    std::snprintf(info, sizeof info, "datasize=%lu\nmapbits=%lu\nbsize=%d\n", static_cast<unsigned long>(h.datasize),
                  static_cast<unsigned long>(h.mapbits), h.bsize);
    char text[head_size] = {};
    std::snprintf(text, sizeof text, "VORNVIRT\nsize=%" PRIu64 "\nbsize=%d\nmapbits=%" PRIu64 "\ndatasize=%" PRIu64 "\n",
                  h.size, h.bsize, h.mapbits, h.datasize);
    if (!write_all(out, info, sizeof info) || !write_all(out, text, sizeof text) ||
        !write_all(out, map.data(), map.size()))
        return false;
    // The map of the first pass decides what goes out, so the bytes written match datasize even if
    // a block has since become zeros.
    for (std::uint64_t b = 0; b < h.mapbits; ++b) {
        if (!has_data(map, b)) continue;
        std::size_t n = block_bytes(h, b);
        if (pread_full(fd, block.data(), n, b * h.bsize) != n || !write_all(out, block.data(), n)) return false;
    }
    return true;
}

int restore_stream(int in, int fd) {
    head h;
    std::vector<unsigned char> map;
    if (!read_head(in, &h, &map)) return 1;
    // Old contents must go first, or they would show through in the holes, which are never
    // written.
    if (ftruncate(fd, 0) != 0) return 2;
    std::vector<char> block(static_cast<std::size_t>(h.bsize));
    for (std::uint64_t b = 0; b < h.mapbits; ++b) {
        if (!has_data(map, b)) continue;
        std::size_t n = block_bytes(h, b);
        if (read_full(in, block.data(), n) != n) return 1;
        if (pwrite(fd, block.data(), n, static_cast<off_t>(b * h.bsize)) != static_cast<ssize_t>(n)) return 2;
    }
    // Holes at the end get no write, so the length is set here.
    return ftruncate(fd, static_cast<off_t>(h.size)) == 0 ? 0 : 2;
}

long compare_stream(int in, int fd) {
    head h;
    std::vector<unsigned char> map;
    long result = 0;
    if (!read_head(in, &h, &map)) {
        drain(in);
        return 1;
    }
    std::vector<char> expected(static_cast<std::size_t>(h.bsize)), disk(static_cast<std::size_t>(h.bsize));
    // Byte 5000 lies in kilobyte 5.
    auto kilobyte = [](std::uint64_t byte) { return static_cast<long>(byte / 1024 + 1); };
    for (std::uint64_t b = 0; b < h.mapbits; ++b) {
        std::size_t n = block_bytes(h, b);
        std::uint64_t at = b * static_cast<std::uint64_t>(h.bsize);
        if (has_data(map, b)) {
            if (read_full(in, expected.data(), n) != n) {
                drain(in);
                return result ? result : kilobyte(at);
            }
        } else {
            std::fill(expected.begin(), expected.end(), 0);
        }
        // After the first difference the loop only takes data off the input; the disk is not read
        // again.
        if (result) continue;
        std::size_t got = pread_full(fd, disk.data(), n, at);
        if (got == static_cast<std::size_t>(-1)) {
            drain(in);
            return -1;
        }
        // A disk file that ends early differs at its first absent byte, even where a hole's zeros
        // are expected.
        for (std::size_t i = 0; i < n; ++i)
            if (i >= got || disk[i] != expected[i]) {
                result = kilobyte(at + i);
                break;
            }
    }
    drain(in);
    if (result) return result;
    // A disk file that goes on beyond the archived size differs there.
    char extra;
    if (pread(fd, &extra, 1, static_cast<off_t>(h.size)) == 1) return kilobyte(h.size);
    return 0;
}

}  // namespace vstream
