// An archive reader of the tests' own, written from the member format
// alone (not from the archiver's code), so that tests check every header
// the archiver writes against an independent reading.
#pragma once

#include <string>
#include <vector>

namespace archive_test {

struct member {
    std::string name, link;
    char type = 0;
    unsigned long long mode = 0, uid = 0, gid = 0, size = 0, full_size = 0, mtime = 0;
    unsigned long long extent_no = 0, extent_count = 0, volume = 0, compress_mark = 0;
    unsigned long long devno = 0, dev_major = 0, dev_minor = 0, flags = 0;
    std::string data;            // the data blocks' bytes (size bytes)
    bool checksum_ok = false;    // stored sum equals the signed byte sum (the unsigned one when that is negative)
};

struct archive {
    std::vector<member> members;
    bool end_block = false;      // the end-of-archive block was found
    std::string error;           // what went wrong while reading, or ""
};

// A numeric field: octal digits after optional blanks, or base-256 when the
// first byte has its top bit set.
unsigned long long field(const unsigned char* p, size_t len);

// Reads an archive image. A hard link ("1") carries no data blocks.
archive read_archive(const std::string& bytes);

// Reads a single header block.
member read_header(const unsigned char* block);

}  // namespace archive_test
