// Raw devices (-zDEV=, -zIMAGE=): the bytes of a disk device archived as
// one member of type "R", the size of a regular file of the device's size,
// each optionally bracketed by the site's RAW_SCRIPT (run with -begin and
// -end and the device name; a -begin exit status of 100 leaves the device
// out).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vorn {

// The alignment member that puts a raw member's header on a 1,024-byte
// boundary of the record.
inline constexpr char align_member_name[] = "/tmp/align_on_k_boundary";

// The device's size in bytes, or -1 when it cannot be opened.
double raw_size_probe(const std::string& device);

// Archives the alignment member (an empty regular file with the permission
// bits perm) when the current record holds an odd number of blocks: 0 when
// it archived one, -1 otherwise. The current status and size are kept.
int align_to_kilobyte(mode_t perm);

// Archives every device of g_run.raw_devices, then empties the list.
void archive_raw_devices();

// The words of a device list: split at ",", ";" and blanks.
struct raw_word {
    std::string device;
    double bytes = 0;       // from "#blocks", 0 when not given
};
std::vector<raw_word> split_raw_devices(const std::string& list);

}  // namespace vorn
