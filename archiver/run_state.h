// The archiver's process-wide run settings, filled while the command line
// is parsed and read by every other part of the run. The archiver is one
// procedural run over this state: parse, set up, one operation, summary,
// exit. Later parts (volume change, compression, restore, verification,
// double buffering, tape label) add their settings here.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace vorn {

// One archive device: the first drive and, optionally, the alternate
// drive used for every other volume.
struct drive {
    std::string name;
    unsigned long long volume_blocks = 0;   // volume size in 512-byte blocks
    bool unlimited = true;                  // no volume change ever
};

struct run_settings {
    std::string program_name = "vorn";      // as called (argv[0])
    std::string label_prefix = "VORN";      // base name, upper-cased, 4 characters

    // Operations.
    bool create = false, append = false;
    int extract = 0;                         // x, N, U
    bool nondestructive = false, update_restore = false, interactive = false;
    bool list = false, quick = false;
    int verify = 0;                          // 1 = T, 2 = TT (bit level)
    bool master = false, incremental = false, level2 = false;

    // Output.
    bool verbose = false, long_listing = false, carbon_copy = false, kind_codes = false;
    bool volume_reports = false;

    // Devices and volumes.
    std::vector<drive> drives;               // at most two, set up after parsing
    std::vector<std::string> device_names;   // f and device-table entries, in order
    struct volume_size { unsigned long long blocks; bool unlimited; };
    std::vector<volume_size> volume_sizes;   // k, s and device-table entries, in order
    std::vector<std::string> exclusion_words;   // E, in order (applied after parsing)
    std::vector<std::string> exclusion_files;   // X
    int sizes_given = 0;
    bool size_unknown = false;               // k 0
    bool sizes_in_blocks = false;            // once s was given
    unsigned blocking_factor = 30;
    bool blocking_factor_given = false;
    bool seeking = false;
    bool compression = false, no_compression = false, compress_executables = false;
    unsigned compress_limit = 15;
    bool pack = false, never_split = false;
    bool double_buffering = false;
    int buffer_count = 5;
    bool swab = false, image_read = false;

    // Selection.
    int depth_limit = 1024;
    std::string names_file;                  // F
    FILE* names_stream = nullptr;
    long group_override = -1;                // G, g
    int lock_count = 0;                      // R, M and I each add one
    int lock_level = 0;
    time_t reference_time = 0;
    int reference_direction = 0;             // 1 after, -1 before, 0 none
    bool date_selection = false;
    std::string restart_name;
    bool restart_pending = false;
    std::string raw_devices;
    std::string fast_seek;

    // Restore options (used by the reading side).
    bool restore_owner = true, set_mtime = true, strip_slash = false;
    std::string where_dir;
    bool flat = false, search_all = true, stop_when_found = false, dos_conversion = true;
    int trim_length = 0;
    std::string symlink_prefix;
    bool align = false;

    // Creation options.
    bool dir_entries = true, reset_times = false, follow_links = false, report_unresolved = false;
    bool symlinks_supported = true;

    // Run.
    bool background = false;
    bool uses_pipe = false;                  // the pipe rule applied
    std::string vornbin = "/usr/lib/vorn/bin";
    time_t start_time = 0;
    std::vector<std::string> names;          // names left after option parsing
    std::vector<std::string> argv;           // all argument words, for the carbon copy
    int initial_stderr = -1;                 // duplicate of the descriptor 2 we started with
};

extern run_settings g_run;

// The run's exit code, held in one place; non-zero also stops every
// creation loop before the next name.
extern volatile std::sig_atomic_t g_exit_code;
inline int exit_code() { return g_exit_code; }
inline void set_exit_code(int code) { g_exit_code = code; }

// Letters and settings that are recognised but belong to parts of the
// archiver that are not part of this build end the run with a clear
// message (exit 1).
[[noreturn]] void not_available(char letter);
[[noreturn]] void not_available(const char* setting);

}  // namespace vorn
