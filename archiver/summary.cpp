/*
 * Ends a backup run: finishes the archive on the volume, prints what was written, how long it took
 * and what went wrong, then leaves the process with the run's exit code. The figures come from
 * shared run, volume and member counters filled while the backup ran. Problem counts set exit code
 * 15 as their lines are printed, so the code is read only after them; the same value goes to the
 * carbon copy and to the system.
 */
#include "summary.h"

#include <cstdlib>
#include <ctime>

#include "create.h"
#include "link_map.h"
#include "messages.h"
#include "run_state.h"
#include "signals.h"
#include "volume.h"

namespace vorn {

namespace {

unsigned long long tape_blocks_written() {
    bool any_unlimited = false;
    for (const drive& d : g_run.drives) any_unlimited = any_unlimited || d.unlimited;
    if (any_unlimited) return g_vol.written_before + g_vol.written_this_volume;
    unsigned long long total = 0;
    // Earlier volumes count as full, and the drives take turns. With two drives and volume 4 in
    // use, volumes 1, 2 and 3 count with the sizes of drives 0, 1 and 0.
    for (unsigned v = 1; v < g_vol.volume_number; ++v)
        total += g_run.drives[(v - 1) % g_run.drives.size()].volume_blocks;
    return total + g_vol.written_this_volume;
}

void elapsed_line(long seconds) {
    message("%s", msg::summary_elapsed);
    long hours = seconds / 3600, minutes = (seconds % 3600) / 60, secs = seconds % 60;
    // 3725 seconds give 1 hour, 2 minutes, 5 seconds. Zero hours or minutes are left out, but the
    // seconds are printed even when 0.
    if (hours) message(msg::summary_elapsed_part, static_cast<int>(hours), plural("hour", hours).c_str());
    if (minutes) message(msg::summary_elapsed_part, static_cast<int>(minutes), plural("minute", minutes).c_str());
    message(msg::summary_elapsed_seconds, static_cast<int>(secs), plural("second", secs).c_str());
}

}  // namespace

void backup_summary() {
    run_ending();
    // A run stopped inside a volume change, or while the device had not yet
    // taken a whole record, has nothing it could end the archive with.
    if (!g_vol.switching && !g_vol.in_transfer) end_archive();
    // Taken after end_archive, so finishing the archive counts as backup time and printing the
    // summary does not.
    time_t end = std::time(nullptr);
    bool stopped = exit_code() == 11;
    // Every way of stopping early (operator, signal, fatal error) has set the
    // exit code by now; only a backup that went through all its names may
    // tell later incremental backups that everything up to its start is in.
    if (g_run.master && exit_code() == 0) write_master_stamp(g_run.start_time);
    if (g_run.report_unresolved) report_unresolved_links();

    message("%s", msg::summary_title);
    message("%s", msg::summary_title_end);
    message(msg::summary_time, ctime_text(end).c_str());
    message(msg::summary_files, g_create.files);
    if (g_vol.volume_number > 1) message(msg::summary_volumes, static_cast<int>(g_vol.volume_number));
    message(msg::summary_data, size_text(0, 1, g_create.total_bytes, 2).c_str());
    if (stopped) message("%s", msg::summary_interrupted);
    if (g_create.lock_failures) {
        message(msg::summary_locks, g_create.lock_failures, plural("lock", g_create.lock_failures).c_str());
        set_exit_code(15);
    }
    if (g_create.errors) {
        message(msg::summary_errors, g_create.errors, plural("File", g_create.errors).c_str());
        set_exit_code(15);
    }
    if (g_create.changed) {
        message(msg::summary_changed, g_create.changed, plural("File", g_create.changed).c_str());
        set_exit_code(15);
    }
    if (g_create.read_errors) {
        message(msg::summary_read_errors, g_create.read_errors, plural("File", g_create.read_errors).c_str());
        if (g_create.bad_disk_blocks) message("%s", msg::summary_bad_blocks);
        set_exit_code(15);
    }
    bool size_given = g_run.sizes_given > 0 && !g_run.size_unknown;
    if (g_run.size_unknown || size_given) {
        message(msg::summary_written, size_text(tape_blocks_written(), 1, 0, 2).c_str());
        if (size_given) message(msg::summary_room, size_text(g_vol.room_left, 1, 0, 2).c_str());
    }
    double seconds = g_vol.transfer_seconds + static_cast<double>(end - g_vol.segment_start);
    elapsed_line(static_cast<long>(seconds));
    if (seconds > 0) {
        // Each file adds 768 bytes to the data. 100 files with 1,000,000 bytes in 10 seconds give
        // 107,680 bytes per second, printed also as about 6.16 megabytes per minute.
        double rate = (g_create.total_bytes + 768.0 * g_create.files) / seconds;
        message(msg::summary_speed, rate, rate * 60 / 1048576.0);
    }
    flush_messages();
    int code = exit_code();
    close_volume();
    close_carbon_copy(code);
    if (g_run.names_stream && g_run.names_stream != stdin) std::fclose(g_run.names_stream);
    std::fflush(nullptr);
    std::exit(code);
}

}  // namespace vorn
