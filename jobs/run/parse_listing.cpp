// The verify and listing parser: member lines ("name, N blocks ..." with
// the long listing's columns in front for a listing), their kinds, the
// verification's difference marks, link and continuation lines, the
// archiver's error lines and questions, the volume request and the
// verification summary. Events carry the operation's code (2 verify, 34
// listing).
#include <cctype>
#include <cstring>

#include "run/line_fields.h"
#include "run/output_parser.h"
#include "run/texts.h"

using namespace run_text;
using namespace line_fields;

namespace {

// The first " blocks" after the line's first character that follows a digit.
const char* member_blocks(const char* line) {
    if (*line == '\0') return nullptr;
    for (const char* p = strstr(line + 1, BLOCKS); p != nullptr; p = strstr(p + 1, BLOCKS))
        if (isdigit(static_cast<unsigned char>(p[-1]))) return p;
    return nullptr;
}

}  // namespace

int output_parser::listing(const char* line) {
    const int code = op_.op_kind_;
    if (line == nullptr) return end_of_output(code, false);
    op_.event_.volume_request = 0;
    if (op_.summary_open_) {
        if (contains(line, ENCOUNTERED)) op_.totals_.files = number_at(line);
        append_summary(line);
        return 0;
    }
    if (starts_with(line, LISTING_SUMMARY)) {
        const int result = op_.pending_name_.empty() ? 0 : send_file(code, true);
        open_summary(line);
        return result;
    }
    int result = 0;
    if (reading_line(line, code, SHORT_READS_LISTING, result)) return result;
    // A line that starts with a comma continues the pending file.
    const char* blocks = line[0] != ',' ? member_blocks(line) : nullptr;
    if (blocks != nullptr) result = listing_member(line, blocks);
    if (!op_.pending_name_.empty()) listing_progress(line);
    const op_file_info& file = op_.file_info_;
    if (blocks != nullptr && file.blocks >= LARGE_FILE_BLOCKS && file.kind != FILE_HARD_LINK)
        result |= send_large_start(code);
    return result;
}

int output_parser::listing_member(const char* line, const char* blocks) {
    const int result = op_.pending_name_.empty() ? 0 : send_file(op_.op_kind_, true);
    op_file_info& file = op_.file_info_;
    file = op_file_info{};
    file.kind = FILE_REGULAR;
    if (contains(line, DIRECTORY_KIND)) {
        file.kind = FILE_DIRECTORY;
    } else if (contains(line, CHAR_DEVICE) || contains(line, BLOCK_DEVICE)) {
        file.kind = contains(line, CHAR_DEVICE) ? FILE_CHAR_DEVICE : FILE_BLOCK_DEVICE;
        if (const char* colon = strrchr(line, ':')) {
            file.major = clamp32(number_before(line, colon));
            file.minor = clamp32(number_at(colon + 1));
            file.set_bits |= 128;
        }
    } else if (contains(line, VIRTUAL_FILE)) {
        file.kind = FILE_VIRTUAL;
    } else if (contains(line, FIFO_DEVICE)) {
        file.kind = FILE_FIFO;
    } else if (contains(line, SOCKET)) {
        file.kind = FILE_SOCKET;
    }
    file.set_bits |= 16;
    set_blocks(number_before(line, blocks));
    const char* comma = last_before(line, blocks, ',');
    if (comma == nullptr) {
        set_pending(UNNAMED);
    } else {
        const char* start = line;
        if (op_.op_kind_ == OP_KIND_LISTING)
            if (const char* blank = last_before(line, comma, ' ')) start = blank + 1;
        set_pending(std::string(start, comma));
    }
    return result;
}

void output_parser::listing_progress(const char* line) {
    op_file_info& file = op_.file_info_;
    if (!contains(line, MORE_BLOCKS) && file.differences == 0) {
        if (contains(line, DIFF_DATE) || contains(line, DIFF_CLOCK)) file.differences |= 1;
        if (contains(line, DIFF_BYTE)) file.differences |= 4;
        if (contains(line, DIFF_SIZE)) file.differences |= 2;
        if (contains(line, DIFF_NOT_CHECKED)) file.differences |= 8;
    }
    if (starts_with(line, SYMLINK_ARROW)) {
        std::string target = line + strlen(SYMLINK_ARROW);
        for (const char* mark : {VERIFIED_MARK, DIFF_MARK}) {
            const size_t at = target.find(mark);
            if (at != std::string::npos) target.resize(at);
        }
        set_link_target(target);
        file.kind = FILE_SYMLINK;
    }
    if (line[0] == ',' && contains(line, BLOCKS_WORD)) {
        const long long n = number_at(strrchr(line, ',') + 1);
        if (contains(line, COMPRESSED))
            file.compression = clamp32(file.compression + n);
        else
            set_blocks(file.blocks + n);
    }
    if (const char* link = strstr(line, LINKED_TO)) {
        file.kind = FILE_HARD_LINK;
        set_link_target(link + strlen(LINKED_TO));
    }
    if (contains(line, COMPRESSED)) file.compressed = 1;
}
