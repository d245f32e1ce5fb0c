/*
 * Archives listed sparse files by copying the output of an outside program into the archive's
 * records. Loading the list fills a table that the lookup function consults; archiving works on
 * the shared g_create entry and does not look at the table. For a file with data it starts the
 * program, reads the information block to learn the stream's length, and only then has the header
 * written. The stream then goes through the compressed-member writer or straight into g_vol's
 * record buffer. Two sizes must stay apart: full_size is the file's own, while size becomes the
 * stream's.
 */
#include "virtual_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "announced_split.h"
#include "compress_member.h"
#include "create.h"
#include "file_lock.h"
#include "header.h"
#include "header_format.h"
#include "link_map.h"
#include "messages.h"
#include "run_state.h"
#include "shell_quote.h"
#include "virtual_file_messages.h"
#include "volume.h"
#include "volume_switch.h"

namespace vorn {

namespace {

// Entries are device and inode pairs, so a hard link or another spelling of a listed path matches
// too.
struct virtual_table {
    std::set<std::pair<dev_t, ino_t>> files;
    bool in_use = false;
    std::string vback;
};

virtual_table g_virtual;

constexpr std::size_t info_block_size = 512;
constexpr std::size_t stream_head_size = 128;
constexpr std::size_t copy_piece = 5120;

void progress_line(const std::string& name, double blocks) {
    if (g_run.kind_codes) {
        const struct stat& st = g_create.st;
        // A file with a single link cannot be a later name, so the link table is asked only above
        // one.
        bool later_link = st.st_nlink > 1 && link_known(st.st_dev, st.st_ino);
        verbose_message(msg::virtual_progress_kind, later_link ? "al" : "av", shown_name(name).c_str(), blocks);
    } else {
        verbose_message(msg::virtual_progress, shown_name(name).c_str(), blocks);
    }
    flush_messages();
}

// Copies the stream into the output records; the bytes that arrived.
unsigned long long copy_stream(std::FILE* stream, unsigned long long size, bool* read_failed) {
    unsigned long long copied = 0;
    while (copied < size) {
        // Worked out afresh each round, since emit_record moves pos. With records of 10240 bytes
        // and 8192 already filled, the first read asks for 2048 bytes instead of 5120, so the
        // record fills exactly and goes out before more is read.
        std::size_t room = g_vol.record_bytes - g_vol.pos;
        std::size_t want = copy_piece < room ? copy_piece : room;
        if (size - copied < want) want = static_cast<std::size_t>(size - copied);
        std::size_t got = std::fread(g_vol.buffer.data() + g_vol.pos, 1, want, stream);
        g_vol.pos += got;
        copied += got;
        if (g_vol.pos == g_vol.record_bytes) {
            g_vol.record_full = true;
            emit_record();
        }
        // fread gives less than asked only at the end of the stream or on an error, and ferror
        // tells the two apart.
        if (got < want) {
            *read_failed = std::ferror(stream) != 0;
            break;
        }
    }
    return copied;
}

// The information block, read straight from the descriptor so that
// nothing of the stream behind it waits in the stdio buffer: the
// compressed-member writer reads the rest from the descriptor too.
std::size_t read_info_block(std::FILE* stream, char* text) {
    int fd = fileno(stream);
    std::size_t got = 0;
    // A pipe may deliver the block in several parts, so one read is not enough. A short block is
    // no error here: the scan decides whether its text is complete.
    while (got < info_block_size) {
        ssize_t r = read(fd, text + got, info_block_size - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// A stream that ended before its announced size.
void report_short_stream(unsigned long long expected, unsigned long long received, bool counted) {
    error_message("%s", msg::virtual_short);
    message(msg::virtual_expected, static_cast<double>(expected), static_cast<double>(received));
    // A read failure already counted by the caller must not raise the counter a second time for
    // the same member.
    if (!counted) ++g_create.read_errors;
}

// Starts vback on the file; every value on its line is quoted.
std::FILE* start_vback(const std::string& name) {
    std::string options;
    if (g_create.raw) {
        char size[64];
        // g_create.size is still the file's own size here; the stream's size replaces it only
        // after the scan.
        std::snprintf(size, sizeof size, "-s %0.f", static_cast<double>(g_create.size));
        options = size;
    }
    std::string line = shell_quote(g_virtual.vback) + " -t" + options + " " + shell_quote(name) + " 2>/dev/null";
    flush_messages();
    // popen succeeds once the shell runs, so a vback that cannot start shows up only as a failed
    // scan of its information block.
    return popen(line.c_str(), "r");
}

}  // namespace

bool scan_vback_info(const char* text, vback_info* info) {
    // Values are stored one by one, so a false result may leave the leading fields changed.
    return std::sscanf(text, "datasize=%lu\nmapbits=%lu\nbsize=%d\n", &info->datasize, &info->mapbits, &info->bsize) == 3;
}

unsigned long long vback_stream_size(const vback_info& info) {
    // The map is rounded up to whole bytes: 8192 bytes of data and 20 map bits give 8192 + 128 + 3
    // = 8323.
    return static_cast<unsigned long long>(info.datasize) + stream_head_size + (info.mapbits + 7) / 8;
}

double real_data_percent(const vback_info& info) {
    // Both values serve as divisors below. For 10000 bytes of data in blocks of 4096 and 20 map
    // bits, 3 blocks hold data, which is 15 per cent.
    if (info.mapbits == 0 || info.bsize <= 0) return 0;
    double data_blocks = std::ceil(static_cast<double>(info.datasize) / info.bsize);
    return data_blocks * 100.0 / static_cast<double>(info.mapbits);
}

int load_virtual_list(const std::string& file) {
    std::FILE* list = std::fopen(file.c_str(), "r");
    if (!list) return -1;
    char line[402];
    while (std::fgets(line, sizeof line, list)) {
        // strcspn returns the full length when there is no newline, so a last line without one is
        // kept whole.
        line[std::strcspn(line, "\n")] = '\0';
        if (!line[0]) continue;
        struct stat st {};
        // lstat sees a symbolic link as itself; it then fails the regular-file test below and adds
        // no entry.
        int r = g_run.symlinks_supported ? lstat(line, &st) : stat(line, &st);
        if (r != 0) {
            message(msg::virtual_misspelled, line);
            continue;
        }
        if (S_ISREG(st.st_mode)) g_virtual.files.insert({st.st_dev, st.st_ino});
    }
    std::fclose(list);
    g_virtual.vback = g_run.vornbin + "/vback";
    if (access(g_virtual.vback.c_str(), F_OK) != 0) {
        message(msg::vback_missing, g_virtual.vback.c_str());
        // The entries just read are of no use without vback, so they are dropped.
        g_virtual.files.clear();
        return -1;
    }
    g_virtual.in_use = true;
    return 0;
}

void load_virtual_list_from_environment() {
    const char* list = std::getenv("VIRTUAL_LIST");
    if (!list) return;
    if (load_virtual_list(list) != 0) message("%s", msg::virtual_failed);
}

bool virtual_file_listed(dev_t dev, ino_t ino) {
    return g_virtual.in_use && g_virtual.files.count({dev, ino}) != 0;
}

// Returns 0 also for an entry the selection leaves out. Once the header is written, a failed or
// short stream no longer gives 1: it is counted in read_errors and the announced length is filled
// up.
int archive_virtual_member(const std::string& name) {
    struct stat& st = g_create.st;
    // g_create carries over from one member to the next, so the split and compression state is
    // cleared before anything else.
    g_create.extent_no = g_create.extent_count = 0;
    g_create.split_bytes = 0;
    g_create.shortfall = 0;
    g_create.compressing = false;
    if (!member_selected(st)) return 0;

    ++g_create.files;
    // Kept apart because g_create.size is later overwritten with the stream's length.
    unsigned long long file_size = g_create.size;
    std::memset(g_create.header, 0, sizeof g_create.header);
    g_create.name = name;
    double blocks = std::ceil(static_cast<double>(file_size) / 512.0);
    progress_line(name, blocks);

    bool data = file_size > 0;
    int link_result = mark_hard_link(st, name);
    if (link_result != 0) data = false;

    if (g_run.never_split && !g_vol.unlimited) {
        unsigned long long in_record = blocks_in_record();
        // Blocks waiting in the record are not yet taken off room_left. The cap stops the unsigned
        // difference from wrapping: 100 left with 12 waiting gives 88, while 8 left with 12
        // waiting gives 0.
        unsigned long long room = g_vol.room_left - (g_vol.room_left < in_record ? g_vol.room_left : in_record);
        // The file's blocks are used because the stream's length is not known yet. With room for
        // 88, a file of 84 blocks stays and one of 85 moves to the next volume.
        if (blocks + 3 >= static_cast<double>(room)) {
            message("%s", msg::no_room);
            end_archive();
            flush_messages();
            next_volume();
            verbose_message(msg::virtual_progress_again, shown_name(name).c_str(), blocks);
        }
    }

    bool long_form = g_create.header[hdr::type] == hdr::type_regular;
    if (link_result == 2 || !put_name(g_create.header, name, long_form)) {
        message(msg::link_too_long, static_cast<int>(hdr::short_name_max), "");
        if (link_result != 0) message("%s", msg::remove_links);
        return 1;
    }

    if (!data) {
        g_create.full_size = file_size;
        write_header();
        verbose_message("\n");
        return 0;
    }

    // Opened before vback starts, so a failure here leaves no child to wait for. The data come
    // from vback; nothing is read through this descriptor here.
    int fd = open_for_archive(name);
    if (fd < 0) return 1;

    // Set only after the header-only members have returned, so empty files and links do not get
    // the virtual type.
    g_create.header[hdr::type] = hdr::type_virtual;
    std::FILE* stream = start_vback(name);
    if (!stream) {
        error_message("%s", msg::vback_failed);
        close(fd);
        return 1;
    }
    // The extra byte keeps the text terminated even when all 512 bytes arrive.
    char info_text[info_block_size + 1] = {};
    std::size_t got = read_info_block(stream, info_text);
    info_text[got] = '\0';
    vback_info info;
    if (!scan_vback_info(info_text, &info)) {
        message("%s", msg::vback_scan_failed);
        // From the start of vback on, every way out must close both the stream and the descriptor;
        // pclose also waits for the child.
        pclose(stream);
        close(fd);
        return 1;
    }
    g_create.full_size = file_size;
    g_create.size = vback_stream_size(info);
    message(msg::virtual_real_data, real_data_percent(info));
    flush_messages();
    g_create.total_bytes += static_cast<double>(file_size);

    // The limit is weighed against the member's blocks as the progress line
    // counts them: those of the file, not of the stream.
    unsigned long long stream_size = g_create.size;
    if (g_run.compression && std::ceil(static_cast<double>(file_size) / 512.0) > g_run.compress_limit) {
        unsigned long long received = 0;
        // Any result but 0 falls through to plain storage below, which reads on from wherever the
        // stream then stands.
        if (compress_announced(fileno(stream), stream_size, &received) == 0) {
            // A member the writer marked incomplete was reported there.
            if (received < stream_size && g_create.header[hdr::type] == hdr::type_virtual)
                report_short_stream(stream_size, received, false);
            close(fd);
            pclose(stream);
            if (g_run.reset_times) reset_times(name, st);
            return 0;
        }
    }

    // The header's full size is the file's own: a later header rewrite
    // and the announced extents take the difference off to get the
    // stream's length (modular: a small file's stream may be the longer).
    g_create.shortfall = g_create.full_size - stream_size;
    announce_first_extent();
    write_header();
    // Covers the zero fill as well as the copy, since either can fill a record and so bring on a
    // volume change.
    g_create.member_open = true;
    bool read_failed = false;
    unsigned long long copied = copy_stream(stream, stream_size, &read_failed);
    bool counted = false;
    if (read_failed) {
        error_message("%s", msg::virtual_incomplete);
        ++g_create.read_errors;
        counted = true;
    }
    if (copied < stream_size) {
        report_short_stream(stream_size, copied, counted);
        // The header has already announced stream_size bytes, so a shorter member would put the
        // next header where a reader expects data. With 8323 announced and 8000 received, 323
        // zeros follow.
        put_zeros(static_cast<std::size_t>(stream_size - copied));
    }
    g_create.member_open = false;
    close(fd);
    pclose(stream);
    if (g_create.extent_no != 0) rewrite_header(2);
    // Headers start on 512-byte boundaries. A stream of 8323 bytes stored in one piece ends 131
    // bytes into a block and gets 381 zeros.
    pad_block();
    // Done after pclose has waited for vback, whose reading could otherwise change the access time
    // again.
    if (g_run.reset_times) reset_times(name, st);
    member_volume_report();
    verbose_message("\n");
    return 0;
}

}  // namespace vorn
