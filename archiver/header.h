// Building and decoding member headers (layout in header_format.h).
// Pure functions over one 512-byte block; the archiver's process-wide state
// is applied by the callers (creation, header reader).
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// The numeric contents of a header, as the writer fills them and the
// reader decodes them.
struct header_fields {
    unsigned mode = 0;                  // full file mode, type bits included
    unsigned long long uid = 0, gid = 0;
    unsigned long long size = 0;        // data bytes following this header
    unsigned long long full_size = 0;   // the file's own size
    long long mtime = 0;
    unsigned extent_no = 0, extent_count = 0;
    unsigned volume = 1;
    unsigned compress_mark = 0;
    unsigned long long dev_major = 0, dev_minor = 0;
    unsigned flags = 0;
};

// Writes value into a numeric field of width len: octal with leading zeros
// and a NUL when it fits len - 1 digits, else the base-256 form (GNU tar
// and libarchive read both).
void put_number(unsigned char* field, std::size_t len, unsigned long long value);
void put_signed_number(unsigned char* field, std::size_t len, long long value);

// Reads a numeric field: base-256 when the first byte has its top bit set;
// otherwise leading blanks and tabs are skipped and octal digits gathered
// up to the first other character (text or empty fields give 0).
unsigned long long get_number(const unsigned char* field, std::size_t len);
long long get_signed_number(const unsigned char* field, std::size_t len);

// The type code a mode gives: FIFO, devices and directories get their own
// code; everything else keeps the code the caller set (regular, "2", "R",
// "v", "I"). A caller's "1" (hard link) always stays.
char type_for_mode(unsigned mode, char caller_type);

// True when the member type carries data blocks after its header.
bool member_has_data(char type);

// Whether the type byte is one a restore knows how to write (the codes of
// this format and the plain-file codes of other tar programs).
bool known_type(char type);

// Whether a header of this type holds the name or link name of the next
// member, whose own header then carries a cut or empty name.
bool names_next_member(char type);

// Whether the records of an extended header ("%d key=value\n" each) say
// nothing the next member's own header must be corrected by: only times,
// which the header holds to the second. False for a malformed text.
bool extended_header_only_times(const std::string& records);

// Whether a mode's entry carries device numbers (character, block and
// named-special entries).
bool has_device_fields(unsigned mode);

// Stores name in the name fields: up to 170 characters in the two plain
// fields, 171 to 400 in the five pieces with the long-name flag. Returns
// false (block untouched) when the name is longer than 400, or longer than
// 170 and long_form_allowed is false (links and special members).
bool put_name(unsigned char* block, const std::string& name, bool long_form_allowed);

// Stores a link name (hard-link target or symbolic-link target) in the two
// link fields; false when it is longer than 170 characters.
bool put_link(unsigned char* block, const std::string& link);

// Fills every numeric field, the type from the mode (see type_for_mode),
// the device fields for device entries and, last, the checksum. Name, link
// and the caller's type code must be in place already.
void fill_header(unsigned char* block, const header_fields& f);

// Sum of the 512 bytes with the checksum field taken as eight blanks,
// bytes counted as signed (what this archiver writes) or unsigned (what
// most other tar programs write).
long checksum_signed(const unsigned char* block);
long checksum_unsigned(const unsigned char* block);

// Computes the signed sum and stores it ("%07o" and NUL); when the signed
// sum is negative (many bytes of 128 and above, as in UTF-8 names) the
// unsigned sum is stored instead.
void store_checksum(unsigned char* block);

// True when the checksum field holds, in octal, the signed or the unsigned
// sum (a field without a digit is no checksum).
bool header_valid(const unsigned char* block);

// Writes the end-of-archive block: zeros and a checksum of 256.
void make_end_marker(unsigned char* block);

// True for the end-of-archive block: valid, empty name, stored sum 256.
bool is_end_marker(const unsigned char* block);

// Decoded header: fields plus names. continues is set when the member
// goes on in a later extent.
struct decoded_header {
    header_fields fields;
    char type = 0;
    std::string name, link;
    bool compressed = false;
    bool continues = false;
};

// Decodes a header that passed header_valid (no volume or option logic:
// that is the header reader's part).
decoded_header decode_header(const unsigned char* block);

// The long-name pieces: scatter writes name into the five pieces in order,
// gather reads them back, stopping after a piece that is not full.
void scatter_name(unsigned char* block, const std::string& name);
std::string gather_name(const unsigned char* block);

}  // namespace vorn
