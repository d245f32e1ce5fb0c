// The medium file: what the virtual tape holds. vorn-vtape keeps its medium
// in its --medium file in place (medium_store.h), shows it as the read-only
// file "medium" beside the devices, brings the file's header and tail up to
// date at every close of a device that changed it and when it stops, and
// takes a prepared tape from there at start.
//
// Layout: the line "vorn-vtape medium 1", then "position P", "blocksize B",
// "compression 0|1", "entries N" (written with the numbers padded by
// blanks to a fixed width, so that they are rewritten where they stand;
// readers take any width); then N entries, each either "M\n" (a file
// mark) or "R <length>\n" followed by the record's bytes and "\n"; then
// "reads N" (records read since the drive started); then one line
// "cdb <hex bytes>" per SCSI command block the drive received.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vtape {

// One object on the medium: a record (its bytes) or a file mark.
struct tape_entry {
    bool file_mark = false;
    std::string data;
};

// What the file holds beside the entries: the drive's state.
struct medium_settings {
    std::uint64_t position = 0;
    unsigned block_size = 0;
    bool compression = false;
    std::vector<std::string> commands;  // SCSI command blocks, as hex
    std::uint64_t records_read = 0;     // records read since the drive started
};

struct medium_state : medium_settings {
    std::vector<tape_entry> entries;
};

std::string format_medium(const medium_state& state);
bool parse_medium(const std::string& text, medium_state& state);  // false when malformed

// Writes through a temporary file and a rename, so readers never see half.
bool save_medium(const std::string& path, const medium_state& state);
// False when the file is missing or malformed.
bool load_medium(const std::string& path, medium_state& state);

// The pieces of the layout, for the file kept in place: the header (of
// the same length whatever its numbers), what follows the entries, and the
// line that starts an entry.
std::string format_header(const medium_settings& settings, std::uint64_t entries);
std::string format_tail(const medium_settings& settings);
std::string entry_line(bool file_mark, std::size_t length);

}  // namespace vtape
