#include "compress_member.h"

#include <errno.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "compress_member_messages.h"
#include "compress_pipeline.h"
#include "create.h"
#include "exclusions.h"
#include "header.h"
#include "header_format.h"
#include "lzw.h"
#include "messages.h"
#include "replies.h"
#include "run_state.h"
#include "signals.h"
#include "volume.h"

namespace vorn {

namespace {

constexpr std::size_t max_words = 40;
// The file is read in large pieces; a read that fails is made again for
// the compressor's own piece of 2,048 bytes, so that what was compressed
// before a bad section is what reading piece by piece compresses.
constexpr std::size_t read_piece = 2048;
constexpr std::size_t large_piece = pipeline_piece_bytes;

// Made once for the run and never freed: the coder's thread may still be
// working on it while the run ends.
lzw::compressor* g_coder = nullptr;
std::vector<std::string> g_excluded;    // COMP_EXCL patterns
std::vector<std::string> g_suffixes;    // compared with the text from the last "."

// Appends the blank- or tab-separated words of an environment variable,
// while the list holds fewer than max_words.
void add_words(std::vector<std::string>& list, const char* variable) {
    const char* text = std::getenv(variable);
    if (!text) return;
    std::string word;
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\0') {
            if (!word.empty() && list.size() < max_words) list.push_back(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
}

// The archive stream as the compressor's sink. The member's compressed
// length grows before the bytes go out, so that a volume change on the
// way (header rewrite of the extent) sees every byte already handed over.
class record_output : public lzw::output {
public:
    bool write(const std::uint8_t* data, std::size_t n) override {
        g_create.compressed_total += n;
        put_bytes(data, n);
        return true;
    }
};

// Zero bytes to the next block boundary; the member's data is complete,
// so a volume change this causes must not split it.
void pad_member() {
    g_create.member_open = false;
    bool saved = g_vol.split_allowed;
    g_vol.split_allowed = false;
    pad_block();
    g_vol.split_allowed = saved;
}

void compressed_volume_report() {
    if (!g_vol.report_pending) return;
    g_vol.report_pending = false;
    if (g_vol.unlimited)
        message(msg::vol_unknown, size_text(g_vol.written_this_volume, 1, 0, 0).c_str());
    else if (g_vol.room_left <= 200000)
        message(msg::vol_k_compressed, static_cast<unsigned long>(g_vol.room_left / 2));
    else
        message(msg::vol_mb_compressed, static_cast<unsigned long>(g_vol.room_left / 2048));
}

// Where the pieces read go: to the coder's own thread when the member has
// more than one piece (the next piece is read while the last one is
// compressed), otherwise, or when no thread can be had, to the coder.
class coder_feed {
public:
    coder_feed(lzw::output& out, bool beside) : beside_(beside && pipeline_begin(*g_coder, out)) {
        if (!beside_) g_coder->begin(out);
    }
    std::uint8_t* piece() { return beside_ ? pipeline_piece() : buffer_.data(); }
    void feed(std::size_t n) {
        if (beside_)
            pipeline_feed(n);
        else
            g_coder->feed(buffer_.data(), n);
    }
    void finish() {
        if (beside_)
            pipeline_finish();
        else
            g_coder->finish();
    }

private:
    bool beside_;
    static std::vector<std::uint8_t> buffer_;
};
std::vector<std::uint8_t> coder_feed::buffer_(large_piece);

// Compresses the source into the archive stream, at most length bytes (a
// file growing meanwhile is cut there, as plain members are). A source
// ending early is filled with zero bytes up to length when fill_short is
// set. 0 on success, 1 when a read failed (error in *err); *received gets
// the bytes the source gave.
int compress_stream(int fd, unsigned long long length, bool fill_short, unsigned long long* received, int* err) {
    record_output out;
    coder_feed coder(out, length > large_piece);
    unsigned long long left = length;
    *received = 0;
    while (left > 0) {
        poll_signals();
        std::size_t want = left < large_piece ? static_cast<std::size_t>(left) : large_piece;
        std::uint8_t* piece = coder.piece();
        ssize_t got = read(fd, piece, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && want > read_piece) got = read(fd, piece, read_piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *err = errno;
            coder.finish();
            return 1;
        }
        if (got == 0) break;
        coder.feed(static_cast<std::size_t>(got));
        left -= static_cast<unsigned long long>(got);
        *received += static_cast<unsigned long long>(got);
    }
    if (fill_short) {
        while (left > 0) {
            std::size_t n = left < large_piece ? static_cast<std::size_t>(left) : large_piece;
            std::memset(coder.piece(), 0, n);
            coder.feed(n);
            left -= n;
        }
    }
    coder.finish();
    lzw::counts c = g_coder->stream_counts();
    verbose_message(msg::compressed_blocks, static_cast<unsigned long>(c.blocks()), c.saving_percent());
    return 0;
}

// The file ended before the size its header announces: the header's full
// size becomes what was read, so the member decodes to a consistent file,
// marked as incomplete like a member whose read failed.
void note_shortened() {
    unsigned long long read_bytes = g_coder->stream_counts().bytes_in;
    if (read_bytes >= g_create.full_size) return;
    message(msg::shortened, shown_name(g_create.name).c_str(), static_cast<unsigned long>(g_create.full_size - read_bytes));
    message("%s", msg::adjusted);
    ++g_create.read_errors;
    g_create.header[hdr::type] = hdr::type_incomplete;
    g_create.full_size = read_bytes;
    put_number(g_create.header + hdr::full_size, hdr::full_size_len, read_bytes);
}

// Access denied before any data (typically a file on another machine the
// super-user may not read): the member goes, or is left without data.
void withdraw_member() {
    verbose_message("%s", msg::remote_access_denied);
    ++g_create.errors;
    g_vol.pos -= lzw::stream_header_size;
    g_create.compressed_total = 0;
    if (g_vol.device_pos == g_create.header_record_pos && g_vol.pos >= g_create.header_offset + hdr::block_size) {
        g_vol.pos = g_create.header_offset;
        g_create.member_open = false;
    } else {
        ++g_create.read_errors;
        message("%s", msg::unobtainable_empty);
        rewrite_header(2);
        pad_member();
    }
    g_create.compressing = false;
}

// Any other read failure: the member keeps what was produced, as type "I".
void incomplete_member(int err) {
    g_create.header[hdr::type] = hdr::type_incomplete;
    rewrite_header(2);
    pad_member();
    g_create.compressing = false;
    verbose_message("%s", msg::compress_failed);
    errno = err;
    error_message(msg::hard_read_error, err, shown_name(g_create.name).c_str());
    message("%s", msg::file_incomplete);
    ++g_create.read_errors;
    message("%s", msg::continue_backup);
    if (!ask_yes_no(true)) archiver_exit(6);
}

}  // namespace

bool alloc_compress_table() {
    if (g_coder) return true;
    g_coder = lzw::compressor::create().release();
    if (!g_coder) return false;
    add_words(g_excluded, "COMP_EXCL");
    g_suffixes = {".Z", ".z", ".zoo", ".arc", ".zip", ".gz", ".gif", ".jpg", ".tif"};
    add_words(g_suffixes, "SUFFIXES");
    g_compressor = compress_file;
    return true;
}

plain_reason compress_exclusion(const std::string& name, unsigned mode, std::string* suffix) {
    if (!g_run.compress_executables && (mode & 0100)) return plain_reason::executable;
    for (const std::string& pattern : g_excluded)
        if (covers(pattern, name)) return plain_reason::excluded;
    std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos) {
        std::string tail = name.substr(dot);
        for (const std::string& s : g_suffixes)
            if (tail == s) {
                if (suffix) *suffix = s;
                return plain_reason::suffix;
            }
    }
    return plain_reason::none;
}

conflict_action compression_conflict(bool hardware_on) {
    if (!g_run.compression || !hardware_on) return conflict_action::none;
    const char* env = std::getenv("COMPRESS_CONFLICT");
    std::string rule = env ? env : "WARN";
    if (rule.compare(0, 4, "NONE") == 0) return conflict_action::none;
    message("%s", msg::both_compressions);
    if (rule.compare(0, 4, "SOFT") == 0) return conflict_action::hardware_off;
    if (rule.compare(0, 4, "HARD") == 0) {
        g_run.compression = false;
        g_run.pack = false;
        g_run.seeking = false;
        return conflict_action::software_off;
    }
    return conflict_action::none;
}

void compression_turned_off(conflict_action done) {
    if (done == conflict_action::none) return;
    message(msg::compression_turned_off, done == conflict_action::hardware_off ? "Hardware" : "Software");
}

namespace {

// The one writer behind both entries: the member's header (compression
// mark set, size 0 until the final rewrite), the stream, the rewrite.
int write_compressed(int fd, unsigned long long length, bool fill_short, unsigned long long* received) {
    // A header that cannot be rewritten would keep the size 0 in front of
    // the stream: such a device gets the data plainly.
    if (!g_run.pack && !g_vol.device_seeks) return -1;
    std::string suffix;
    switch (compress_exclusion(g_create.name, g_create.st.st_mode, &suffix)) {
    case plain_reason::none: break;
    case plain_reason::suffix: verbose_message(msg::will_not_compress, suffix.c_str()); return -1;
    default: return -1;
    }

    g_create.compressing = true;
    g_create.size = 0;
    g_create.split_bytes = 0;
    g_create.compressed_total = 0;
    write_header();
    g_create.member_open = true;
    verbose_message("%s", msg::compressing);
    flush_messages();

    int err = 0;
    if (compress_stream(fd, length, fill_short, received, &err) != 0) {
        if (err == EACCES && g_create.compressed_total == lzw::stream_header_size)
            withdraw_member();
        else
            incomplete_member(err);
        return 0;
    }
    if (!fill_short) note_shortened();
    rewrite_header(2);
    pad_member();
    g_create.compressing = false;
    compressed_volume_report();
    return 0;
}

}  // namespace

int compress_file(int fd) {
    unsigned long long received = 0;
    return write_compressed(fd, g_create.full_size, false, &received);
}

int compress_announced(int fd, unsigned long long length, unsigned long long* received) {
    return write_compressed(fd, length, true, received);
}

}  // namespace vorn
