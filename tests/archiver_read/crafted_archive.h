// Archives made member by member in the test, for cases the archiver
// itself never writes: hostile names, damaged or foreign compressed data.
#pragma once

#include <string>
#include <vector>

namespace read_test {

struct crafted_member {
    std::string name;
    char type = '\0';             // '\0' file, '1' hard link, '2' symlink, '4' block device, '5' directory, 'R' raw
    std::string link;             // hard-link or symlink target
    std::string data;             // bytes stored after the header
    unsigned mode = 0100644;
    unsigned long long uid = 0, gid = 0;
    long long mtime = 1700000000;
    unsigned long long dev_major = 0, dev_minor = 0;
    unsigned flags = 0;           // 1: a name with backslash separators (DOS)
    unsigned long long full_size = 0;   // 0: the data's size
    bool compressed = false;      // marked compressed (data holds the stream)
    unsigned long long declared_size = 0;   // size field when not 0 (a damaged size)
    std::string raw_mtime;        // when not empty: the 12 bytes of the time field as they are
};

// The whole archive: headers, data padded to 512 bytes, the end block and
// zeros up to a whole record of 30 blocks.
std::string craft_archive(const std::vector<crafted_member>& members);

// The LZW stream the archiver stores for data.
std::string compress_stream(const std::string& data);

}  // namespace read_test
