// The medium of a running virtual tape, kept in its medium file in place.
// The file holds the layout of medium_file.h; an index in memory says where
// each entry lies. A record is read from the file when the drive hands it
// out and written behind the last entry when the drive writes it, the
// header's entry count following each change, so memory stays small however
// large the medium is and a killed drive leaves a readable file with what it
// wrote. save() rewrites only the header and what follows the entries.
//
// Views: the medium as a whole file, as of the moment one is opened (the
// "medium" file beside the devices). A view reads the medium file itself
// until the medium changes; then it gets a private copy first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "medium_file.h"

namespace vtape {

class medium_store {
public:
    medium_store() = default;
    ~medium_store();
    medium_store(const medium_store&) = delete;
    medium_store& operator=(const medium_store&) = delete;

    // Takes PATH as the medium: a medium file is indexed (one written with
    // other widths is first rewritten in this layout), a missing or
    // malformed one becomes a blank medium. False when PATH cannot be
    // written.
    bool open(const std::string& path);
    // Puts the medium of SOURCE (empty: a blank medium) in place of this
    // one; false, with this medium unchanged, when SOURCE is missing or
    // malformed or the copy cannot be written.
    bool replace(const std::string& source);
    // The whole medium with SETTINGS, written to PATH through a temporary
    // file and a rename.
    bool copy_to(const std::string& path, const medium_settings& settings);

    std::uint64_t size() const { return index_.size(); }
    bool file_mark(std::uint64_t i) const { return index_[i].file_mark; }
    std::size_t length(std::uint64_t i) const { return index_[i].length; }
    std::uint64_t bytes() const { return bytes_; }  // record data in all
    // Appends the bytes of record I to OUT.
    bool read(std::uint64_t i, std::string& out) const;

    // Records of PIECE bytes each from DATA (N a multiple of PIECE), then
    // MARKS file marks, behind the last entry.
    bool append(const char* data, std::size_t n, std::size_t piece, unsigned marks = 0);
    bool truncate(std::uint64_t count);  // keeps the first COUNT entries
    bool save(const medium_settings& settings);

    std::uint64_t open_view(const medium_settings& settings);  // 0 on failure
    long read_view(std::uint64_t view, std::uint64_t offset, std::size_t size, std::string& out) const;
    void close_view(std::uint64_t view);

private:
    struct slot {
        std::uint64_t start;  // of the entry's line
        std::uint32_t length;
        bool file_mark;
    };
    struct view {
        int fd;          // -1 while it reads the medium file
        std::uint64_t size;
    };

    bool adopt(int fd, std::vector<slot> index, std::uint64_t end, std::uint64_t bytes);
    void changing();  // before the file changes: views get their copies, the tail goes
    bool write_count();
    std::uint64_t data_at(std::uint64_t i) const;

    std::string path_;
    int fd_ = -1;
    std::vector<slot> index_;
    std::uint64_t end_ = 0;    // where the entries end
    std::uint64_t bytes_ = 0;
    bool tail_ = false;        // the file holds a tail behind the entries
    std::map<std::uint64_t, view> views_;
    std::uint64_t next_view_ = 1;
};

}  // namespace vtape
