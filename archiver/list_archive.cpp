/*
 * Runs the table of contents and the verification over the archive, then ends the run. The setup
 * picks the record size and the kind of run; the loop then reads a header, tests its name, prints
 * a line and passes the data. Header and loop share g_read, so each header read must be followed
 * by one skip before the next.
 */
#include "list_archive.h"

#include "exclusions.h"
#include "extract_messages.h"
#include "header_format.h"
#include "header_reader.h"
#include "listing_line.h"
#include "messages.h"
#include "restore_names.h"
#include "run_state.h"
#include "signals.h"
#include "verify.h"
#include "volume.h"
#include "volume_switch.h"

namespace vorn {

namespace {

bool requested(const std::vector<std::string>& names, const std::string& name) {
    if (names.empty()) return true;
    for (const std::string& n : names)
        if (covers(n, name)) return true;
    return false;
}

// Blocks a member's line shows: its size in blocks (a hard link shows the
// size of the file it links to, although no data follows it).
unsigned long shown_blocks() { return static_cast<unsigned long>((g_read.member.fields.size + 511) / 512); }

void list_member() {
    const decoded_header& m = g_read.member;
    if (g_run.long_listing) message("%s", long_listing_prefix(m.fields).c_str());
    message(msg::member_blocks, shown_name(m.name).c_str(), shown_blocks());
    // Above 2,000 blocks (1,024,000 bytes) the line is pushed out now, before the caller starts
    // passing the data.
    if (shown_blocks() > 2000) {
        flush_messages();
        flush_carbon_copy();
    }
    if (g_read.continued) {
        g_read.continued = false;
        message(msg::continued_from, static_cast<int>(g_vol.volume_number) - 1);
    }
    switch (m.type) {
    case hdr::type_symlink: message(msg::symlink_to, shown_name(m.link).c_str()); break;
    case hdr::type_raw: message("%s", msg::raw_device); break;
    case hdr::type_virtual: message("%s", msg::virtual_file); break;
    case hdr::type_incomplete: message("%s", msg::incomplete); break;
    case hdr::type_disk_image:
        message("%s", msg::disk_image);
        g_run.image_read = true;
        break;
    default: break;
    }
    if (m.compressed) message("%s", msg::compressed);
    verbose_message("%s", special_entry_description(m.type, m.fields).c_str());
    if (m.type == hdr::type_hard_link) {
        message(msg::hard_linked_to, shown_name(m.link).c_str());
        return;
    }
    // The flag set here outlives this header: the member's continuation on the next volume is then
    // listed with a note naming the volume before it.
    if (m.continues) {
        message(msg::remainder_on, static_cast<int>(g_vol.volume_number) + 1);
        g_read.continued = true;
    }
    message("\n");
}

}  // namespace

void list_archive(const std::vector<std::string>& names) {
    for (;;) {
        poll_signals();
        // A pending exit status is tested first, so no further header is read once something has
        // failed.
        if (exit_code() != 0 || read_next_header() != 0) return;
        if (!requested(names, g_read.member.name)) {
            if (g_read.member.continues) g_read.continued = true;
            skip_member_data();
            continue;
        }
        list_member();
        skip_member_data();
    }
}

void list_or_verify() {
    std::vector<std::string> names = build_name_list(g_run.names_stream, g_run.names);
    if (g_run.verify) {
        // With seeking off, the block below leaves the record size as it is.
        g_run.seeking = false;
        message(msg::verifying, names.empty() ? "" : "SELECT");
        if (g_run.verify >= 2) message("%s", msg::byte_comparison);
        message("\n");
        g_run.long_listing = false;
    }
    if (g_vol.device_seeks && g_run.seeking) {
        // Records of 1,024 bytes: the skip seeks close to every member.
        g_run.blocking_factor = 2;
        allocate_record_buffer();
        // A next block beyond the blocking factor marks the new buffer as used up, so the next
        // request reads a record.
        g_vol.next_block = g_run.blocking_factor + 1;
    }
    // Byte comparison ends the run here; the loop below serves the listing and the plain
    // verification.
    if (g_run.verify >= 2) archiver_exit(verify_archive(names));
    // A line per member, as in a verification: whole lines go out a few
    // kilobytes at a time (whatever waits for a reader flushes first).
    gather_messages(true);
    list_archive(names);
    gather_messages(false);
    // Bad headers count even if recovery went on after them and left no exit status, hence the
    // separate test of bad_data.
    if (g_run.verify) message("%s", exit_code() != 0 || g_read.bad_data || error_sum() != 0 ? msg::verification_error : msg::all_okay);
    archiver_exit(exit_code());
}

}  // namespace vorn
