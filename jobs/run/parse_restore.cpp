// The restore parser: member lines (the long listing's columns, then
// "name, N blocks ..."), their kinds and mode bits, hard and symbolic link
// lines, the archiver's error lines and questions, the volume request and
// the count of restored files. Events carry code 4.
#include <cstring>

#include "run/line_fields.h"
#include "run/output_parser.h"
#include "run/texts.h"

using namespace run_text;
using namespace line_fields;

namespace {

// Where a device's major number stands after the "v" of "device".
constexpr size_t MAJOR_OFFSET = 4;

// The comma that ends a member line's name, or nullptr for other lines;
// name_out: where the name starts.
const char* member_comma(const char* line, const char** name_out) {
    const char* start = after_listing_columns(line);
    *name_out = start != nullptr ? start : line;
    const char* blocks = nullptr;
    return member_name_end(*name_out, &blocks);
}

}  // namespace

int output_parser::restore(const char* line) {
    if (line == nullptr) return end_of_output(OP_KIND_RESTORE, op_.totals_.files != 0);
    op_.event_.volume_request = 0;
    int result = 0;
    if (!op_.summary_open_ && starts_with(line, RESTORED_SUMMARY)) {
        if (!op_.pending_name_.empty()) result = send_file(OP_KIND_RESTORE, true);
        op_.summary_open_ = 1;
        op_.summary_text_.clear();
    }
    if (op_.summary_open_) {
        if (const char* p = strstr(line, RESTORED_SUMMARY)) op_.totals_.files = first_number(p);
        append_summary(line);
        return result;
    }
    if (reading_line(line, OP_KIND_RESTORE, SHORT_READS_RESTORE, result)) return result;
    const char* name = nullptr;
    if (const char* comma = member_comma(line, &name)) return restore_member(line, name, comma);
    if (!op_.pending_name_.empty()) restore_progress(line);
    return 0;
}

int output_parser::restore_member(const char* line, const char* name, const char* comma) {
    const int result = op_.pending_name_.empty() ? 0 : send_file(OP_KIND_RESTORE, true);
    ++op_.totals_.files;
    set_pending(std::string(name, comma));
    op_file_info& file = op_.file_info_;
    file = op_file_info{};
    file.kind = FILE_REGULAR;
    for (const char* p = line; *p != '\0' && *p != ' '; ++p) file.mode_bits = (file.mode_bits << 1) | (*p != '-');
    file.set_bits |= 2;
    // The kind is told after the name, which may hold the same words.
    const char* tail = comma;
    if (contains(tail, DIRECTORY_WORD)) {
        file.kind = FILE_DIRECTORY;
    } else if (contains(tail, CHAR_DEVICE) || contains(tail, BLOCK_DEVICE)) {
        file.kind = contains(tail, CHAR_DEVICE) ? FILE_CHAR_DEVICE : FILE_BLOCK_DEVICE;
        const char* device = strstr(tail, DEVICE_WORD);
        const char* v = device + 2;
        file.major = clamp32(number_at(strlen(v) > MAJOR_OFFSET ? v + MAJOR_OFFSET : ""));
        if (const char* colon = strchr(v, ':')) file.minor = clamp32(number_at(colon + 1));
        file.set_bits |= 128;
    } else if (contains(tail, FIFO_DEVICE)) {
        file.kind = FILE_FIFO;
    } else if (contains(tail, SOCKET)) {
        file.kind = FILE_SOCKET;
    } else if (contains(tail, VIRTUAL_RESTORED)) {
        file.kind = FILE_VIRTUAL;
    }
    const long long number = number_at(comma + 1);
    if (contains(tail, COMPRESSED_KIND)) {
        file.compressed = 1;
        file.compression = clamp32(number);
        file.set_bits |= 8;
    } else {
        set_blocks(number);
    }
    return result;
}

void output_parser::restore_progress(const char* line) {
    op_file_info& file = op_.file_info_;
    if (contains(line, WILL_LINK) && contains(line, LINK_ARROW) &&
        (contains(line, LINK_DONE) || contains(line, LINK_FAILED))) {
        file.kind = FILE_HARD_LINK;
        const char* start = strstr(line, LINK_TARGET_START);
        if (start != nullptr) {
            start += strlen(LINK_TARGET_START);
            const char* end = strstr(start, LINK_TARGET_END);
            set_link_target(end != nullptr ? std::string(start, end) : std::string(start));
        }
        if (contains(line, LINK_FAILED)) {
            file.differences |= 16;
            file.set_bits |= 16;
        }
    }
    if (const char* arrow = strstr(line, SYMLINK_ARROW)) {
        file.kind = FILE_SYMLINK;
        set_link_target(arrow + strlen(SYMLINK_ARROW));
    }
}
