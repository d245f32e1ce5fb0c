// The medium file: what the virtual tape holds. vorn-vtape serves it live as
// the read-only file "medium" beside the devices, saves it to its --medium
// file at every close of a device that may have changed it and when it stops,
// and loads a prepared
// tape from there at start.
//
// Layout: the line "vorn-vtape medium 1", then "position P", "blocksize B",
// "compression 0|1", "entries N"; then N entries, each either "M\n" (a file
// mark) or "R <length>\n" followed by the record's bytes and "\n"; then
// "reads N" (records read since the drive started); then one line
// "cdb <hex bytes>" per SCSI command block the drive received.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tape_drive.h"

namespace vtape {

struct medium_state {
    std::vector<tape_entry> entries;
    std::uint64_t position = 0;
    unsigned block_size = 0;
    bool compression = false;
    std::vector<std::string> commands;  // SCSI command blocks, as hex
    std::uint64_t records_read = 0;     // records read since the drive started
};

std::string format_medium(const medium_state& state);
bool parse_medium(const std::string& text, medium_state& state);  // false when malformed

// Writes through a temporary file and a rename, so readers never see half.
bool save_medium(const std::string& path, const medium_state& state);
// False when the file is missing or malformed.
bool load_medium(const std::string& path, medium_state& state);

}  // namespace vtape
