/*
 * Checks the members of an archive against the files on disk without restoring anything.
 * verify_archive reads one header after another into g_read, picks the members by name and
 * exclusion, and has each one checked; the checks leave their findings in g_flags and g_disk,
 * which are cleared for each member. report turns the findings into a mark on the output, lines in
 * the change file and the totals in g_count, and the totals decide the exit code at the end. A
 * member's data must be read or skipped to its end before the next header is read.
 */
#include "verify.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "disk_read_thread.h"
#include "exclusions.h"
#include "extract_data.h"
#include "extract_messages.h"
#include "header_format.h"
#include "header_reader.h"
#include "listing_line.h"
#include "lzw.h"
#include "messages.h"
#include "replies.h"
#include "raw_device.h"
#include "restore_names.h"
#include "run_state.h"
#include "signals.h"
#include "virtual_file_channel.h"
#include "volume.h"

namespace vorn {

namespace {

// Disk files are read in pieces this large, whatever the record size.
constexpr std::size_t disk_piece = 1 << 16;
// A member with this much data takes a while to compare: its line goes
// out before, for whoever follows the run.
constexpr std::uint64_t long_comparison_bytes = 1 << 20;

// Totals for the whole run, never reset. Members with nothing to compare, such as links,
// directories and devices, go into special, so that the final checks can subtract them from
// encountered.
struct counters {
    long encountered = 0, excluded = 0, verified = 0, byte_failures = 0, date = 0, clock = 0, size = 0,
         symlinks = 0, not_checked = 0, special = 0, disk_errors = 0;
};

// Findings about one member. Several flags can be set together, and report decides which of them
// wins.
struct member_flags {
    bool byte_diff = false, size = false, date = false, clock = false, not_checked = false, disk_error = false,
         symlink = false;
    // Where the first difference lies, counted from 1 in kilobytes; it has a meaning only together
    // with byte_diff.
    double kilobyte = 0;
    int saved_errno = 0;
    std::string disk_link;
    double archive_size = 0, disk_size = 0;
};

counters g_count;
member_flags g_flags;
struct stat g_disk {};

void restore_times(const std::string& name, const struct stat& st) {
    if (!g_run.reset_times) return;
    // Reading a file moves its access time, so the times noted before the reading are put back
    // afterwards. A failure is ignored, since the comparison itself is not affected.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, name.c_str(), times, 0);
}

void not_checked(int err) {
    // An err of 0 stands for a reason that is not a system error; the change file then shows the
    // system's text for error 0.
    g_flags.not_checked = true;
    g_flags.saved_errno = err;
}

// Where the first n bytes of a and b first differ, n when they are equal:
// whole spans compared with memcmp, the exact byte looked for only inside
// the piece that differs.
std::size_t first_difference(const unsigned char* a, const unsigned char* b, std::size_t n) {
    constexpr std::size_t piece = 4096;
    // With 10000 bytes differing first at 5000, the piece at 0 is equal, the one at 4096 differs,
    // and the search inside it finds 904, giving 5000. The last piece is cut to the 1808 bytes
    // left.
    for (std::size_t at = 0; at < n; at += piece) {
        std::size_t len = std::min(piece, n - at);
        if (std::memcmp(a + at, b + at, len) != 0)
            return at + static_cast<std::size_t>(std::mismatch(a + at, a + at + len, b + at).first - (a + at));
    }
    return n;
}

// The buffer the disk files are read into: made once for the run, not
// filled anew for every file.
std::vector<unsigned char>& disk_buffer() {
    // compare_output and disk_pieces hold a reference to this same buffer, so only one of them may
    // be in use at a time. disk_pieces may enlarge it, and it keeps that size for later files.
    static std::vector<unsigned char> buf(disk_piece);
    return buf;
}

// How much of a disk file to read at once: at least what is needed, and
// ahead only up to the size the member says, so that a file of that size
// ends without a read that finds its end (a shorter file is still found:
// the read needed gives less). Past that size the buffer's room is read.
std::size_t read_size(std::size_t needed, std::size_t room, unsigned long long expected_left) {
    // With room for 65536 bytes and 1000 expected, a need of 1 reads 1000 and a need of 2000 reads
    // 2000. Once nothing more is expected, all 65536 are asked for. needed must not be larger than
    // room.
    std::size_t ahead = expected_left > 0 && expected_left < room ? static_cast<std::size_t>(expected_left) : room;
    return std::max(needed, ahead);
}

// The decoded bytes of a compressed member against the disk file.
class compare_output : public lzw::output {
public:
    compare_output(int fd, unsigned long long size) : fd_(fd), buf_(disk_buffer()), expected_(size) {}
    // The decoder hands over its output in pieces of any length, and the disk file is read along
    // to match. A difference still returns true, so decoding goes on; false means only that the
    // disk could not be read. A disk file longer than the output goes unnoticed here, because
    // verify_member has compared the sizes before.
    bool write(const std::uint8_t* data, std::size_t n) override {
        while (n > 0) {
            if (pos_ == len_) {
                // The disk file has ended while decoded bytes still arrive, so the first byte
                // beyond its end is the difference. Later calls only count.
                if (ended_) {
                    difference(offset_);
                    offset_ += n;
                    return true;
                }
                // The inner min keeps the subtraction from wrapping round when the decoder
                // delivers more than the member's stated size.
                std::size_t want = read_size(1, buf_.size(), expected_ - std::min(expected_, offset_));
                ssize_t r = read_full(fd_, buf_.data(), want);
                if (r < 0) return false;
                len_ = static_cast<std::size_t>(r);
                pos_ = 0;
                if (len_ < want) ended_ = true;
                // Back to the top instead of on to the comparison, because the read may have given
                // nothing at all.
                continue;
            }
            std::size_t take = std::min(n, len_ - pos_);
            // Only the first difference is wanted; after it the bytes are counted but no longer
            // compared.
            if (!found_) {
                std::size_t at = first_difference(data, buf_.data() + pos_, take);
                if (at < take) difference(offset_ + at);
            }
            pos_ += take;
            offset_ += take;
            data += take;
            n -= take;
        }
        return true;
    }

private:
    void difference(unsigned long long at) {
        if (found_) return;
        found_ = true;
        g_flags.byte_diff = true;
        // Bytes 0 to 1023 give kilobyte 1, and byte 1024 gives 2.
        g_flags.kilobyte = std::ceil(static_cast<double>(at + 1) / 1024.0);
    }
    int fd_;
    std::vector<unsigned char>& buf_;
    std::size_t pos_ = 0, len_ = 0;
    unsigned long long offset_ = 0;
    unsigned long long expected_;
    bool ended_ = false, found_ = false;
};

// A return of 0 says that the member could be decoded, not that it matched: a difference is found
// in g_flags.byte_diff, set by compare_output.
int verify_compressed(int fd, lzw::decompressor& decoder) {
    member_reader reader;
    member_input in(reader);
    compare_output out(fd, g_read.member.fields.full_size);
    lzw::status s = decoder.decompress(in, out, static_cast<std::int64_t>(g_read.member.fields.full_size));
    // The decoder may stop before the end of the member's data. The rest has to be read whatever
    // the status, or the next header would be looked for in the middle of it.
    in.drain();
    if (s == lzw::status::ok) return 0;
    // Damaged data counts as a byte difference unless a case below says otherwise. The kilobyte
    // stays at whatever compare_output had noted before the decoder gave up.
    g_flags.byte_diff = true;
    switch (s) {
    case lzw::status::output_failed:
        error_message("%s", msg::disk_read_error);
        // Set along with byte_diff, so report prints both marks and counts the member in both
        // totals.
        g_flags.disk_error = true;
        break;
    case lzw::status::nothing_to_read:
        g_flags.byte_diff = false;
        not_checked(0);
        break;
    case lzw::status::not_compressed:
    case lzw::status::too_many_bits: g_flags.kilobyte = 1; break;
    default: break;
    }
    return -1;
}

// The disk file read in large pieces, handed out as the archive's spans
// need them. A large regular file is read by a thread of its own
// (disk_read_thread.h) while the archive is read here.
class disk_pieces {
public:
    disk_pieces(int fd, unsigned long long size, bool regular)
        : fd_(fd), buf_(disk_buffer()), expected_left_(size),
          threaded_(regular && size >= threaded_bytes && read_thread_begin(fd, size)) {}
    // The thread reads from fd_, so it must be finished before verify_member closes the
    // descriptor. That holds because the object is local to verify_plain and is gone when that
    // returns.
    ~disk_pieces() {
        if (threaded_) read_thread_end();
    }
    // A copy would end the same reading thread a second time.
    disk_pieces(const disk_pieces&) = delete;
    disk_pieces& operator=(const disk_pieces&) = delete;

