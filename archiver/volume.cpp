#include "volume.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "announced_split.h"
#include "device_table.h"
#include "double_buffer.h"
#include "fast_seek_drive.h"
#include "file_writes.h"
#include "header.h"
#include "header_format.h"
#include "header_reader.h"
#include "messages.h"
#include "pipe_queue.h"
#include "remote_command.h"
#include "replies.h"
#include "run_state.h"
#include "shell_quote.h"
#include "signals.h"
#include "volume_switch.h"

namespace vorn {

volume_state g_vol;

namespace {

const drive& current_drive() { return g_run.drives[g_vol.current_drive]; }

// Unexpected ends met by one record while SURPRISE_EOF_BEHAVIOR is set:
// the record may cause this many nested volume changes; the next ends the
// run.
constexpr int max_surprise_changes = 2;

bool size_given() { return g_run.sizes_given > 0 && !g_run.size_unknown; }

void swap_pairs(unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i + 1 < n; i += 2) std::swap(p[i], p[i + 1]);
}

// One transfer with the device. Anything but a plain file (a pipe, a
// terminal, a tape, a remote command) may block without end: a signal then
// ends the wait, and the transfer goes on when the run does.
ssize_t transfer(bool writing, unsigned char* data, std::size_t n) {
    device& dev = *g_vol.dev;
    if (dev.is_regular_file()) return writing ? dev.write(data, n) : dev.read(data, n);
    // A device that is ready takes or gives at once (a signal can then only
    // cut a write short, which the caller continues): no wait to end.
    struct pollfd ready = {dev.descriptor(), static_cast<short>(writing ? POLLOUT : POLLIN), 0};
    if (!signal_pending() && poll(&ready, 1, 0) == 1) return writing ? dev.write(data, n) : dev.read(data, n);
    g_vol.in_transfer = true;
    ssize_t r = interruptible([&] { return writing ? dev.write(data, n) : dev.read(data, n); });
    g_vol.in_transfer = false;
    return r;
}

// Writes a record. A pipe takes what it has room for, or what it took before
// a signal came: the rest follows; on any other device one call is one
// record, and a short count is the medium's answer.
ssize_t write_out(unsigned char* data, std::size_t n) {
    std::size_t done = 0;
    for (;;) {
        ssize_t r = transfer(true, data + done, n - done);
        if (r < 0 || (r == 0 && done == 0)) return r;
        done += static_cast<std::size_t>(r);
        if (r == 0 || done == n || !g_vol.dev->is_fifo()) return static_cast<ssize_t>(done);
    }
}

// Called before every record goes to the device: the first one into a file
// opened to be replaced empties that file.
void before_record_write() {
    g_vol.record_written = true;
    if (!g_vol.truncate_pending) return;
    g_vol.truncate_pending = false;
    // An empty file (one this run made) is left alone: emptying it again
    // changes nothing but makes some file systems write the whole archive
    // out at its close (0.4 s for an archive of 830 MB on ext4).
    struct stat st {};
    if (fstat(g_vol.dev->descriptor(), &st) == 0 && st.st_size == 0) return;
    if (ftruncate(g_vol.dev->descriptor(), 0) != 0) {
        error_message(msg::hard_write_error, errno);
        archiver_exit(4);
    }
}

// Records gathered for a pipe are written once this many bytes are held:
// a quarter of a pipe the archiver widened (widen_pipe), so that writer
// and reader work at once (a backup of 2 GB of files to `cat` took 1.99 s
// in writes of 64 KB, 1.62 s in writes of 256 KB). A plain file takes
// writes of the size file_writes.h gives.
constexpr std::size_t gathered_pipe_bytes = 1 << 18;
constexpr std::size_t gathered_file_bytes = file_write_bytes;
// The pipe rule keeps a pipe archive's records at 10 blocks, which every
// reader of a pipe archive expects; the writes need not be that small.
// Records larger than that asked for go out gathered into writes of the
// size asked (GNU tar -b 2048 writes 1 MB at a time too), up to this.
constexpr std::size_t gathered_pipe_most = 4 << 20;

std::size_t gathered_bytes() {
    if (g_vol.dev->is_regular_file()) return gathered_file_bytes;
    return std::max(gathered_pipe_bytes, std::min(g_vol.asked_record_bytes, gathered_pipe_most));
}

bool gathers_records() {
    if (g_vol.gathering_off || !g_vol.dev || g_run.pack || g_run.double_buffering || size_given()) return false;
    if (!g_vol.dev->is_fifo() && !g_vol.dev->is_command() && !g_vol.dev->is_regular_file()) return false;
    // A record as large as a gathered write goes out as it is: a copy
    // would only cost time.
    if (g_vol.record_bytes >= gathered_bytes()) return false;
    if (announced_split_active()) return false;
    for (const drive& d : g_run.drives)
        if (!d.unlimited) return false;
    return g_vol.unlimited;
}


// The mount point of the file system that holds path: the last directory
// on the way up that is on the same device as path.
std::string mount_point(const std::string& path, dev_t device) {
    char* real = realpath(path.c_str(), nullptr);
    std::string at = real != nullptr ? real : path;
    std::free(real);
    for (;;) {
        const std::size_t slash = at.find_last_of('/');
        if (slash == std::string::npos) return at;
        const std::string up = slash == 0 ? "/" : at.substr(0, slash);
        struct stat st {};
        if (stat(up.c_str(), &st) != 0 || st.st_dev != device) return at;
        if (up == "/") return up;
        at = up;
    }
}

// Names the file system of a plain file that a write found full. Such a
// file given without a volume size is one volume that ends where its file
// system does: that is no end of a volume, since the next one would be the
// same file there, but a write error.
void name_full_file_system(int err) {
    if (!g_vol.dev->is_regular_file()) return;
    struct stat st {};
    if (fstat(g_vol.dev->descriptor(), &st) != 0) return;
    if (err != ENOSPC) {
        // A short count comes without an error number: the file system tells.
        struct statvfs fs {};
        if (fstatvfs(g_vol.dev->descriptor(), &fs) != 0 || (geteuid() == 0 ? fs.f_bfree : fs.f_bavail) != 0)
            return;
    }
    message(msg::file_system_full, mount_point(g_vol.device_name, st.st_dev).c_str(), g_vol.device_name.c_str());
}

[[noreturn]] void fatal_write(ssize_t result) {
    if (result >= 0)
        message(msg::tried_to_write, static_cast<unsigned>(g_vol.record_bytes), static_cast<unsigned>(result));
    if (size_given()) message(msg::room_left_is, size_text(g_vol.room_left, 1, 0, 0).c_str());
    archiver_exit(4);
}

// Step 7 of the write errors: a freshly inserted medium (nothing written
// yet, volume 2 or later) may be retried or formatted. Returns true when
// the device was reopened and the write should be repeated.
bool offer_retry(ssize_t result) {
    if (!(g_vol.written_this_volume == 0 && g_vol.volume_number >= 2)) fatal_write(result);
    message("%s", msg::write_retry_menu);
    flush_messages();
    int answer = ask_number(3);
    close_volume();
    if (answer == 2) {
        message("%s", msg::format_command);
        std::string line = read_reply_line(79);
        if (line.empty()) fatal_write(result);
        if (run_shell(line) < 0) fatal_write(result);
        continue_prompt();
    } else if (answer != 1) {
        fatal_write(result);
    }
    open_volume(g_vol.device_name, g_vol.open_flags);
    return true;
}

}  // namespace

