// The backup parser: member lines ("a name, N blocks ..."), compression
// and link lines, the volume reports, the archiver's error lines, the
// volume request and the summary block.
#include <cstring>

#include "run/line_fields.h"
#include "run/output_parser.h"
#include "run/texts.h"

using namespace run_text;
using namespace line_fields;

namespace {

// Where the name of a symbolic link's target starts in its progress line.
constexpr size_t SYMLINK_TARGET_COLUMN = 22;
// Offsets of the numbers behind the summary's words.
constexpr size_t FILES_OFFSET = 7;
// Counted from the first letter of the word, not from its end: "Exit Status" has 11 characters, so
// four more are skipped before the number.
constexpr size_t EXIT_STATUS_OFFSET = 15;

// Returns nullptr only when the word is missing. When the line ends before the offset, the result
// points at its terminating zero, so the number is looked for in an empty string and not beyond
// the line.
const char* after(const char* line, const char* word, size_t offset) {
    const char* p = strstr(line, word);
    if (p == nullptr) return nullptr;
    return strlen(p) >= offset ? p + offset : p + strlen(p);
}

}  // namespace

int output_parser::backup(const char* line) {
    if (line == nullptr) return end_of_output(OP_KIND_BACKUP, false);
    if (starts_with(line, VOLUME_SIZE)) {
        const char* rest = nullptr;
        // The size waits in the event record and goes out with the next event delivered, because
        // the send steps add to that record and empty it only afterwards. Text behind the size is
        // then parsed as a line of its own.
        op_.event_.volume_kb = volume_kilobytes(line + strlen(VOLUME_SIZE), &rest);
        if (rest == nullptr) return 0;
        line = rest;
    }
    op_.event_.volume_request = 0;
    // Once the summary is open, every line up to the closing null is summary text; member and
    // error lines are no longer recognised.
    if (op_.summary_open_) {
        backup_summary_line(line);
        return 0;
    }
    // A member's name may hold any of the words looked for here: on a
    // member line only the text after the name is searched for them.
    const char* blocks = nullptr;
    const char* name_end = nullptr;
    if (starts_with(line, MEMBER_PREFIX)) name_end = member_name_end(line + strlen(MEMBER_PREFIX), &blocks);
    const char* own = name_end != nullptr ? name_end : line;
    if (contains(own, BACKUP_SUMMARY)) {
        // A file is reported as done only when a later line shows it, so the last one goes out
        // here, before the summary opens.
        const int result = op_.pending_name_.empty() ? 0 : send_file(OP_KIND_BACKUP, true);
        open_summary(line);
        return result;
    }
    if (starts_with(line, ERROR_PREFIX) || contains(own, ERROR_REASON)) {
        if (starts_with(line, ERROR_PREFIX) && contains(line, VOLUME_TOOK_NOTHING)) op_.medium_took_nothing_ = 1;
        error_line(line);
        return 0;
    }
    if (starts_with(line, MEMBER_PREFIX)) return backup_member(line, name_end, blocks);
    op_file_info& file = op_.file_info_;
    if (contains(line, SYMLINK)) {
        // "Symbolic link to ===> " is 22 characters long, so "Symbolic link to ===> /etc/x" gives
        // "/etc/x". A line no longer than that gives an empty target.
        set_link_target(strlen(line) > SYMLINK_TARGET_COLUMN ? line + SYMLINK_TARGET_COLUMN : "");
        file.kind = FILE_SYMLINK;
    } else if (starts_with(line, COMPRESSING_LINE)) {
        file.compressed = 1;
        file.compression = clamp32(first_number(line));
        file.set_bits |= 8;
    } else if (line[0] == ' ' && contains(line, BLOCKS_DONE)) {
        file.compression = clamp32(number_at(line));
        file.set_bits |= 8;
    } else if (contains(line, INSERT_VOLUME)) {
        // The pending file and its record are left alone, so lines after the volume change still
        // add to it.
        return volume_event();
    }
    return 0;
}

// Sends the file before, then starts a fresh record that stays pending, so that later link,
// compression and error lines are attached to the new file. The result joins both events this can
// deliver: the earlier file's done report and the new file's large start.
int output_parser::backup_member(const char* line, const char* name_end, const char* blocks) {
    const int result = op_.pending_name_.empty() ? 0 : send_file(OP_KIND_BACKUP, true);
    const char* name = line + strlen(MEMBER_PREFIX);
    // Without ", N blocks" (a line cut short) the name ends at its first comma.
    if (name_end == nullptr) name_end = strchr(name, ',');
    set_pending(name_end != nullptr ? std::string(name, name_end) : std::string(name));
    const char* rest = name_end != nullptr ? name_end : name;
    op_file_info& file = op_.file_info_;
    file = op_file_info{};
    copy_field(file.raw_line, sizeof file.raw_line, line);
    file.set_bits |= 32;
    file.kind = FILE_REGULAR;
    if (contains(rest, COMPRESSING_UPPER) || contains(rest, COMPRESSING)) {
        file.compressed = 1;
        // Without a ">" the file is marked compressed but bit 8 stays clear; a later progress line
        // can still supply the figure.
        if (const char* arrow = strrchr(rest, '>')) {
            file.compression = clamp32(number_at(arrow + 1));
            file.set_bits |= 8;
        }
    }
    if (const char* v = strstr(rest, VIRTUAL_FILE); v != nullptr && !contains(rest, LINKED)) {
        file.kind = FILE_VIRTUAL;
        file.is_virtual = 1;
        file.virtual_size = clamp32(first_number(v + strlen(VIRTUAL_FILE)));
        file.set_bits |= 4;
    }
    // The longer form is tried first, since " blocks" alone could match at an earlier place in the
    // text.
    if (blocks == nullptr) blocks = strstr(rest, BLOCKS_DOTS);
    if (blocks == nullptr) blocks = strstr(rest, BLOCKS);
    if (blocks != nullptr) set_blocks(number_before(rest, blocks));
    // Only the kind goes back to regular; is_virtual, the virtual size and bit 4 stay set.
    if (file.blocks == 0 && file.kind == FILE_VIRTUAL) file.kind = FILE_REGULAR;
    // Checked last so that a hard link overrides the other kinds, which also keeps it from being
    // announced as large.
    if (const char* link = strstr(rest, LINKED_TO)) {
        std::string target = link + strlen(LINKED_TO);
        if (!target.empty() && target.back() == ' ') target.pop_back();
        file.kind = FILE_HARD_LINK;
        set_link_target(target);
    }
    if (file.blocks >= LARGE_FILE_BLOCKS && file.kind != FILE_HARD_LINK) return result | send_large_start(OP_KIND_BACKUP);
    return result;
}

// Takes at most one figure from a line, by the first word that matches, and keeps the line in the
// text either way. "FILES: 12" is read from offset 7, the "1".
void output_parser::backup_summary_line(const char* line) {
    op_totals& totals = op_.totals_;
    if (const char* p = after(line, FILES, FILES_OFFSET)) {
        totals.files = number_at(p);
    } else if (const char* data = strstr(line, TOTAL_DATA)) {
        if (const char* size = strstr(data, ": ")) totals.data_bytes = size_in_bytes(size + 2);
    } else if (const char* tape = strstr(line, TAPE_DATA)) {
        if (const char* size = strstr(tape, ": ")) totals.tape_bytes = size_in_bytes(size + 2);
    } else if (const char* status = after(line, EXIT_STATUS, EXIT_STATUS_OFFSET)) {
        totals.exit_status = clamp32(number_at(status));
    }
    append_summary(line);
}