    // Up to n bytes at *data; fewer only at the end of the file; -1 when a
    // read fails.
    ssize_t take(std::size_t n, const unsigned char** data) {
        if (threaded_) return read_thread_take(n, data);
        // The unread rest moves to the front before more is read behind it, so that every answer
        // is one unbroken span. With 5536 bytes left and 10000 wanted, at least 4464 more are
        // read. Moving and enlarging the buffer make the pointer from an earlier call useless, so
        // a span must be finished with before the next call.
        if (len_ - pos_ < n && !ended_) {
            std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
            len_ -= pos_;
            pos_ = 0;
            if (buf_.size() < n) buf_.resize(n);
            std::size_t want = read_size(n - len_, buf_.size() - len_, expected_left_);
            ssize_t r = read_full(fd_, buf_.data() + len_, want);
            if (r < 0) return -1;
            std::size_t got = static_cast<std::size_t>(r);
            // A read that gives less than was asked for marks the end of the file, and no further
            // read is tried.
            if (got < want) ended_ = true;
            len_ += got;
            expected_left_ -= std::min<unsigned long long>(expected_left_, got);
        }
        std::size_t give = std::min(n, len_ - pos_);
        *data = buf_.data() + pos_;
        pos_ += give;
        return static_cast<ssize_t>(give);
    }

private:
    // Smaller files are read here: handing them over would cost more
    // than it saves.
    static constexpr unsigned long long threaded_bytes = 1 << 20;
    int fd_;
    std::vector<unsigned char>& buf_;
    std::size_t pos_ = 0, len_ = 0;
    unsigned long long expected_left_;
    bool ended_ = false;
    bool threaded_;
};

int verify_plain(int fd, const std::string& name) {
    bool differs = false;
    member_reader::hooks hooks;
    // A member may go on over several volumes. The part compared so far gets its verified mark
    // before the change if nothing differed, and the name is printed again after it. The hooks
    // refer to local variables and must not outlive this call.
    hooks.before_switch = [&differs] {
        if (!differs) message("%s", msg::mark_verified);
        message(msg::remainder_on_verify, static_cast<int>(g_vol.volume_number) + 1);
    };
    hooks.after_switch = [&name] {
        message(msg::more_blocks, shown_name(name).c_str(), static_cast<unsigned long>(g_read.data_blocks),
                static_cast<int>(g_vol.volume_number) - 1);
    };
    member_reader reader(hooks);
    // Relies on verify_member having filled g_flags.archive_size and g_disk; without them neither
    // the reading ahead nor the choice of a thread would fit the file.
    disk_pieces disk(fd, static_cast<unsigned long long>(g_flags.archive_size), S_ISREG(g_disk.st_mode));
    unsigned long long position = 0;
    const unsigned char* span;
    std::size_t n;
    while ((n = reader.next(&span)) > 0) {
        const unsigned char* on_disk = nullptr;
        ssize_t got = disk.take(n, &on_disk);
        if (got < 0) {
            error_message("%s", msg::cannot_access_disk);
            not_checked(errno);
            g_flags.disk_error = true;
            // The archive must stand behind this member's data before the caller reads the next
            // header.
            reader.skip_rest();
            return -1;
        }
        std::size_t have = static_cast<std::size_t>(got);
        // After the first difference the loop still runs to the end of the data, both to move the
        // archive on and to notice a disk file that ends early.
        if (!differs) {
            std::size_t at = first_difference(span, on_disk, have);
            if (at < have) {
                differs = true;
                g_flags.byte_diff = true;
                g_flags.kilobyte = difference_kilobyte(position + at, position + have);
            }
        }
        position += have;
        // The sizes agreed earlier, or a type was allowed to differ, but the file gave out before
        // the archive did. report treats this as a size change and leaves out any byte difference
        // found before.
        if (have < n) {
            message("%s", msg::unexpected_disk_end);
            g_flags.size = true;
            reader.skip_rest();
            return -1;
        }
    }
    return 0;
}

// Runs from the cheap checks to the costly one: status, date and size first, and the contents only
// when those raise no objection. The findings are in g_flags; verify_archive does not look at the
// returned value.
int verify_member(const std::string& name, lzw::decompressor& decoder) {
    const decoded_header& m = g_read.member;
    if (stat(name.c_str(), &g_disk) != 0) {
        not_checked(errno);
        skip_member_data();
        return -1;
    }
    g_flags.disk_size = static_cast<double>(g_disk.st_size);
    // In these cases size does not give the length of the whole file; a compressed member, for
    // one, stores fewer bytes than the file has. full_size is compared with the disk instead.
    bool full = m.compressed || m.continues || m.type == hdr::type_virtual;
    g_flags.archive_size = static_cast<double>(full ? m.fields.full_size : m.fields.size);
    // The header promises contents but none are stored, so a comparison would succeed without
    // having compared anything. There is no data to skip either.
    if (g_read.data_blocks == 0 && m.fields.full_size > 0 && !m.compressed &&
        g_flags.archive_size == g_flags.disk_size) {
        not_checked(0);
        return -1;
    }
    // A file changed on disk after the backup is expected to differ, so it is reported by date and
    // its contents are not compared.
    if (g_disk.st_mtime > m.fields.mtime) g_flags.date = true;
    if (g_flags.archive_size != g_flags.disk_size) {
        // A second or later extent holds only part of the file, so its size proves nothing and the
        // member is left unchecked. A disk image may differ in size and is compared all the same.
        if (m.fields.extent_count >= 2 && m.fields.extent_no >= 2)
            not_checked(0);
        else if (m.type == hdr::type_raw && g_disk.st_size == 0) {
            // A device reports no size in its status: measure it.
            if (raw_size_probe(name) < g_flags.archive_size) g_flags.size = true;
        } else if (m.type != hdr::type_disk_image)
            g_flags.size = true;
    }
    if (g_flags.date || g_flags.size || g_flags.not_checked) {
        skip_member_data();
        return -1;
    }
    // An older file on disk is still compared; verify_archive decides afterwards, from the result,
    // whether the odd date is worth reporting.
    if (g_disk.st_mtime < m.fields.mtime) g_flags.clock = true;
    if (m.type == hdr::type_virtual) {
        virtual_comparison c = compare_virtual_member(name, m.compressed ? &decoder : nullptr);
        if (c.outcome == virtual_comparison::not_started) {
            error_message("%s", msg::vrestore_not_started);
            not_checked(errno);
            skip_member_data();
            return -1;
        }
        restore_times(name, g_disk);
        if (c.outcome == virtual_comparison::feed_failed) {
            not_checked(0);
            return -1;
        }
        // A positive result is the kilobyte of the first difference, and -1 is a failed disk read.
        if (c.result > 0) {
            g_flags.byte_diff = true;
            g_flags.kilobyte = static_cast<double>(c.result);
        } else if (c.result == -1) {
            not_checked(0);
            g_flags.disk_error = true;
        }
        return 0;
    }
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        not_checked(errno);
        skip_member_data();
        return -1;
    }
    int result = m.compressed ? verify_compressed(fd, decoder) : verify_plain(fd, name);
    close(fd);
    // Must follow the reading, which would otherwise move the access time again.
    restore_times(name, g_disk);
    return result;
}

// The mark on the output and the details in the change file.
void report(std::FILE* change, const std::string& name, unsigned long blocks) {
    const decoded_header& m = g_read.member;
    const char* n = name.c_str();
    // The clock item does not end the report, but it keeps the member from being marked as
    // verified further down.
    if (g_flags.clock) {
        message("%s", msg::mark_clock);
        ++g_count.clock;
        std::fprintf(change, msg::change_clock, n, blocks, ctime_text(m.fields.mtime).c_str());
        std::fprintf(change, msg::change_disk_date, ctime_text(g_disk.st_mtime).c_str());
    }
    if (g_flags.date) {
        message("%s", msg::mark_date);
        std::fprintf(change, msg::change_date, n, blocks, g_flags.size ? "<!Size>" : "",
                     ctime_text(m.fields.mtime).c_str());
        std::fprintf(change, msg::change_disk_date, ctime_text(g_disk.st_mtime).c_str());
        ++g_count.date;
    }
    bool disk_error_item = false;
    if (g_flags.size) {
        message("%s", msg::mark_size);
        // A member whose date and size both changed has already been counted under date; here only
        // its sizes are added, so the totals count it once.
        if (!g_flags.date) {
            ++g_count.size;
            std::fprintf(change, msg::change_size, n, blocks);
        }
        std::fprintf(change, msg::change_sizes, g_flags.archive_size, g_flags.disk_size);
        return;
    }
    if (g_flags.byte_diff) {
        message("%s", msg::mark_byte);
        std::fprintf(change, msg::change_byte, n, blocks, g_flags.kilobyte);
        ++g_count.byte_failures;
        disk_error_item = g_flags.disk_error;
    } else if (g_flags.not_checked) {
        message("%s", msg::mark_not_checked);
        std::fprintf(change, msg::change_not_checked, n, blocks, std::strerror(g_flags.saved_errno));
        ++g_count.not_checked;
        disk_error_item = g_flags.disk_error;
    } else if (g_flags.symlink) {
        message("%s", msg::mark_symlink);
        std::fprintf(change, msg::change_symlink, n, blocks, m.link.c_str(), g_flags.disk_link.c_str());
        ++g_count.symlinks;
    } else if (g_flags.disk_error) {
        disk_error_item = true;
    } else if (!g_flags.date && !g_flags.clock) {
        message("%s", msg::mark_verified);
        ++g_count.verified;
    }
    if (disk_error_item) {
        message("%s", msg::mark_disk_error);
        std::fputs(msg::change_disk_error, change);
        ++g_count.disk_errors;
    }
}

// Compares where the link points, not what it points to. When links are followed, the member is
// only counted as special, and verify_archive leaves out the report.
void check_symlink(const std::string& name) {
    const decoded_header& m = g_read.member;
    message(msg::symlink_to, shown_name(m.link).c_str());
    if (g_run.follow_links) {
        ++g_count.special;
        return;
    }
    char buf[401];
    ssize_t len = readlink(name.c_str(), buf, 400);
    if (len < 0) {
        // lstat may overwrite errno, and the reason to report is the one readlink gave.
        int err = errno;
        struct stat st {};
        if (lstat(name.c_str(), &st) != 0) {
            not_checked(err);
            return;
        }
        // Something exists under the name but could not be read as a link. This text takes the
        // place of a target, differs from the archived one, and so raises the symlink flag below.
        g_flags.disk_link = msg::not_a_symlink;
    } else {
        // readlink adds no terminating null, so the length has to come from its result.
        g_flags.disk_link.assign(buf, static_cast<std::size_t>(len));
    }
    if (g_flags.disk_link != m.link) g_flags.symlink = true;
}

bool special_entry(const decoded_header& m) {
    switch (m.type) {
    case hdr::type_char_dev:
    case hdr::type_block_dev:
    case hdr::type_directory:
    case hdr::type_fifo: return true;
    default: break;
    }
    // These bits of the mode hold the file type; 0x1000 is a FIFO, 0x2000 and 0x6000 are devices
    // and 0x4000 is a directory. The mode counts only when no data is stored, so that a device
    // archived with its contents is still compared.
    unsigned kind = m.fields.mode & 0xf000;
    return (kind == 0x1000 || kind == 0x2000 || kind == 0x4000 || kind == 0x5000 || kind == 0x6000) &&
           g_read.data_blocks == 0;
}

std::string change_file_path() {
    const char* dir = std::getenv("CHANGEDIR");
    const char* file = std::getenv("CHANGEFILE");
    if (file && std::strcmp(file, "NONE") == 0) return "/dev/null";
    // With neither variable set the path is /tmp/ChangedFiles; with CHANGEDIR=/var/log alone it is
    // /var/log/ChangedFiles. The name NONE throws the report away whatever the directory.
    return std::string(dir ? dir : "/tmp") + "/" + (file ? file : "ChangedFiles");
}

std::FILE* open_change_file(const std::string& path) {
    // The report goes to a well-known path, often in /tmp: never through
    // a symbolic link someone put there.
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (path == "/dev/null" ? 0 : O_NOFOLLOW);
    int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, "w");
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only after a
    // failure must it be closed here.
    if (!f) close(fd);
    return f;
}

