// Archive creation: the tree walk over each name given, the member writer
// that turns one entry into a header and data blocks, hard links, the
// header rewrite and the master time stamp.
#pragma once

#include <sys/stat.h>

#include <string>

namespace vorn {

struct creation_state {
    struct stat st {};                  // status of the current entry
    unsigned long long size = 0;        // data bytes of the current member (extent)
    unsigned long long full_size = 0;
    std::string name;
    bool is_symlink = false;
    bool raw = false;                   // raw device member (type "R")

    // Counters of the summary.
    unsigned files = 0;
    int errors = 0;                     // entries not backed up
    int read_errors = 0;                // entries incompletely backed up
    int lock_failures = 0;
    int changed = 0;                    // files that changed while they were read
    double total_bytes = 0;
    bool bad_disk_blocks = false;

    int depth = 0;
    bool below_changed_directory = false; // inside a directory taken whole by a since-time
    bool entries_changed = false;         // the walked directory's entries changed since it
    bool dir_entry = false;             // a directory entry is being written / dir still empty

    // The current header, where it sits, and the split state.
    unsigned char header[512] = {};
    std::size_t header_offset = 0;      // in the output record
    long long header_record_pos = 0;    // device position of that record
    bool rewriting = false;
    bool member_open = false;           // data of a member is being written
    unsigned extent_no = 0, extent_count = 0;
    unsigned long long split_bytes = 0; // bytes written in earlier extents
    unsigned long long shortfall = 0;
    unsigned long long compressed_total = 0;
    bool compressing = false;
};

extern creation_state g_create;

// The tree walk for one name: 1 when a stop was requested, 3 when the name
// was not found, 0 otherwise (errors are counted, not returned).
int archive_name(const std::string& name, bool top_level = true);

// Writes one member from g_create.st; 1 when it could not be archived.
int archive_member(const std::string& name);

// Runs every name source in order (FIRST_FILE, command line, names file,
// LAST_FILE), then the summary; does not return.
[[noreturn]] void create_archive();

// Builds the header of the current member from g_create and appends it,
// remembering where it sits for the header rewrite.
void write_header();

// The incremental and date test of the tree walk on a status.
bool member_selected(const struct stat& st);

// A name of a file with more than one link: looks it up in the link map
// and, for a later name, turns the header into a hard link to the first
// (printing "linked to"). Returns findlink's answer (0 first name, 1 link,
// 2 link whose first name is too long).
int mark_hard_link(const struct stat& st, const std::string& name);

// Sets a file's access and modification times back to those of st (key
// letter a).
void reset_times(const std::string& name, const struct stat& st);

// The volume report that ends a member's progress line, when records were
// written since the last one.
void member_volume_report();

// The header rewrite: mode 1 when a member is cut at the end of a volume,
// mode 2 after the last extent of a split member or a shortened member.
// True when the header was rewritten.
bool rewrite_header(int mode);

// Marks the member being written as incomplete (type "I", what was read
// is what it holds), so that listings and restores tell it. Only a plain
// member of one extent, and only where its header can still be reached:
// in the current record or on a device that seeks. True when the header
// on the medium now says so.
bool mark_member_incomplete();

// Master time stamp (M) and the incremental reference (I).
void write_master_stamp(time_t start);
time_t read_incremental_reference();

// Compressed-member writer, installed by the compression code: returns -1
// when the file is to be stored plainly, 0 when the member was written
// (header rewritten, data padded); the caller closes fd.
using compressor_fn = int (*)(int fd);
extern compressor_fn g_compressor;

}  // namespace vorn