bool allocate_record_buffer() {
    try {
        g_vol.record_bytes = static_cast<std::size_t>(g_run.blocking_factor) * hdr::block_size;
        g_vol.buffer.assign(g_vol.record_bytes, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    g_vol.pos = 0;
    g_vol.next_block = g_run.blocking_factor + 1;
    return true;
}

std::string volume_offset_text() {
    return size_text(g_vol.written_this_volume, 1, 0, 0);
}

unsigned blocks_in_record() { return static_cast<unsigned>(g_vol.pos / hdr::block_size); }
unsigned blocks_free_in_record() { return g_run.blocking_factor - blocks_in_record(); }

void put_bytes(const void* data, std::size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        std::size_t room = g_vol.record_bytes - g_vol.pos;
        if (n < room) {
            std::memcpy(g_vol.buffer.data() + g_vol.pos, p, n);
            g_vol.pos += n;
            return;
        }
        std::memcpy(g_vol.buffer.data() + g_vol.pos, p, room);
        p += room;
        n -= room;
        g_vol.pos = g_vol.record_bytes;
        g_vol.record_full = true;
        emit_record();
    }
}

void put_zeros(std::size_t n) {
    while (n > 0) {
        std::size_t room = g_vol.record_bytes - g_vol.pos;
        std::size_t piece = n < room ? n : room;
        std::memset(g_vol.buffer.data() + g_vol.pos, 0, piece);
        g_vol.pos += piece;
        n -= piece;
        if (g_vol.pos == g_vol.record_bytes) {
            g_vol.record_full = true;
            emit_record();
        }
    }
}

void pad_block() {
    std::size_t tail = g_vol.pos % hdr::block_size;
    if (tail) put_zeros(hdr::block_size - tail);
}

void emit_record() {
    if (g_run.pack && queue_is_open()) {
        emit_record_packed();
        return;
    }
    g_vol.pos = 0;
    write_record();
    count_record();
}

void count_record() {
    g_vol.written_this_volume += g_run.blocking_factor;
    if (!g_vol.unlimited) g_vol.room_left -= g_vol.room_left < g_run.blocking_factor ? g_vol.room_left : g_run.blocking_factor;
    if (g_run.volume_reports) g_vol.report_pending = true;
    if (!g_vol.unlimited && g_vol.room_left < g_run.blocking_factor && !g_run.never_split) next_volume();
}

namespace {

// The record buffer to the device, with the error handling of the medium.
// A record whose write failed already comes with that write's result and
// error number (first), so that it is not written to that device again.
struct write_result {
    ssize_t result;
    int error;
};
void write_one_record(const write_result* first = nullptr) {
    for (;;) {
        errno = 0;
        before_record_write();   // the volume may have changed in the last round
        ssize_t r;
        if (first) {
            r = first->result;
            errno = first->error;
            first = nullptr;
        } else {
            r = write_out(g_vol.buffer.data(), g_vol.record_bytes);
        }
        if (r == static_cast<ssize_t>(g_vol.record_bytes)) {
            g_vol.record_full = false;
            g_vol.device_pos += r;
            return;
        }
        int err = errno;
        if (r > 0) {
            message(msg::write_error_offset, volume_offset_text().c_str());
            name_full_file_system(err);
        } else if (err == ENOSPC && g_vol.dev->is_regular_file() && !size_given()) {
            errno = err;
            error_message(msg::hard_write_error, err);
            message(msg::offset_is, volume_offset_text().c_str());
            name_full_file_system(err);
            fatal_write(r);
        } else if (err == EPIPE && g_vol.dev->is_command()) {
            // The remote transfer command has gone: the link is broken.
            if (exit_code() == 0) message(msg::link_failed, g_vol.command_line.c_str());
            archiver_exit(4);
        } else if (err == 0 || err == ENXIO || err == ENOSPC || err == EPIPE) {
            if (size_given()) {
                message(msg::no_more_space, g_vol.device_name.c_str());
                if (err) message(msg::system_error, err);
                message(msg::expected_room, static_cast<unsigned long>(current_drive().volume_blocks / 2),
                        static_cast<unsigned long>(g_vol.written_this_volume / 2));
                // Queued records cannot be written again on a new volume.
                if (g_run.pack) archiver_exit(4);
                message("%s", msg::recoverable);
            }
            // The job that loads the volumes counts such media as refused.
            if (g_vol.written_this_volume == 0) message(msg::volume_took_nothing, static_cast<int>(g_vol.volume_number));
            bool surprise = std::getenv("SURPRISE_EOF_BEHAVIOR") != nullptr;
            if (surprise && g_vol.surprise_retries >= max_surprise_changes) fatal_write(r);
            g_vol.split_allowed = false;
            if (surprise) {
                // The change writes the record again and swaps it once more.
                if (g_run.swab) swap_pairs(g_vol.buffer.data(), g_vol.record_bytes);
                ++g_vol.surprise_retries;
                next_volume(err);
                --g_vol.surprise_retries;
                g_vol.split_allowed = true;
                return;
            }
            next_volume(err);
            g_vol.split_allowed = true;
            continue;  // the same record again, on the new volume
        } else {
            errno = err;
            error_message(msg::hard_write_error, err);
            message(msg::offset_is, volume_offset_text().c_str());
        }
        if (offer_retry(r)) continue;
    }
}

}  // namespace

void write_record() {
    before_record_write();
    if (g_run.swab) swap_pairs(g_vol.buffer.data(), g_vol.record_bytes);
    if (g_run.double_buffering && (g_run.create || g_run.append)) {
        buffers_put(g_vol.buffer.data(), g_vol.record_bytes);
        g_vol.record_full = false;
        g_vol.device_pos += static_cast<long long>(g_vol.record_bytes);
        return;
    }
    if (gathers_records()) {
        if (g_vol.gathered.size() + g_vol.record_bytes > gathered_bytes()) write_gathered();
    }
    if (gathers_records()) {
        add_before_message(write_gathered_to_file);
        g_vol.gathered.insert(g_vol.gathered.end(), g_vol.buffer.begin(), g_vol.buffer.begin() + g_vol.record_bytes);
        g_vol.record_full = false;
        g_vol.device_pos += static_cast<long long>(g_vol.record_bytes);
        return;
    }
    write_one_record();
}

void write_gathered() {
    std::vector<unsigned char>& held = g_vol.gathered;
    if (held.empty() || !g_vol.dev) return;
    const std::size_t record = g_vol.record_bytes;
    std::size_t done = 0;
    ssize_t r = 0;
    while (done < held.size()) {
        errno = 0;
        r = transfer(true, held.data() + done, held.size() - done);
        if (r <= 0) break;
        done += static_cast<std::size_t>(r);
    }
    if (done == held.size()) {
        held.clear();
        return;
    }
    // What writing the failing record alone would have returned: a plain
    // file takes part of a record and says so, without an error number (the
    // error comes with the next call, which the record alone never makes);
    // a pipe's writer carries on to the error.
    const std::size_t in_record = done % record;
    const bool short_count = in_record > 0 && g_vol.dev->is_regular_file();
    write_result failed{r < 0 && !short_count ? -1 : static_cast<ssize_t>(in_record), short_count ? 0 : errno};
    // From the record that failed on, every record goes out as if none had
    // been gathered: counted again as it is written, with what a write
    // error says and does (a new volume, the retry menu, the end).
    std::vector<unsigned char> rest(held.begin() + static_cast<std::ptrdiff_t>(done / record * record), held.end());
    held.clear();
    const std::size_t records = rest.size() / record;
    g_vol.written_this_volume -= records * g_run.blocking_factor;
    g_vol.device_pos -= static_cast<long long>(records * record);
    std::vector<unsigned char> current(g_vol.buffer.begin(), g_vol.buffer.begin() + record);
    bool was_off = g_vol.gathering_off;
    g_vol.gathering_off = true;
    for (std::size_t i = 0; i < records; ++i) {
        std::memcpy(g_vol.buffer.data(), rest.data() + i * record, record);
        write_one_record(i == 0 ? &failed : nullptr);
        count_record();
    }
    g_vol.gathering_off = was_off;
    std::memcpy(g_vol.buffer.data(), current.data(), record);
}

void write_gathered_to_file() {
    static bool writing = false;
    if (writing || g_vol.gathered.empty() || !g_vol.dev || !g_vol.dev->is_regular_file()) return;
    int err = errno;
    writing = true;
    write_gathered();
    writing = false;
    errno = err;
}

void end_archive() {
    std::size_t tail = g_vol.record_bytes - g_vol.pos;
    std::memset(g_vol.buffer.data() + g_vol.pos, 0, tail);
    make_end_marker(g_vol.buffer.data() + g_vol.pos);
    g_vol.pos = g_vol.record_bytes;
    if (g_run.pack) queue_end_of_archive();
    emit_record();
    write_gathered();
}

void read_record_skipping(std::size_t skip) {
    if (!g_vol.unlimited && g_vol.room_left < g_run.blocking_factor) next_volume();
    std::size_t start = 0;   // where the record's first block lies in the buffer
    for (;;) {
        ssize_t n = transfer(false, g_vol.buffer.data() + skip, g_vol.record_bytes - skip);
        std::size_t got = n > 0 ? skip + static_cast<std::size_t>(n) : 0;
        if (n > 0 && got < g_vol.record_bytes) {
            if (g_vol.short_reads >= 0 && g_vol.char_device && !g_run.image_read) {
                if (g_vol.first_short_read == 0) g_vol.first_short_read = got;
                if (g_vol.short_reads++ >= 5) {
                    char hint[100];
                    if (g_vol.first_short_read == 512 || g_vol.first_short_read == 1024)
                        std::snprintf(hint, sizeof hint, msg::hint_scsi_size, static_cast<int>(g_vol.first_short_read));
                    else
                        std::snprintf(hint, sizeof hint, msg::hint_block_size, static_cast<int>(got / 512));
                    message(msg::short_reads, g_vol.short_reads, hint);
                    int a = ask_char('y');
                    if (a == 'n' || a == 'N') archiver_exit(3);
                    g_vol.short_reads = -1;
                }
            }
            // Gather the rest of the record from further reads.
            while (got < g_vol.record_bytes) {
                ssize_t more = transfer(false, g_vol.buffer.data() + got, g_vol.record_bytes - got);
                if (more < 0) {
                    n = -1;
                    break;
                }
                if (more == 0) break;
                got += static_cast<std::size_t>(more);
            }
            if (n >= 0 && got < g_vol.record_bytes && !g_vol.char_device && got % hdr::block_size == 0) {
                // A file or a pipe written with smaller records ends in a
                // short one: that is the archive's end, not damage. Its
                // blocks go to the end of the buffer, so that readers see a
                // record of just these blocks, and a read beyond them meets
                // the end of the input as after any last record.
                start = g_vol.record_bytes - got;
                std::memmove(g_vol.buffer.data() + start, g_vol.buffer.data(), got);
                break;
            }
            if (n >= 0 && got < g_vol.record_bytes) {
                bool has_end = false;
                for (std::size_t b = 0; b + hdr::block_size <= got; b += hdr::block_size)
                    has_end = has_end || is_end_marker(g_vol.buffer.data() + b);
                std::size_t missing = g_vol.record_bytes - got;
                if (has_end) {
                    message(msg::last_block_short, static_cast<int>(g_run.blocking_factor - missing / 512));
                    message(msg::other_block_size, static_cast<int>(g_run.blocking_factor));
                } else {
                    message(msg::received_only, static_cast<unsigned>(got / 512), static_cast<unsigned>(got % 512),
                            static_cast<int>(g_run.blocking_factor));
                    message(msg::check_factor, static_cast<unsigned>(missing / 512));
                    message(msg::offset_was, volume_offset_text().c_str());
                    if (!ask_error_recovery(3)) archiver_exit(3);
                }
                std::memset(g_vol.buffer.data() + got, 0, missing);
                got = g_vol.record_bytes;
            }
        }
        if (n > 0 && got == g_vol.record_bytes) break;
        int cause = 0;
        if (n == 0) {
            if (g_vol.pipe_archive) {
                message("%s", msg::pipe_empty);
                archiver_exit(3);
            }
        } else if (n < 0) {
            int err = errno;
            const char* sco = std::getenv("SCO_EOF_BUG");
            bool eof = (err == ENOENT || err == ENXIO || err == ENOSPC) && !(sco && std::strcmp(sco, "YES") == 0);
            if (!eof) {
                errno = err;
                error_message(msg::hard_read_archive, g_vol.device_name.c_str(), volume_offset_text().c_str(), err);
                g_vol.member_read_error = true;
                if (!ask_error_recovery(3)) archiver_exit(3);
                if (g_vol.device_seeks) {
                    message("%s", msg::seek_beyond);
                    bool ok = g_vol.dev->seek(static_cast<off_t>(g_vol.record_bytes - skip), SEEK_CUR) >= 0;
                    message("%s", ok ? msg::seek_success : msg::seek_failed);
                    continue_prompt();
                }
                message(msg::corrupt_data, g_read.member.name.c_str());
                skip = 0;
                continue;
            }
            message(msg::eof_reached, volume_offset_text().c_str(), err);
            cause = err;
        }
        // End of this volume.
        if (g_vol.written_this_volume == 0) {
            message("%s", msg::no_data);
            message("%s", msg::rewind_hint);
            archiver_exit(3);
        }
        next_volume(cause);
        skip = 0;
    }
    g_vol.read_bytes = g_vol.record_bytes - start;
    g_vol.next_block = static_cast<unsigned>(start / hdr::block_size) + 1;
    g_vol.pos = start;
    g_vol.written_this_volume += g_run.blocking_factor;
    if (!g_vol.unlimited) g_vol.room_left -= g_vol.room_left < g_run.blocking_factor ? g_vol.room_left : g_run.blocking_factor;
    if (g_run.swab) swap_pairs(g_vol.buffer.data(), g_vol.record_bytes);
}

void read_record() { read_record_skipping(0); }

bool medium_end_known() {
    if (g_vol.medium_end >= 0) return true;
    if (!g_vol.device_seeks) return false;
    device& dev = *g_vol.dev;
    off_t here = dev.seek(0, SEEK_CUR);
    off_t end = here < 0 ? -1 : dev.seek(0, SEEK_END);
    if (end < 0 || dev.seek(here, SEEK_SET) != here) return false;
    g_vol.medium_end = end;
    return true;
}

const unsigned char* next_block() {
    while (g_vol.next_block > g_run.blocking_factor) read_record();
    const unsigned char* p = g_vol.buffer.data() + g_vol.pos;
    g_vol.pos += hdr::block_size;
    ++g_vol.next_block;
    return p;
}

void get_block(unsigned char* destination) {
    std::memcpy(destination, next_block(), hdr::block_size);
}

namespace {

bool compressed_name(const std::string& name, const char*& tool) {
    std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string suffix = name.substr(dot + 1);
    if (suffix == "Z" || suffix == "taz") tool = "compress -dc < %s\n";
    else if (suffix == "gz" || suffix == "tgz") tool = "gunzip -dc %s\n";
    else return false;
    return true;
}

std::unique_ptr<device> open_plain(const std::string& name, int flags) {
    open_request req;
    req.name = name;
    req.flags = flags;
    req.creating = g_run.create || g_run.append;
    // A named pipe or a tape drive may keep the open waiting.
    std::unique_ptr<device> dev;
    interruptible([&] {
        dev = open_device(req);
        return dev ? 0 : -1;
    });
    return dev;
}

void report_open_failure(const std::string& name) {
    const char* n = name.c_str();
    error_message(msg::access_failed, n);
    message(msg::improper_device, n);
    message(msg::consider, n);
    message(msg::misspelled, n);
    if (g_run.create || g_run.append) message(msg::write_protect, n, n);
}

}  // namespace

void open_volume(const std::string& name, int flags) {
    bool existed = false;
    g_vol.device_name = name;
    g_vol.open_flags = flags;
    bool writing = (flags & O_ACCMODE) != O_RDONLY;
    remote_name remote;
    std::unique_ptr<device> dev;
    if (split_remote_name(name, remote)) {
        bool write_only = (flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR;
        const char* tmpl = std::getenv(write_only ? "REMOTE_PUT" : "REMOTE_GET");
        std::string line = remote_command_line(remote, write_only, g_run.blocking_factor, tmpl, std::getenv("RCMD"));
        if (tmpl) message(msg::running_remote, line.c_str());
        g_vol.command_line = line;
        dev = make_command_device(line, write_only);
        if (!dev) {
            error_message(msg::remote_no_answer, remote.host.c_str(), remote.device.c_str());
            archiver_exit(1);
        }
    } else {
        const char* tool = nullptr;
        if (!writing && !g_run.create && compressed_name(name, tool)) {
            char line[8192];
            std::snprintf(line, sizeof line, tool, shell_quote(name).c_str());
            dev = make_command_device(line, false);
        }
        // A file to be replaced is emptied only when the first record is
        // written: a run that ends before leaves the old file as it was,
        // and a file it created goes again (close_volume).
        struct stat before {};
        existed = stat(name.c_str(), &before) == 0;
        while (!dev) {
            dev = open_plain(name, flags & ~O_TRUNC);
            if (!dev) dev = open_plain(name, flags & ~O_TRUNC);
            if (dev) break;
            report_open_failure(name);
            if (!g_vol.switching) archiver_exit(1);
            message("%s", msg::try_again);
            if (!ask_yes_no(false)) archiver_exit(1);
        }
    }
    g_vol.char_device = dev->is_char_device();
    g_vol.device_seeks = dev->can_seek();
    g_vol.medium_end = -1;
    g_vol.truncate_pending = (flags & O_TRUNC) && dev->is_regular_file();
    g_vol.created_file = (flags & O_CREAT) && dev->is_regular_file() && !existed;
    g_vol.record_written = false;
    g_vol.dev = std::move(dev);
    drive_settings_at_open();
    g_vol.device_pos = 0;
    if (g_vol.dev->is_fifo()) apply_pipe_rule(true);
}

int close_volume() {
    // A run ended by a signal in the middle of a write writes no more.
    if (!g_vol.in_transfer) write_gathered();
    buffers_drain();  // the writer finishes before the device closes
    if (!g_vol.dev) return 0;
    if (g_vol.dev->is_command() && (g_run.create || g_run.append) && exit_code() == 0) {
        const char* delay = std::getenv("NET_DELAY");
        int seconds = delay ? std::atoi(delay) : 20;
        if (seconds > 0) {
            message("%s", msg::flushing_network);
            flush_messages();
            sleep(static_cast<unsigned>(seconds));
            message("%s", msg::flushing_done);
        }
    }
    bool command = g_vol.dev->is_command();
    if (!command) drive_settings_at_close();
    int r = g_vol.dev->close();
    g_vol.dev.reset();
    // Nothing was written into the file this run created: no empty archive
    // is left behind.
    if (g_vol.created_file && !g_vol.record_written) unlink(g_vol.device_name.c_str());
    g_vol.truncate_pending = g_vol.created_file = false;
    // A transfer command that failed has not stored the archive, however
    // much of it was accepted into the pipe: that is a broken link, never
    // a success.
    if (command && r != 0 && (g_run.create || g_run.append) && exit_code() == 0) {
        message(msg::link_failed, g_vol.command_line.c_str());
        flush_messages();
        std::exit(4);
    }
    return r;
}

void archiver_exit(int status) {
    run_ending();
    set_exit_code(status);
    close_volume();
    close_carbon_copy(-1);
    flush_messages();
    std::exit(status);
}

void seek_error() {
    message("%s", msg::seek_on_nonseeking);
    message("%s", msg::seek_alternative);
    archiver_exit(1);
}

}  // namespace vorn