int failed(int code) {
    message("%s", msg::verification_failed);
    return code;
}

}  // namespace

double difference_kilobyte(unsigned long long offset, unsigned long long end) {
    // Goes to the end of the 512-byte block that holds the difference, but not beyond the data
    // compared. Offset 1000 gives 1024 and kilobyte 1; offset 1024 gives 1536 and kilobyte 2;
    // offset 0 with only 100 bytes gives 100 and kilobyte 1.
    unsigned long long after = (offset / 512 + 1) * 512;
    if (after > end) after = end;
    return std::ceil(static_cast<double>(after) / 1024.0);
}

// An unsuccessful check returns its code to the caller through failed, while a run without such a
// finding leaves the process at the last line.
int verify_archive(const std::vector<std::string>& given) {
    const std::string path = change_file_path();
    std::FILE* change = open_change_file(path);
    if (!change) {
        error_message(msg::cannot_open_change, g_run.program_name.c_str(), path.c_str());
        archiver_exit(5);
    }
    // Members named in this list are left out as if they had been excluded on the command line;
    // they still count as encountered.
    if (const char* list = std::getenv("BENOCHECK")) add_exclusion_file(list);
    // A copy, because the leading root may be stripped from the names below.
    std::vector<std::string> names = given;
    bool wildcards = has_wildcards(names);
    bool search_all = !g_run.stop_when_found;
    if (g_run.strip_slash)
        for (std::string& n : names) strip_root(n);
    long left = static_cast<long>(names.size());
    std::unique_ptr<lzw::decompressor> decoder = lzw::decompressor::create();
    if (!decoder) {
        std::fprintf(stderr, msg::no_memory, static_cast<int>(g_run.blocking_factor));
        archiver_exit(8);
    }
    gather_messages(true);

    // Errors and signals end the loop through the exit code, so the change file is still closed
    // and the summary still printed.
    while (exit_code() == 0) {
        poll_signals();
        if (read_next_header() != 0) break;
        const decoded_header& m = g_read.member;
        bool exact = false, covered = names.empty();
        for (const std::string& n : names)
            if (covers(n, m.name, &exact)) {
                covered = true;
                break;
            }
        if (!covered) {
            skip_member_data();
            continue;
        }
        // The name covers this member without being equal to it, as a directory does for what lies
        // below it. More such members may follow anywhere, so the archive has to be read to its
        // end.
        if (!exact) search_all = true;
        // Rounded up to whole blocks of 512 bytes: 513 bytes are 2 blocks, and an empty member has
        // 0.
        unsigned long blocks = static_cast<unsigned long>((m.fields.size + 511) / 512);
        if (g_run.long_listing) message("%s", long_listing_prefix(m.fields).c_str());
        message(msg::member_blocks, shown_name(m.name).c_str(), blocks);
        ++g_count.encountered;
        if (name_excluded(m.name)) {
            message("%s", msg::excluded);
            ++g_count.excluded;
            skip_member_data();
            continue;
        }
        // Without this, a flag from the member before would be reported again for this one.
        g_flags = member_flags{};
        g_disk = {};
        // A copy for finding the disk file: the suffix of a compressed member is stripped from it,
        // while m.name stays as archived.
        std::string name = m.name;
        bool reported = true;
        if (m.type == hdr::type_symlink) {
            check_symlink(name);
            reported = !g_run.follow_links;
        } else if (m.type == hdr::type_hard_link) {
            message(msg::linked_to, shown_name(m.link).c_str());
            ++g_count.special;
            reported = false;
        } else {
            if (m.type == hdr::type_virtual) message("%s", msg::virtual_file);
            if (m.type == hdr::type_raw) message("%s", msg::raw_device);
            if (m.compressed) {
                message("(compressed)");
                strip_z_suffix(name);
            }
            if (special_entry(m)) {
                verbose_message("%s", special_entry_description(m.type, m.fields).c_str());
                ++g_count.special;
                skip_member_data();
                reported = false;
            } else {
                if (std::max<std::uint64_t>(m.fields.size, m.fields.full_size) >= long_comparison_bytes ||
                    m.type == hdr::type_raw)
                    flush_messages();
                verify_member(name, *decoder);
                // An older date on disk matters only if the contents differ too. Then the member
                // is reported by its clock and not as a byte failure; with equal contents the flag
                // is dropped and the member can count as verified.
                if (g_flags.clock) {
                    if (g_flags.byte_diff)
                        g_flags.byte_diff = false;
                    else
                        g_flags.clock = false;
                }
            }
        }
        if (reported) report(change, name, blocks);
        message("\n");
        // The decrement stands last, so left goes down only for exact matches in a run that may
        // stop early. The check after the loop relies on the same conditions.
        if (!wildcards && !search_all && !names.empty() && exact && --left == 0) {
            message("%s", msg::all_encountered);
            break;
        }
    }
    gather_messages(false);
    std::fclose(change);
    message(msg::verify_summary, names.empty() ? "" : "Selective ");
    if (g_read.stopped_at_damage) {
        if (g_count.encountered == 0)
            message("%s", msg::stopped_at_first);
        else
            message(msg::stopped_after, shown_name(g_read.member.name).c_str());
    }

    if (!names.empty() && left > 0 && !wildcards && !search_all) {
        message(msg::names_not_found, static_cast<int>(left), plural_was("file", left).c_str());
        return failed(13);
    }
    // Links, directories and devices carry nothing to compare: when every
    // member that has data went unchecked, nothing was verified (an empty
    // archive included; one of only excluded members is reported below).
    long with_data = g_count.encountered - g_count.excluded - g_count.special;
    // Of 5 members, 1 excluded and 2 special leave 2 with data; if both went unchecked, the run
    // fails here. An archive of directories alone has none with data but was not empty, so it
    // passes.
    if (g_count.not_checked == with_data && (with_data > 0 || g_count.encountered == 0)) {
        message("%s", msg::nothing_checked);
        return failed(13);
    }
    message(msg::encountered, static_cast<unsigned long>(g_count.encountered),
            plural_was("file", g_count.encountered).c_str());
    if (g_count.excluded > 0)
        message(msg::excluded_count, static_cast<unsigned long>(g_count.excluded),
                plural_was("file", g_count.excluded).c_str());
    if (g_count.encountered == g_count.excluded) {
        message("%s", msg::none_to_verify);
        return failed(13);
    }
    // Reaches the system only through the last line; any failed return below takes precedence over
    // it.
    int code = 0;
    if (g_count.date) {
        message(msg::not_checked_because, static_cast<unsigned long>(g_count.date), plural_was("file", g_count.date).c_str());
        message("%s", msg::modified_since);
    }
    if (g_count.clock) {
        message(msg::not_checked_because, static_cast<unsigned long>(g_count.clock), plural_was("file", g_count.clock).c_str());
        message("%s", msg::set_earlier);
    }
    if (g_count.not_checked)
        message(msg::various_reasons, g_count.not_checked, plural_was("file", g_count.not_checked).c_str());
    if (g_count.special) message(msg::special_files, g_count.special, plural("file", g_count.special).c_str());
    if (g_count.disk_errors) {
        message(msg::disk_read_errors, g_count.disk_errors, plural_was("Error", g_count.disk_errors).c_str());
        code = 6;
    }
    if (g_count.size) message(msg::changed_size, g_count.size, plural("file", g_count.size).c_str());
    if (g_count.symlinks) message(msg::symlinks_changed, g_count.symlinks, plural("link", g_count.symlinks).c_str());
    if (g_count.verified) message(msg::verified_ok, g_count.verified, plural("file", g_count.verified).c_str());
    // Changed dates and sizes point to the change file but do not fail the run by themselves,
    // since they say something about the disk and not about the archive.
    if (g_count.not_checked || g_count.byte_failures || g_count.date || g_count.size) {
        if (g_count.byte_failures)
            message(msg::failed_verification, static_cast<unsigned long>(g_count.byte_failures),
                    plural("file", g_count.byte_failures).c_str());
        message(msg::see_file, path.c_str());
        // The order of these returns ranks the outcomes: byte differences give 14 even when other
        // members went unchecked, then come unchecked members and bad data with 13, and recovered
        // media errors with 3.
        if (g_count.byte_failures) return failed(14);
    }
    // A member that could not be compared (missing, unreadable) leaves its
    // copy in the archive unproven.
    if (g_count.not_checked) return failed(13);
    if (g_read.bad_data) return failed(13);
    if (g_error_recovery) {
        message("%s", msg::bad_media);
        return failed(3);
    }
    message("%s", g_count.date || g_count.not_checked ? msg::no_integrity_problems : msg::all_match);
    archiver_exit(code);
}

}  // namespace vorn
