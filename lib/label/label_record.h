// Byte layout of the 512-byte binary label record, versions 2 to 4, and the
// field helpers that read and write it.
//
// Numbers are big-endian; a field of n bytes is read as a signed number of
// n*8 bits. Texts are NUL-terminated and follow one another from the text
// start. Every helper is bounded by a limit (the bytes that may be touched),
// so a damaged or short record never leads a reader outside its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t LABEL_RECORD_SIZE = 512;

// Offsets of the fixed part that differ between the versions; -1 = absent.
struct label_record_layout {
    int version;        // width 1
    int program;        // width 1
    int program_version;  // width 1
    int date;           // width 4
    int extra_id;       // width 8
    int media_usage;    // width 1, unsigned
    int tape_block;
    int tape_block_width;  // 2 in version 2, else 4
    int block_factor;   // width 2
    int volume_size;    // width 5
    int media_id;       // width 8
    int v4_byte;        // width 1, unsigned
    int v4_number;      // width 3
    int v4_small;       // width 1
    int flags_a;
    int flags_b;
    int text_start;
};

constexpr label_record_layout LABEL_LAYOUT_V2 = {0, 1, 2, 3, 7, 15, 16, 2, 18, 20, 25, -1, -1, -1, 33, 34, 35};
constexpr label_record_layout LABEL_LAYOUT_V3 = {0, 1, 2, 3, 7, 15, 16, 4, 20, 22, 27, -1, -1, -1, 35, 36, 37};
constexpr label_record_layout LABEL_LAYOUT_V4 = {0, 1, 2, 3, 7, 15, 16, 4, 20, 22, 27, 35, 36, 39, 40, 41, 42};

// Flag byte A: bits 0-1 partition + 1 (0 = none), bits 2-6 device type,
// bit 7 bootable. Flag byte B: bits 0-3 kind, bit 4 det flag, bit 5 expert
// mode, bit 6 the version-4 flag (version 4 only), bit 7 zero.
constexpr unsigned LABEL_A_PARTITION_MASK = 0x03;
constexpr unsigned LABEL_A_DEVTYPE_SHIFT = 2, LABEL_A_DEVTYPE_MASK = 0x1f;
constexpr unsigned LABEL_A_BOOTABLE = 0x80;
constexpr unsigned LABEL_B_KIND_MASK = 0x0f;
constexpr unsigned LABEL_B_DET = 0x10, LABEL_B_EXPERT = 0x20, LABEL_B_V4_FLAG = 0x40;

// Variable part, from the text start: system name, directory, catalog id,
// sequence name, resource, barcode; for kinds 3 and 4 the base date (4
// bytes); for kind 4 the incremental number (1 byte); for kinds 3 and 4 the
// dependencies (kind 3: one; kind 4: incremental number + 1, at most 7), each
// a date (4 bytes) and a name; then domain name, job name, sequence
// description, domain description, job description.
constexpr int LABEL_DEPENDENCIES_MAX = 7;

// Field helpers. Positions are byte offsets into the block; limit is the
// number of bytes that may be read or written.
int64_t get_be_field(const uint8_t* block, long position, int width, long limit);
// Reads a text of at most maximum - 1 bytes; returns the position after its NUL.
long get_string_field(std::string& destination, size_t maximum, const uint8_t* block, long position,
                      long limit);
void put_be_field(uint8_t* block, long position, int64_t value, int width, long limit);
// Writes at most maximum - 1 bytes of text and its NUL, never at or past
// limit - 1 for the text; returns the position after the NUL.
long put_string_field(uint8_t* block, long position, long limit, const std::string& text, size_t maximum);
