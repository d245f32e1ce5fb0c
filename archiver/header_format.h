// Byte layout of an archive member header: one 512-byte block. The first
// 257 bytes are the classic tar header, so other tar programs can list our
// archives; the area where other formats keep magic and owner names holds
// this archiver's own fields and the long-name pieces.
#pragma once

#include <cstddef>

namespace vorn::hdr {

constexpr std::size_t block_size = 512;

// Offsets and widths, in bytes from the start of the header block.
constexpr std::size_t name = 0, name_len = 100;
constexpr std::size_t mode = 100, mode_len = 8;          // "%07o", full 16-bit mode
constexpr std::size_t uid = 108, uid_len = 8;            // "%07o"
constexpr std::size_t gid = 116, gid_len = 8;            // "%07o"
constexpr std::size_t size = 124, size_len = 12;         // "%011lo" (data bytes of this extent)
constexpr std::size_t mtime = 136, mtime_len = 12;       // "%011lo"
constexpr std::size_t checksum = 148, checksum_len = 8;  // "%07o" and NUL
constexpr std::size_t type = 156;
constexpr std::size_t link = 157, link_len = 100;
constexpr std::size_t extent_no = 257, extent_no_len = 4;        // "%03o"
constexpr std::size_t extent_count = 261, extent_count_len = 4;  // "%03o"
constexpr std::size_t full_size = 265, full_size_len = 12;       // "%011lo"
constexpr std::size_t volume = 277, volume_len = 4;              // "%03o"
constexpr std::size_t compressed = 281, compressed_len = 4;      // "%03o", 219 = compressed
constexpr std::size_t devno = 285, devno_len = 8;                // "%07o", major*256+minor
constexpr std::size_t flags = 293, flags_len = 4;                // "%03o"
constexpr std::size_t piece5 = 305, piece5_len = 62;             // fifth long-name piece
constexpr std::size_t devmajor = 329, devmajor_len = 8;          // "%07lo"
constexpr std::size_t devminor = 337, devminor_len = 8;          // "%07lo"
constexpr std::size_t name2 = 368, name2_len = 70;               // name characters 101-170
constexpr std::size_t link2 = 440, link2_len = 70;               // link characters 101-170

// Headers of other tar programs in the POSIX form carry "ustar" and a NUL
// where this archiver keeps its extent numbers, and the head of a long name
// in a prefix field (the name is prefix "/" name); no second name fields.
constexpr std::size_t posix_magic = 257;
constexpr char posix_magic_text[] = "ustar";   // with its NUL: 6 bytes
constexpr std::size_t posix_prefix = 345, posix_prefix_len = 155;

// Long names of 171 to 400 characters are scattered over these pieces, in
// this order; flags then holds long_name_flag.
struct piece { std::size_t offset, length; };
constexpr piece long_name_pieces[5] = {{0, 100}, {368, 70}, {159, 98}, {440, 70}, {305, 62}};
constexpr std::size_t long_name_max = 400;
constexpr std::size_t long_name_without_piece5 = 338;  // pieces 1 to 4
constexpr std::size_t short_name_max = 170;   // name or link name in the two plain fields
constexpr unsigned long_name_flag = 64;

// Type codes (byte 156).
constexpr char type_regular = '\0';
constexpr char type_hard_link = '1';
constexpr char type_symlink = '2';
constexpr char type_char_dev = '3';
constexpr char type_block_dev = '4';
constexpr char type_directory = '5';
constexpr char type_fifo = '6';
constexpr char type_raw = 'R';
constexpr char type_virtual = 'v';
constexpr char type_incomplete = 'I';
constexpr char type_disk_image = 'i';
// Regular files as other tar programs mark them (POSIX "0", contiguous "7").
constexpr char type_regular_posix = '0';
constexpr char type_contiguous = '7';
// Other tar programs' headers that are no member of their own but carry the
// full name or link name of the member after them (GNU long name and long
// link, POSIX extended header).
constexpr char type_gnu_long_name = 'L';
constexpr char type_gnu_long_link = 'K';
constexpr char type_pax_header = 'x';

// Compression marks a reader accepts as "compressed".
constexpr unsigned compressed_mark = 219;
constexpr unsigned compressed_mark_old = 1;

// The checksum of a block of zeros with eight blanks in the checksum field:
// the end-of-archive block stores this value.
constexpr unsigned end_marker_sum = 256;

// Largest values the octal fields hold; above them the field is written in
// the base-256 form other tar readers understand (first byte 0x80, the
// value big-endian in the remaining bytes).
constexpr unsigned long long octal11_max = 077777777777ULL;  // 8 GiB - 1
constexpr unsigned long long octal7_max = 07777777ULL;       // 2,097,151

}  // namespace vorn::hdr
