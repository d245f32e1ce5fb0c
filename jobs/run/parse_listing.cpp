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

// A member line's name and the " blocks" after it; nullptr for other lines.
// Without ", N blocks" the member has no name: its " blocks" is the first
// after the line's first character that follows a digit.
const char* member_blocks(const char* line, bool listing_columns, const char** name_out, const char** comma_out) {
    if (*line == '\0' || *line == ',') return nullptr;  // a comma continues the pending file
    const char* name = listing_columns ? after_listing_columns(line) : nullptr;
    *name_out = name != nullptr ? name : line;
    const char* blocks = nullptr;
    *comma_out = member_name_end(*name_out, &blocks);
    if (*comma_out != nullptr) return blocks;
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
    const char* name = nullptr;
    const char* comma = nullptr;
    const char* blocks = member_blocks(line, code == OP_KIND_LISTING, &name, &comma);
    // What follows the name, so that words in the name are not taken for
    // the line's own.
    const char* tail = comma != nullptr ? comma + 1 : line;
    if (blocks != nullptr) result = listing_member(name, comma, tail, blocks);
    if (!op_.pending_name_.empty()) listing_progress(tail);
    const op_file_info& file = op_.file_info_;
    if (blocks != nullptr && file.blocks >= LARGE_FILE_BLOCKS && file.kind != FILE_HARD_LINK)
        result |= send_large_start(code);
    return result;
}

int output_parser::listing_member(const char* name, const char* comma, const char* tail, const char* blocks) {
    const int result = op_.pending_name_.empty() ? 0 : send_file(op_.op_kind_, true);
    op_file_info& file = op_.file_info_;
    file = op_file_info{};
    file.kind = FILE_REGULAR;
    if (contains(tail, DIRECTORY_KIND)) {
        file.kind = FILE_DIRECTORY;
    } else if (contains(tail, CHAR_DEVICE) || contains(tail, BLOCK_DEVICE)) {
        file.kind = contains(tail, CHAR_DEVICE) ? FILE_CHAR_DEVICE : FILE_BLOCK_DEVICE;
        if (const char* colon = strrchr(tail, ':')) {
            file.major = clamp32(number_before(tail, colon));
            file.minor = clamp32(number_at(colon + 1));
            file.set_bits |= 128;
        }
    } else if (contains(tail, VIRTUAL_FILE)) {
        file.kind = FILE_VIRTUAL;
    } else if (contains(tail, FIFO_DEVICE)) {
        file.kind = FILE_FIFO;
    } else if (contains(tail, SOCKET)) {
        file.kind = FILE_SOCKET;
    }
    file.set_bits |= 16;
    set_blocks(number_before(tail, blocks));
    set_pending(comma != nullptr ? std::string(name, comma) : std::string(UNNAMED));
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
