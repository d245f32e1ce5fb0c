// The data record of an archive catalog's entry, as the indexer writes it
// and restores read it (all numbers little-endian):
//
//   byte 0       bits 0 to 6 not all 0: the entry is an archived member
//                (entries made only as parents of a deeper name are 0)
//   bytes 1-4    block of the medium where the member's header starts
//   bytes 5-8    byte offset of the header in that block
//   bytes 9-10   file mode, type bits included (0xF000)
//   bytes 11-14  data bytes after the header; LARGE_SIZE for a file whose
//                size needs more than 32 bits
//   bytes 15-18  modification time, seconds (cut to 32 bits)
//   bytes 19-22  entry number of a link's target entry, 0 = none
//   bytes 23-24  the two numbers of the large-file key
//
// A large file's size is the record of the key "/large/%x%x00" (bytes 23
// and 24 in hexadecimal, the key taken as it is, not below the catalog's
// base): its bytes 5 to 8 hold the size in units of 2^30 bytes, bytes 1 to
// 4 the rest. Both numbers lie in 0x10..0xff, so that every pair gives a
// key of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace catalog_entry {

constexpr size_t RECORD_SIZE = 32;
constexpr size_t FLAGS = 0, BLOCK = 1, OFFSET = 5, MODE = 9, SIZE = 11, MTIME = 15, LINK_ENTRY = 19,
                 LARGE_KEY = 23;
constexpr uint8_t MEMBER_FLAG = 1;
constexpr uint8_t MEMBER_BITS = 0x7f;
constexpr uint32_t LARGE_SIZE = 0xFFFFFFFFu;
constexpr unsigned LARGE_KEY_FIRST = 0x10, LARGE_KEY_LAST = 0xff;
constexpr uint64_t LARGE_UNIT = 1ull << 30;

inline uint32_t get32(const uint8_t* record, size_t at) {
    return uint32_t(record[at]) | uint32_t(record[at + 1]) << 8 | uint32_t(record[at + 2]) << 16 |
           uint32_t(record[at + 3]) << 24;
}
inline void put32(uint8_t* record, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) record[at + i] = uint8_t(value >> (8 * i));
}
inline unsigned get16(const uint8_t* record, size_t at) { return unsigned(record[at]) | unsigned(record[at + 1]) << 8; }
inline void put16(uint8_t* record, size_t at, unsigned value) {
    record[at] = uint8_t(value);
    record[at + 1] = uint8_t(value >> 8);
}
inline bool is_member(const uint8_t* record) { return (record[FLAGS] & MEMBER_BITS) != 0; }

// The key of a large file's size record.
std::string large_key(unsigned first, unsigned second);

}  // namespace catalog_entry
