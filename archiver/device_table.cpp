/*
 * Looks a numbered entry up in a text table and turns it into the run's settings, and cuts those
 * settings down for an archive that goes through a pipe. device_table_entry has grep find the
 * line, parse_table_line splits it, and the result lands in g_run or the run ends. apply_pipe_rule
 * later adjusts g_run and g_vol together, so record size, buffer and volume room stay in step.
 */
#include "device_table.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command_line.h"
#include "messages.h"
#include "run_state.h"
#include "shell_quote.h"
#include "volume.h"

namespace vorn {

namespace {

constexpr const char* table_file = "/etc/default/vorn";
constexpr const char* fallback_table_file = "/etc/default/tar";

// 0 in the table means unlimited; shown as the largest size the field had.
constexpr unsigned long long unlimited_table_kb = 2147483647ULL;

}  // namespace

bool parse_table_line(const std::string& line, int number, table_line& out) {
    char prefix[32];
    // The "=" belongs to the prefix, so entry 1 does not match a line for entry 10.
    std::snprintf(prefix, sizeof prefix, "archive%d=", number);
    if (line.compare(0, std::strlen(prefix), prefix) != 0) return false;
    // Device, blocking factor, volume word, tape character, blank separated.
    std::string rest = line.substr(std::strlen(prefix));
    char device[4096], volume[256], tape = 0;
    int factor = 0;
    // The widths leave one byte for the terminating null, and the blank before %c skips the gap.
    // "archive3=/dev/st0 20 0 n" gives /dev/st0, 20, "0" and 'n'; with fewer than four fields out
    // stays untouched.
    if (std::sscanf(rest.c_str(), "%4095s %d %255s %c", device, &factor, volume, &tape) != 4) return false;
    out.device = device;
    out.blocking_factor = factor;
    out.volume_word = volume;
    out.tape = tape;
    return true;
}

void device_table_entry(int number) {
    const char* file = access(table_file, R_OK) == 0 ? table_file : fallback_table_file;
    char command[512];
    std::snprintf(command, sizeof command, "grep archive%d= %s 2>/dev/null ", number, shell_word(file).c_str());
    table_line entry;
    bool found = false;
    if (FILE* p = popen(command, "r")) {
        char line[8192];
        while (!found && std::fgets(line, sizeof line, p)) {
            line[std::strcspn(line, "\n")] = '\0';
            found = parse_table_line(line, number, entry);
            break;  // the first line of grep's output decides
        }
        // grep's status is not needed: a missing file or entry yields no line, and found stays
        // false.
        pclose(p);
    }
    if (!found) {
        message(msg::table_entry_missing, number);
        message(msg::table_check, file);
        flush_messages();
        archiver_exit(2);
    }
    unsigned long long kb = 0;
    parse_size_word(entry.volume_word, kb);
    drive d;
    d.name = entry.device;
    d.unlimited = kb == 0;
    // KB to blocks of 512 bytes: 1440 becomes 2880.
    d.volume_blocks = (kb == 0 ? unlimited_table_kb : kb) * 2;
    message(msg::table_entry, number, entry.device.c_str(), entry.blocking_factor,
            size_text(d.volume_blocks, 1, 0, 0).c_str(), entry.tape);
    // The blocking factor follows the rules of key letter b: even, 2 to
    // 4,194,302; a line outside them keeps the run's factor.
    if (entry.blocking_factor >= 1 && entry.blocking_factor <= 4194303)
        g_run.blocking_factor = entry.blocking_factor < 2 ? 2 : (entry.blocking_factor & ~1);
    if (entry.tape == 'n') g_run.seeking = true;
    // Name and size are added as a pair, and only while fewer than two devices are held.
    if (g_run.device_names.size() < 2) {
        g_run.device_names.push_back(d.name);
        g_run.volume_sizes.push_back({d.volume_blocks, d.unlimited});
        if (!d.unlimited) ++g_run.sizes_given;
    }
}

void apply_pipe_rule(bool force) {
    if (!force) return;
    g_run.uses_pipe = true;
    g_vol.pipe_archive = true;
    if (g_run.blocking_factor > 10) {
        // The larger record size is remembered before the cut: factor 20 asks for 10240 bytes,
        // while the pipe gets 5120.
        g_vol.asked_record_bytes = std::max<std::size_t>(g_vol.asked_record_bytes, g_run.blocking_factor * 512ul);
        g_run.blocking_factor = 10;
        // A buffer already partly filled is kept, since its position is not 0.
        if (!g_vol.buffer.empty() && g_vol.pos == 0) allocate_record_buffer();
    }
    if (!g_run.drives.empty()) {
        drive& d = g_run.drives[g_vol.current_drive];
        // Whole records of ten blocks only: 2885 becomes 2880.
        d.volume_blocks -= d.volume_blocks % 10;
        g_vol.room_left -= g_vol.room_left % 10;
    }
}

}  // namespace vorn
