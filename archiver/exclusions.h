// Exclusions (names, wildcard patterns, list files, mount choices) and the
// name-matching rule shared by exclusions, restart, member selection and
// the compression exclusions. Entries are keyed by the full device and
// inode numbers of a file.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vorn {

struct exclusion_entry {
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;
};

struct exclusion_tables {
    std::vector<exclusion_entry> names;   // directories, and names matched by name only
    std::vector<exclusion_entry> files;   // existing non-directories
    std::vector<std::string> patterns;    // wildcard patterns (creation only)
    bool any = false;
    bool mount_test = false;              // Netmounts: per-directory remote test
    bool same_device = false;             // Allmounts
    dev_t first_device = 0;
    bool first_device_known = false;
};

extern exclusion_tables g_excl;

constexpr std::size_t max_name_exclusions = 64;
constexpr std::size_t max_patterns = 20;

// One word of E, X, a mount list, the archive file, "/proc", FIRST_FILE.
void add_exclusion(const std::string& word);
// An E word: Readmounts, Netmounts, Allmounts, else add_exclusion.
void add_e_word(const std::string& word);
// Each line of the file (X); a file that cannot be opened is reported and
// ignored.
void add_exclusion_file(const std::string& file);
// Mount points of the mount lines that contain pattern (grep).
void add_mount_list(const char* pattern);

// Prints every exclusion (start of a run).
void print_exclusions();

// The name-matching rule: true when pattern covers name. exact is set
// when the name is the pattern itself or the pattern followed by ".Z".
bool covers(const std::string& pattern, const std::string& name, bool* exact = nullptr);

// Queries of the tree walk.
bool directory_excluded(dev_t dev, ino_t ino);
bool file_excluded(dev_t dev, ino_t ino);
bool pattern_excluded(const std::string& name);
bool name_excluded(const std::string& name);   // name list by name, or a pattern

// True for a directory on an NFS or loopback file system.
bool remote_directory(const std::string& name);

}  // namespace vorn
