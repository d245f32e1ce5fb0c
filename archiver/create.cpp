#include "create.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "announced_split.h"
#include "exclusions.h"
#include "file_lock.h"
#include "header.h"
#include "header_format.h"
#include "link_map.h"
#include "messages.h"
#include "read_ahead.h"
#include "replies.h"
#include "run_state.h"
#include "signals.h"
#include "virtual_file.h"
#include "volume.h"
#include "volume_switch.h"

namespace vorn {

creation_state g_create;
compressor_fn g_compressor = nullptr;

namespace {

unsigned long long blocks_of(unsigned long long bytes) { return (bytes + 511) / 512; }

bool time_selection() { return g_run.incremental || g_run.date_selection; }

// Selection of what changed after a since-time (not -zDATEBEFORE).
bool since_selection() { return time_selection() && g_run.reference_direction >= 0; }

// Whether an entry changed after the since-time of an incremental or
// date-selected backup. The status-change time counts as much as the
// modification time: a file moved or copied in with its old modification
// time (mv, cp -p, an unpacked or restored file), or one whose mode or owner
// changed, is new to the chain as well. A change in the very second of the
// since-time counts: the backup that set it may have read the file before.
bool changed_since(const struct stat& st) {
    return st.st_mtime >= g_run.reference_time || st.st_ctime >= g_run.reference_time;
}

// Whether the entries below a directory are all new to the chain: the
// directory's status changed since the since-time, and so did the entries
// of the directory holding it (parent_entries_changed). A directory renamed
// or moved in keeps the times of everything below it, yet every name there
// is new; its status and its new parent's entries always show the move. A
// directory that only gained or lost entries, in a parent that did not,
// keeps its other names, which are left to their own times.
bool whole_directory_changed(const struct stat& dir, bool parent_entries_changed) {
    return since_selection() && parent_entries_changed && dir.st_ctime >= g_run.reference_time;
}

// The same for a name given to the walk, whose parent lies outside the
// backup (the archive itself may be written there): its status changed
// after its entries last did, as a rename or a move does.
bool status_changed_after_entries(const struct stat& dir) {
    return dir.st_ctim.tv_sec != dir.st_mtim.tv_sec ? dir.st_ctim.tv_sec > dir.st_mtim.tv_sec
                                                    : dir.st_ctim.tv_nsec > dir.st_mtim.tv_nsec;
}

// The incremental and date test on a status; below a directory taken whole
// (whole_directory_changed) every entry is selected.
bool selected(const struct stat& st) {
    if (!time_selection()) return true;
    if (g_run.reference_direction < 0) return st.st_mtime < g_run.reference_time;
    return g_create.below_changed_directory || changed_since(st);
}

const char* kind_code(const struct stat& st) {
    if (g_create.raw) return "aR";
    if (st.st_nlink > 1 && !S_ISDIR(st.st_mode) && link_known(st.st_dev, st.st_ino)) return "al";
    switch (st.st_mode & S_IFMT) {
    case S_IFIFO: return "ap";
    case S_IFCHR: return "ac";
    case S_IFDIR: return "ad";
    case S_IFBLK: return "ab";
    case S_IFREG: return "af";
    case S_IFLNK: return "as";
    default: return "aX";
    }
}

void progress_line(const std::string& name, unsigned long long blocks) {
    if (g_run.kind_codes)
        verbose_message(msg::progress_kind, kind_code(g_create.st), shown_name(name).c_str(), static_cast<unsigned long>(blocks));
    else
        verbose_message(msg::progress, shown_name(name).c_str(), static_cast<unsigned long>(blocks));
    std::fflush(stderr);
}

void volume_report() {
    if (!g_vol.report_pending) return;
    g_vol.report_pending = false;
    if (g_run.size_unknown)
        message(msg::vol_unknown, size_text(g_vol.written_this_volume, 1, 0, 0).c_str());
    else if (g_vol.room_left > 200000)
        message(msg::vol_mb, static_cast<unsigned long>(g_vol.room_left / 2048));
    else
        message(msg::vol_k, static_cast<unsigned long>(g_vol.room_left / 2));
}

header_fields fields_from_status() {
    const struct stat& st = g_create.st;
    header_fields f;
    f.mode = g_create.raw ? (S_IFREG | (st.st_mode & 07777)) : st.st_mode;
    f.uid = st.st_uid;
    f.gid = g_run.group_override >= 0 ? static_cast<unsigned long long>(g_run.group_override) : st.st_gid;
    f.size = g_create.size;
    f.full_size = g_create.full_size;
    f.mtime = st.st_mtime;
    f.extent_no = g_create.extent_no;
    f.extent_count = g_create.extent_count;
    f.volume = g_vol.volume_number;
    f.compress_mark = g_create.compressing ? hdr::compressed_mark : 0;
    if (has_device_fields(st.st_mode)) {
        f.dev_major = major(st.st_rdev);
        f.dev_minor = minor(st.st_rdev);
    }
    return f;
}

// Builds the header from the current status and remembers where it will
// sit (record offset, device position of that record).
void build_header() {
    write_gathered_to_file();
    fill_header(g_create.header, fields_from_status());
    if (!g_create.rewriting) {
        g_create.header_offset = g_vol.pos;
        g_create.header_record_pos = g_vol.device_pos;
    }
}

}  // namespace

int mark_hard_link(const struct stat& st, const std::string& name) {
    if (st.st_nlink <= 1) return 0;
    std::string first_name;
    int link_result = findlink(st.st_dev, st.st_ino, st.st_nlink, name, &first_name);
    if (link_result != 0) {
        g_create.header[hdr::type] = hdr::type_hard_link;
        if (link_result == 1) put_link(g_create.header, first_name);
        message(msg::linked_to, shown_name(first_name).c_str());
    }
    return link_result;
}

bool member_selected(const struct stat& st) { return selected(st); }

void member_volume_report() { volume_report(); }

void write_header() {
    build_header();
    put_bytes(g_create.header, hdr::block_size);
}

namespace {

void archive_directory_entry(const std::string& name) {
    if (!selected(g_create.st)) return;
    g_create.dir_entry = true;
    g_create.errors += archive_member(name);
    g_create.dir_entry = false;
}

// Records smaller than this are filled from reads of this size through a
// buffer of their own, so that a file is read in few calls whatever the
// record size (a pipe's records are 5,120 bytes). A read that fails is
// made again at the record's size, so that a bad section and the messages
// about it are those of reading record by record.
constexpr std::size_t large_read = 1 << 18;

// Copies the file's data into the output records; returns the bytes read.
unsigned long long copy_data(int fd, const std::string& name) {
    // Announced extents: the data runs on over all of them.
    unsigned long long expected = announced_split_active() ? g_create.full_size : g_create.size;
    unsigned long long done = 0;
    bool counted_read_error = false;
    const std::uint64_t started = read_clock();
    static std::vector<unsigned char> staging;
    const bool staged = g_vol.record_bytes < large_read && expected - done > g_vol.record_bytes - g_vol.pos;
    if (staged && staging.empty()) staging.resize(large_read);
    while (done < expected) {
        poll_signals();
        if (staged) {
            std::size_t want = expected - done < large_read ? static_cast<std::size_t>(expected - done) : large_read;
            ssize_t r = read(fd, staging.data(), want);
            if (r < 0 && errno == EINTR) continue;
            if (r > 0 && done == 0) note_first_read(read_clock() - started, static_cast<std::size_t>(r));
            if (r > 0) {
                put_bytes(staging.data(), static_cast<std::size_t>(r));
                done += static_cast<unsigned long long>(r);
                continue;
            }
            // The end of the file, or an error: told by a read as below.
        }
        std::size_t room = g_vol.record_bytes - g_vol.pos;
        std::size_t want = expected - done < room ? static_cast<std::size_t>(expected - done) : room;
        ssize_t r = read(fd, g_vol.buffer.data() + g_vol.pos, want);
        if (r < 0 && errno == EINTR) continue;
        if (r > 0 && done == 0) note_first_read(read_clock() - started, static_cast<std::size_t>(r));
        if (r > 0) {
            g_vol.pos += static_cast<std::size_t>(r);
            done += static_cast<unsigned long long>(r);
            if (g_vol.pos == g_vol.record_bytes) {
                g_vol.record_full = true;
                emit_record();
            }
            continue;
        }
        if (!counted_read_error && r < 0 && errno != EACCES) {
            const int err = errno;
            ++g_create.read_errors;
            counted_read_error = true;
            mark_member_incomplete();
            errno = err;
        }
        if (r < 0 && errno == EACCES && done == 0) {
            verbose_message("%s", msg::access_denied);
            message(msg::remote_denied, shown_name(name).c_str());
            ++g_create.errors;
            if (g_vol.device_pos == g_create.header_record_pos && g_vol.pos >= g_create.header_offset + 512) {
                // The header is still in this record: take it back.
                g_vol.pos = g_create.header_offset;
                return expected;
            }
            message("%s", msg::zeros_replaced);
            // Zeros are not the file: a restore must not pass them off as it.
            mark_member_incomplete();
            put_zeros(static_cast<std::size_t>(expected));
            return expected;
        }
        if (r < 0) {
            int err = errno;
            g_create.bad_disk_blocks = true;
            errno = err;
            error_message(msg::hard_read_error, err, shown_name(name).c_str());
            message("%s", msg::continue_backup);
            if (!ask_yes_no(true)) archiver_exit(6);
            message(msg::incomplete_file, shown_name(name).c_str());
            message("%s", msg::bad_section);
            continue_prompt();
            lseek(fd, static_cast<off_t>(want), SEEK_CUR);
            std::memset(g_vol.buffer.data() + g_vol.pos, 'x', want);
            g_vol.pos += want;
            done += want;
            if (g_vol.pos == g_vol.record_bytes) {
                g_vol.record_full = true;
                emit_record();
            }
            continue;
        }
        // End of file before the full size: the file has shrunk.
        if (!counted_read_error) {
            ++g_create.read_errors;
            counted_read_error = true;
        }
        unsigned long long missing = expected - done;
        message(msg::shortened, shown_name(name).c_str(), static_cast<unsigned long>(missing));
        if (g_vol.device_seeks && g_run.seeking && !g_run.pack) {
            g_create.shortfall = missing;
            rewrite_header(2);
            mark_member_incomplete();
        } else {
            // Marked before the zeros can carry the header's record away.
            mark_member_incomplete();
            put_zeros(static_cast<std::size_t>(missing));
        }
        message("%s", msg::adjusted);
        return done;
    }
    return done;
}

// A symbolic link is archived as a link, never followed here.
void archive_symlink(const std::string& name) {
    if (!selected(g_create.st)) return;
    g_create.is_symlink = true;
    g_create.size = 0;
    g_create.errors += archive_member(name);
    g_create.is_symlink = false;
}

}  // namespace

namespace {

bool changed_while_read(const struct stat& before, const struct stat& after) {
    auto same_time = [](const struct timespec& a, const struct timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return before.st_size != after.st_size || !same_time(before.st_mtim, after.st_mtim) ||
           !same_time(before.st_ctim, after.st_ctim);
}

}  // namespace

void reset_times(const std::string& name, const struct stat& st) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

int archive_member(const std::string& name) {
    g_create.extent_no = g_create.extent_count = 0;
    g_create.split_bytes = 0;
    g_create.shortfall = 0;
    g_create.compressing = false;
    struct stat& st = g_create.st;

    if (g_run.restart_pending) {
        if (!covers(g_run.restart_name, name)) return 0;
        g_run.restart_pending = false;
    }
    if ((g_excl.any && file_excluded(st.st_dev, st.st_ino)) || pattern_excluded(name)) return 0;
    if (S_ISREG(st.st_mode) && !g_create.is_symlink && virtual_file_listed(st.st_dev, st.st_ino))
        return archive_virtual_member(name);

    ++g_create.files;
    std::memset(g_create.header, 0, sizeof g_create.header);
    g_create.full_size = g_create.size;
    unsigned long long blocks = blocks_of(g_create.size);
    if (g_create.raw) g_create.header[hdr::type] = hdr::type_raw;
    g_create.name = name;
    progress_line(name, blocks);

    bool data = g_create.size > 0 && S_ISREG(st.st_mode) && !g_create.is_symlink;
    int link_result = S_ISDIR(st.st_mode) ? 0 : mark_hard_link(st, name);
    if (link_result != 0) data = false;

    if (g_run.never_split && !g_vol.unlimited &&
        blocks + 3 >= g_vol.room_left - (g_vol.room_left < blocks_in_record() ? g_vol.room_left : blocks_in_record())) {
        message("%s", msg::no_room);
        end_archive();
        flush_messages();
        next_volume();
        progress_line(name, blocks);
    }

    if (g_create.is_symlink) {
        g_create.header[hdr::type] = hdr::type_symlink;
        std::string target(4096, '\0');
        ssize_t n = readlink(name.c_str(), &target[0], target.size());
        if (n < 0) {
            message(msg::symlink_failed, std::strerror(errno));
            return 1;
        }
        target.resize(static_cast<std::size_t>(n));
        message(msg::symlink_to, shown_name(target).c_str());
        if (!put_link(g_create.header, target)) {
            message(msg::link_too_long, static_cast<int>(hdr::short_name_max), "symbolic ");
            return 1;
        }
    }

    // The five-piece long form is for entries whose type byte is still
    // zero here; a device entry's numbers would overwrite the fifth piece.
    bool plain_type = g_create.header[hdr::type] == hdr::type_regular &&
                      !(has_device_fields(st.st_mode) && name.size() > hdr::long_name_without_piece5);
    if (link_result == 2 || !put_name(g_create.header, name, plain_type)) {
        message(msg::link_too_long, static_cast<int>(hdr::short_name_max), g_create.is_symlink ? "symbolic " : "");
        if (link_result != 0) message("%s", msg::remove_links);
        return 1;
    }

    bool compressed = false;
    if (!data) {
        // A later hard link keeps the file's size in its header (no data
        // follows); everything else without data has size 0.
        if (link_result == 0 && !S_ISREG(st.st_mode)) g_create.size = 0;
        write_header();
    } else {
        int fd = open_for_archive(name);
        if (fd < 0) return 1;
        // The status once open (and locked: a lock wait may see the file
        // rewritten first) is what the data read must still match.
        struct stat opened {};
        bool watch = !g_create.raw && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
        // Read-ahead hint only where it pays: one call less per small file.
        if (g_create.size > (1u << 20)) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        g_create.total_bytes += static_cast<double>(g_create.full_size);
        bool stored = false;
        if (g_run.compression && g_compressor && blocks > g_run.compress_limit) stored = g_compressor(fd) == 0;
        compressed = stored;
        if (!stored) {
            announce_first_extent();
            write_header();
            g_create.member_open = true;
            copy_data(fd, name);
            g_create.member_open = false;
        }
        // A file written to while it was read is stored torn, and so is one
        // whose size is no longer the size its header announced.
        struct stat after {};
        if (watch && fstat(fd, &after) == 0 &&
            (changed_while_read(opened, after) || opened.st_size != st.st_size)) {
            message(msg::changed_while_read, shown_name(name).c_str());
            ++g_create.changed;
        }
        close(fd);
        // The compressor rewrites and pads its own member.
        if (!stored && g_create.extent_no != 0) rewrite_header(2);
        if (!stored) pad_block();
        if (g_run.reset_times) reset_times(name, st);
    }
    // A compressed member's line was ended by the compressor, with its own
    // volume report.
    if (!compressed) {
        volume_report();
        verbose_message("\n");
    }
    return 0;
}

int archive_name(const std::string& name, bool top_level) {
    poll_signals();
    if (exit_code() != 0) return 1;
    if (name.size() > hdr::long_name_max) {
        message(msg::path_too_long, shown_name(name).c_str());
        ++g_create.errors;
        return 0;
    }
    struct stat& st = g_create.st;
    int r = g_run.follow_links ? stat(name.c_str(), &st) : lstat(name.c_str(), &st);
    if (r != 0) {
        const int err = errno;
        if (name_excluded(name)) return 0;
        if (!top_level && err == ENOENT) {
            // A dangling link met while following links was never a file.
            struct stat link_st {};
            if (g_run.follow_links && lstat(name.c_str(), &link_st) == 0) return 3;
            // The directory named it, so it was in the domain: removed since.
            message(msg::removed_before_read, shown_name(name).c_str());
            ++g_create.errors;
            return 3;
        }
        errno = err;
        error_message(msg::cant_find, shown_name(name).c_str());
        ++g_create.errors;
        return 3;
    }
    if (top_level && g_excl.same_device && !g_excl.first_device_known) {
        g_excl.first_device = st.st_dev;
        g_excl.first_device_known = true;
    }
    g_create.size = static_cast<unsigned long long>(st.st_size);
    g_create.is_symlink = false;

    switch (st.st_mode & S_IFMT) {
    case S_IFIFO:
    case S_IFCHR:
    case S_IFBLK:
        g_create.size = 0;
        break;
    case S_IFREG:
        break;
    case S_IFLNK:
        archive_symlink(name);
        return 0;
    case S_IFDIR: {
        struct stat link_st {};
        if (g_run.follow_links && lstat(name.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode)) {
            st = link_st;
            archive_symlink(name);
            return 0;
        }
        bool contents = true;
        if (g_excl.any && directory_excluded(st.st_dev, st.st_ino)) contents = false;
        if (pattern_excluded(name)) return 0;
        if (contents && g_excl.mount_test && remote_directory(name)) contents = false;
        if (contents && g_create.depth >= g_run.depth_limit) contents = false;
        g_create.size = 0;
        if (!contents) {
            if (g_run.dir_entries) archive_directory_entry(name);
            return 0;
        }
        ++g_create.depth;
        DIR* dir = opendir(name.c_str());
        if (!dir) {
            error_message(msg::cant_open_dir, shown_name(name).c_str());
            --g_create.depth;
            return 0;
        }
        struct stat dir_st = st;
        bool empty = true;
        if (g_excl.same_device && g_excl.first_device_known && st.st_dev != g_excl.first_device) {
            archive_directory_entry(name);
            closedir(dir);
            --g_create.depth;
            return 0;
        }
        std::string path = name;
        if (path.empty() || path.back() != '/') path += '/';
        std::size_t base = path.size();
        const bool outer_changed = g_create.below_changed_directory;
        const bool outer_entries_changed = g_create.entries_changed;
        if (whole_directory_changed(dir_st, top_level ? status_changed_after_entries(dir_st) : g_create.entries_changed))
            g_create.below_changed_directory = true;
        g_create.entries_changed = dir_st.st_mtime >= g_run.reference_time;
        directory_reader entries(dir, path, !time_selection() || g_create.below_changed_directory);
        std::string entry;
        while (entries.next(entry)) {
            empty = false;
            path.resize(base);
            path += entry;
            if (archive_name(path, false) == 1) break;
        }
        g_create.below_changed_directory = outer_changed;
        g_create.entries_changed = outer_entries_changed;
        st = dir_st;
        g_create.size = 0;
        g_create.is_symlink = false;
        if (exit_code() == 0 && (g_run.dir_entries || empty)) archive_directory_entry(name);
        closedir(dir);
        if (g_run.reset_times) reset_times(name, dir_st);
        --g_create.depth;
        return 0;
    }
    default:
        if ((g_excl.any && file_excluded(st.st_dev, st.st_ino)) || pattern_excluded(name)) return 0;
        message(msg::not_regular, shown_name(name).c_str());
        ++g_create.errors;
        return 0;
    }
    if (!selected(st)) return 0;
    g_create.errors += archive_member(name);
    return 0;
}

}  // namespace vorn
