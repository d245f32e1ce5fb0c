// Reading a directory for a backup with the data of the files just ahead
// already on its way from the disk: while one file is archived, the
// system reads the beginning of the next few regular files of the same
// directory, so that a backup of many files of a cold disk no longer
// waits for the disk at the start of each file. It is done only while
// files come from the disk: the first read of each file says whether it
// waited for the disk, and files already in memory cost no extra calls.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace vorn {

class directory_reader {
public:
    // dir stays the caller's (closed by it); path is the directory's name
    // ending in '/'. Without ahead nothing is read ahead (a backup that
    // chooses files by their times reads only a few of them).
    directory_reader(DIR* dir, std::string path, bool ahead);

    // The next entry's name (never "." or ".."), in the order the system
    // gives them; false at the end.
    bool next(std::string& name);

private:
    void fill();

    DIR* dir_;
    std::string path_;
    std::deque<std::string> entries_;
    bool ahead_;
    bool end_ = false;
};

// How long the first read of a file took for the bytes it gave: a read
// that waited for the disk turns reading ahead on (for some files more,
// up to a few hundred after many such reads), reads from memory let it
// lapse.
void note_first_read(std::uint64_t nanoseconds, std::size_t bytes);
bool read_ahead_wanted();

// A clock for note_first_read, in nanoseconds.
std::uint64_t read_clock();

// Asks the system to read the start of the regular file name into the
// page cache. Only a regular file is touched (opened without following a
// link and without waiting, never a device); nothing is read here.
void read_ahead(const std::string& name);

}  // namespace vorn
