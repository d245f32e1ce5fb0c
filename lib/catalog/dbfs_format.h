// Byte layout of a catalog file. Every number is unsigned little-endian and
// every offset a byte position from the start of the file. Files written
// with these constants must stay readable by every other reader of the
// format, so nothing here may change.
//
//   header (13 bytes at 0)
//     0  4  magic "QCDF"
//     4  1  key bytes per slot (kb)
//     5  1  slots per cluster (n)
//     6  1  data size (ds)
//     7  2  user block length (0 = none)
//     9  1  flags (FLAG_NAME_SUMS, FLAG_COMPRESSED)
//    10  3  zero
//   root cluster at 13, then clusters appended in creation order, then the
//   user block (the last "user block length" bytes of the file).
//
//   cluster
//     1 byte type: TYPE_LEAF or TYPE_NODE
//     named clusters (an entry's first cluster, not the root): name rest and
//       its NUL, then ds bytes of data record
//     leaf: 4 bytes parent entry number
//     node: slot table
//       4*n  child entry numbers (0 empty, REMOVED_CHILD removed)
//       4    continuation offset (0 none)
//       4    parent entry number (0 for the root)
//       kb*n key bytes: the first kb bytes of each child's name
//       n    name sums (only with FLAG_NAME_SUMS): byte sum of each name
//
//   compressed form (FLAG_COMPRESSED): bytes 0..2047 are the start of the
//   plain file with the flag set and bytes 511 and 2047 holding the method,
//   then the whole plain file in that method's format, then a copy of the
//   user block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dbfs_format {

constexpr char MAGIC[4] = {'Q', 'C', 'D', 'F'};
constexpr uint32_t HEADER_SIZE = 13;
constexpr uint32_t ROOT_OFFSET = 13;

constexpr size_t AT_MAGIC = 0;
constexpr size_t AT_KEY_BYTES = 4;
constexpr size_t AT_SLOTS = 5;
constexpr size_t AT_DATA_SIZE = 6;
constexpr size_t AT_USER_LENGTH = 7;
constexpr size_t AT_FLAGS = 9;

constexpr uint8_t FLAG_NAME_SUMS = 0x01;
constexpr uint8_t FLAG_COMPRESSED = 0x02;

constexpr uint8_t TYPE_LEAF = '1';
constexpr uint8_t TYPE_NODE = '0';

constexpr uint32_t EMPTY_CHILD = 0;
constexpr uint32_t REMOVED_CHILD = 0xFFFFFFFFu;
constexpr uint8_t REMOVED_BYTE = 0xFF;

// The largest slot table (all parts counted) a reader or writer handles.
constexpr size_t MAX_SLOT_TABLE = 5000;
// The longest key (and so the longest name) of a catalog.
constexpr size_t MAX_KEY = 4999;
constexpr size_t MAX_USER_BLOCK = 65535;

// What every catalog the library creates uses.
constexpr int DEFAULT_KEY_BYTES = 5;
constexpr int DEFAULT_SLOTS = 6;

// Compressed form.
constexpr size_t COMPRESSED_PREFIX = 2048;
constexpr size_t AT_METHOD = 2047;
constexpr size_t AT_METHOD_COPY = 511;
constexpr uint8_t METHOD_GZIP = 1;
constexpr uint8_t METHOD_COMPRESS = 2;

// Marker of an unfinished file, compared at offsets 4 and 5 (NUL included).
constexpr char UNFINISHED_MARK[] = "Database Not";
constexpr size_t UNFINISHED_MARK_SIZE = sizeof(UNFINISHED_MARK);

inline size_t slot_table_size(unsigned key_bytes, unsigned slots, bool name_sums) {
    return 4u * slots + 8u + size_t(key_bytes) * slots + (name_sums ? slots : 0u);
}

inline uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}  // namespace dbfs_format
