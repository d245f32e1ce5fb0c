/*
 * Builds the text around a member's name in the listing: the heading, the mode, owner, size and
 * time before the name, and a note on special files after it. The functions for a member only
 * return strings from the header fields; the listing loop prints them.
 */
#include "listing_line.h"

#include <cstdio>
#include <ctime>

#include "header_format.h"
#include "messages.h"

namespace vorn {

void print_listing_header() {
    message("Permiss  Uid/Gid Bytes  Last Modified     Filename\n");
    message("%s\n", std::string(76, '=').c_str());
}

std::string long_listing_prefix(const header_fields& f) {
    unsigned m = f.mode;
    std::string p;
    const unsigned special[3] = {04000, 02000, 01000};
    const char set_char[3] = {'s', 's', 't'};
    for (int group = 0; group < 3; ++group) {
        // The shift is 6, 3 and 0 for owner, group and others. A special bit replaces the x
        // column, in lower case if execute is also set and in capitals if not: 04755 gives
        // rwsr-xr-x, 04644 gives rwSr--r--.
        unsigned shift = 6 - 3 * group;
        p += (m >> shift) & 4 ? 'r' : '-';
        p += (m >> shift) & 2 ? 'w' : '-';
        bool exec = (m >> shift) & 1;
        if (m & special[group])
            p += exec ? set_char[group] : static_cast<char>(set_char[group] - 32);
        else
            p += exec ? 'x' : '-';
    }
    // The usual 25 characters end in a newline; the cut drops the weekday and seconds, leaving 12
    // + 1 + 4 = 17, the width of the column below.
    std::string stamp = ctime_text(f.mtime);
    // Month, day, time and year; a time the form cannot show is its number.
    std::string when = stamp.size() == 25 ? stamp.substr(4, 12) + " " + stamp.substr(20, 4)
                                          : stamp.substr(0, stamp.size() - 1);
    char tail[128];
    std::snprintf(tail, sizeof tail, "%3d/%-2d %7lu %-17s ", static_cast<int>(f.uid), static_cast<int>(f.gid),
                  static_cast<unsigned long>(f.size), when.c_str());
    return p + tail;
}

std::string special_entry_description(char type, const header_fields& f) {
    const char* kind = nullptr;
    bool numbers = false;
    bool from_type = true;
    switch (type) {
    case hdr::type_char_dev: kind = "Character device "; numbers = true; break;
    case hdr::type_block_dev: kind = "Block device "; numbers = true; break;
    case hdr::type_directory: kind = "Directory"; break;
    case hdr::type_fifo: kind = "FIFO Pipe device "; break;
    default:
        from_type = false;
        // A type code that names no special file leaves the decision to the file type bits of the
        // mode; an ordinary file such as 0100644 gets an empty string.
        switch (f.mode & 0xf000) {
        case 0x2000: kind = "Character device "; numbers = true; break;
        case 0x6000: kind = "Block device "; numbers = true; break;
        case 0x4000: kind = "Directory"; break;
        case 0x1000: kind = "FIFO Pipe device"; break;
        case 0x5000: {
            // Major and minor are joined into one number, so major 0, minor 2 gives 2, the shared
            // memory handle.
            unsigned long long rdev = f.dev_major * 256 + f.dev_minor;
            kind = rdev == 1 ? "Xenix semaphore" : rdev == 2 ? "Xenix shared memory handle" : "Name special file";
            break;
        }
        default: return "";
        }
    }
    char nums[64] = "";
    if (numbers) {
        if (from_type)
            std::snprintf(nums, sizeof nums, "%lu:%-lu", static_cast<unsigned long>(f.dev_major),
                          static_cast<unsigned long>(f.dev_minor));
        else
            std::snprintf(nums, sizeof nums, "%u:%-u", static_cast<unsigned>(f.dev_major),
                          static_cast<unsigned>(f.dev_minor));
    }
    // The backspaces move back eleven columns, so the note overprints the end of what was printed
    // before it.
    return std::string(11, '\b') + " (" + kind + nums + ")";
}

}  // namespace vorn
