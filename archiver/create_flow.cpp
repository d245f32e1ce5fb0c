// The order of a backup run: the names of every source, then the summary.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compress_member.h"
#include "create.h"
#include "exclusions.h"
#include "file_lock.h"
#include "link_map.h"
#include "messages.h"
#include "raw_device.h"
#include "run_state.h"
#include "summary.h"
#include "virtual_file.h"
#include "volume.h"

namespace vorn {

namespace {

// FIRST_FILE and LAST_FILE are archived on their own: their hard-link
// entry is dropped so a later name is archived in full.
void archive_single(const char* name) {
    archive_name(name);
    forget_link(g_create.st.st_dev, g_create.st.st_ino);
}

void archive_names_file() {
    if (!g_run.names_stream) return;
    char line[402];
    while (exit_code() == 0 && std::fgets(line, sizeof line, g_run.names_stream)) {
        bool whole = std::strchr(line, '\n') != nullptr;
        line[std::strcspn(line, "\n")] = '\0';
        std::string name = line;
        if (!whole) {
            // A line longer than a name can be: keep reading it so that
            // it is refused whole instead of archived cut.
            int c;
            while ((c = std::fgetc(g_run.names_stream)) != EOF && c != '\n') name += static_cast<char>(c);
        }
        if (!name.empty()) archive_name(name);
    }
}

}  // namespace

void create_archive() {
    if (g_run.compression && !alloc_compress_table()) {
        std::fprintf(stderr, msg::no_memory, static_cast<int>(g_run.blocking_factor));
        std::fprintf(stderr, "%s", msg::no_memory_hint);
        std::exit(8);
    }
    if (const char* first = std::getenv("FIRST_FILE")) {
        if (*first) {
            archive_single(first);
            add_exclusion(first);
        }
    }
    load_virtual_list_from_environment();
    for (const std::string& name : g_run.names) {
        if (exit_code() != 0) break;
        archive_name(name);
    }
    if (exit_code() == 0) archive_names_file();
    if (exit_code() == 0) archive_raw_devices();
    if (exit_code() == 0) retry_locked_files();
    if (const char* last = std::getenv("LAST_FILE")) {
        if (*last && exit_code() == 0) {
            flush_carbon_copy();
            archive_single(last);
        }
    }
    if (g_create.files == 0 && !g_run.incremental && !g_run.date_selection && exit_code() == 0) {
        message("%s", msg::nothing_given);
        message("%s", msg::no_names);
        archiver_exit(1);
    }
    backup_summary();
}

}  // namespace vorn
