#include "extract.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "exclusions.h"
#include "extract_data.h"
#include "extract_messages.h"
#include "file_writes.h"
#include "header.h"
#include "header_format.h"
#include "header_reader.h"
#include "listing_line.h"
#include "lzw.h"
#include "messages.h"
#include "replies.h"
#include "restore_files.h"
#include "restore_names.h"
#include "run_state.h"
#include "signals.h"
#include "virtual_file_channel.h"
#include "volume.h"

namespace vorn {

namespace {

struct restore_run {
    std::vector<std::string> names;
    bool wildcards = false;
    bool search_all = true;
    int restored = 0, incomplete = 0;
    // Members the run took but could not restore (refused names included):
    // each one is a file the summary reports as not restored.
    int failed = 0;
    bool name_in_previous = false;          // the last header held the next member's name
    unsigned long long limit_blocks = 0;    // file-size limit, in blocks
    std::string vrestore;
    std::unique_ptr<lzw::decompressor> decoder;
    // Directory times are put back at the end: restoring their contents
    // changes them again.
    std::vector<std::pair<std::string, long long>> directory_times;
};

restore_run g_rs;

extern "C" void file_size_exceeded(int) {
    static const char text[] = "\nvorn: The file size has exceeded the ulimit!!"
                               "\nvorn: Set your ulimit to a higher value, and try again";
    ssize_t ignored = write(2, text, sizeof text - 1);
    (void)ignored;
}

void read_file_size_limit() {
    struct rlimit lim {};
    if (getrlimit(RLIMIT_FSIZE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
        g_rs.limit_blocks = ~0ULL;
    else
        g_rs.limit_blocks = lim.rlim_cur / 512;
}

bool raise_file_size_limit(unsigned long long blocks) {
    struct rlimit lim {};
    if (getrlimit(RLIMIT_FSIZE, &lim) != 0) return false;
    rlim_t wanted = static_cast<rlim_t>((blocks + 1) * 512);
    lim.rlim_cur = wanted;
    if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < wanted) lim.rlim_max = wanted;
    return setrlimit(RLIMIT_FSIZE, &lim) == 0;
}

unsigned long member_blocks() { return static_cast<unsigned long>((g_read.member.fields.size + 511) / 512); }

member_attributes attributes_of(const decoded_header& m) {
    member_attributes a;
    a.mode = m.fields.mode;
    a.uid = static_cast<uid_t>(m.fields.uid);
    a.gid = static_cast<gid_t>(m.fields.gid);
    a.mtime = m.fields.mtime;
    a.set_owner = g_run.restore_owner;
    a.set_mtime = g_run.set_mtime;
    return a;
}

// The kinds of member the restore tells apart; a type byte without a
// kind of its own leaves it to the mode.
enum class kind { data, hard_link, symlink, directory, node };

kind kind_of(const decoded_header& m) {
    switch (m.type) {
    case hdr::type_hard_link: return kind::hard_link;
    case hdr::type_symlink: return kind::symlink;
    case hdr::type_directory: return kind::directory;
    case hdr::type_char_dev:
    case hdr::type_block_dev:
    case hdr::type_fifo: return kind::node;
    case hdr::type_raw:
    case hdr::type_virtual:
    case hdr::type_incomplete:
    case hdr::type_disk_image: return kind::data;
    default: break;
    }
    switch (m.fields.mode & 0xf000) {
    case 0x4000: return kind::directory;
    case 0x1000:
    case 0x2000:
    case 0x5000:
    case 0x6000: return kind::node;
    default: return kind::data;
    }
}

mode_t node_mode(const decoded_header& m) {
    mode_t perm = m.fields.mode & 07777;
    switch (m.type) {
    case hdr::type_char_dev: return S_IFCHR | perm;
    case hdr::type_block_dev: return S_IFBLK | perm;
    case hdr::type_fifo: return S_IFIFO | perm;
    default: return static_cast<mode_t>(m.fields.mode & 0xffff);
    }
}

bool exists(const std::string& name) {
    struct stat st {};
    return fstatat(AT_FDCWD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Step 7: the names as the restore key words want them.
void transform_names(const decoded_header& m, std::string& name, std::string& link) {
    if (!g_run.where_dir.empty()) {
        if ((m.fields.flags & 3) == 1 || (m.fields.flags & 3) == 2) strip_drive(name);
        strip_root(name);
        if (name.empty()) name = ".";
        if (m.type != hdr::type_symlink && !link.empty()) strip_root(link);
    }
    if ((m.fields.flags & 3) == 1) dos_name(name, m.compressed);
    if (g_run.flat) {
        base_name(name);
        base_name(link);
    }
    if (g_run.trim_length != 0) {
        trim_components(name, g_run.trim_length);
        trim_components(link, g_run.trim_length);
    }
}

// Step 8: true when the member is filtered out; may rename it (Nw).
bool filtered(const decoded_header& m, std::string& name) {
    if (g_run.update_restore) {
        struct stat st {};
        if (stat(name.c_str(), &st) == 0 && st.st_mtime >= m.fields.mtime) return true;
    }
    if (g_run.reference_direction > 0 && m.fields.mtime <= g_run.reference_time) return true;
    if (g_run.reference_direction < 0 && m.fields.mtime >= g_run.reference_time) return true;
    if (g_run.nondestructive) {
        if (m.compressed) strip_z_suffix(name);
        bool overwrite = false;
        if (exists(name)) {
            if (!g_run.interactive) return true;
            std::string before = name;
            if (ask_overwrite(name) != 0) return true;
            overwrite = name == before;
        }
        if (!overwrite && exists(name)) return true;
    } else if (g_run.interactive) {
        if (g_run.long_listing) message("%s", long_listing_prefix(m.fields).c_str());
        message(msg::restore_it, shown_name(name).c_str(), member_blocks());
        message("%s", msg::restore_question);
        flush_messages();
        int a = ask_char('n');
        if (a == 'n' || a == 'N') return true;
    }
    return false;
}

// Step 10: false when the member cannot be written within the limit.
bool within_file_size_limit() {
    unsigned long long blocks = member_blocks();
    if (blocks <= g_rs.limit_blocks) return true;
    message(msg::larger_than_ulimit, static_cast<unsigned long>(g_rs.limit_blocks));
    if (!raise_file_size_limit(blocks)) {
        message("%s", msg::ulimit_not_raised);
        return false;
    }
    message("%s", msg::ulimit_raised);
    read_file_size_limit();
    return true;
}

void refuse(const std::string& name) { message(msg::outside_restore, shown_name(name).c_str()); }

// What became of a member the run took: restored (counted), replaced by
// another kind of link (counted as incomplete only), or not restored.
enum class outcome { restored, substituted, failed };

outcome restore_hard_link(const parent_dir& p, const std::string& name, const std::string& link) {
    verbose_message(msg::will_link, shown_name(link).c_str());
    parent_dir target;
    path_result r = resolve_parent(link, false, 0, 0, target);
    if (r == path_result::escapes) {
        refuse(name);
        return outcome::failed;
    }
    struct stat st {};
    if (r != path_result::ok || target.is_root() || !leaf_status(target, st)) {
        verbose_message(msg::restore_first, shown_name(link).c_str());
        return outcome::failed;
    }
    struct stat here {};
    if (leaf_status(p, here) && here.st_dev == st.st_dev && here.st_ino == st.st_ino) {
        // Already the same file: removing the name first would lose it.
        verbose_message("%s", msg::link_done);
        return outcome::restored;
    }
    clear_leaf(p, false);
    if (linkat(target.fd, target.leaf.c_str(), p.fd, p.leaf.c_str(), 0) == 0) {
        verbose_message("%s", msg::link_done);
        return outcome::restored;
    }
    message("%s", msg::link_failed_line);
    if (g_run.symlinks_supported && make_symlink(link, p) == 0) {
        message("%s", msg::symlink_instead);
        ++g_rs.incomplete;
        return outcome::substituted;
    }
    error_message(msg::cannot_link, shown_name(name).c_str());
    return outcome::failed;
}

outcome restore_symlink(const parent_dir& p, const decoded_header& m, const std::string& link) {
    std::string target = link;
    if (!g_run.symlink_prefix.empty() && !target.empty() && target[0] == '/')
        target = (g_run.symlink_prefix + target).substr(0, 1023);
    verbose_message(msg::symlink_restore, shown_name(target).c_str());
    clear_leaf(p, false);
    if (!g_run.symlinks_supported) {
        message("%s%s", msg::symlink_prefix_failed, msg::symlink_unsupported);
        parent_dir linked;
        if (resolve_parent(link, false, 0, 0, linked) == path_result::ok && !linked.is_root() &&
            linkat(linked.fd, linked.leaf.c_str(), p.fd, p.leaf.c_str(), 0) == 0) {
            message("%s", msg::regular_link_instead);
            ++g_rs.incomplete;
            return outcome::substituted;
        }
        return outcome::failed;
    }
    if (make_symlink(target, p) == 0) {
        set_symlink_attributes(p, attributes_of(m));
        return outcome::restored;
    }
    message("%s", msg::symlink_prefix_failed);
    error_message("%s", msg::symlink_failed_restore);
    return outcome::failed;
}

// Directories and special files: true when counted as restored; the
// attributes are set whenever something stands there afterwards.
bool restore_directory(const parent_dir& p, const decoded_header& m, const std::string& name) {
    bool made = true;
    if (!p.is_root()) {
        struct stat st {};
        bool is_dir = leaf_status(p, st) && S_ISDIR(st.st_mode);
        if (!is_dir) {
            clear_leaf(p, false);
            if (mkdirat(p.fd, p.leaf.c_str(), 0700) != 0) {
                verbose_message(msg::directory_not_made, std::strerror(errno));
                made = false;
            }
        }
    }
    // The restore directory itself keeps its owner and mode.
    if (!p.restore_root) set_leaf_attributes(p, attributes_of(m));
    if (made && g_run.set_mtime) g_rs.directory_times.emplace_back(name, m.fields.mtime);
    return made;
}

bool restore_node(const parent_dir& p, const decoded_header& m) {
    clear_leaf(p, false);
    dev_t dev = makedev(static_cast<unsigned>(m.fields.dev_major), static_cast<unsigned>(m.fields.dev_minor));
    // Created without permissions for others; the final mode follows the owner.
    mode_t mode = node_mode(m);
    if (make_node(p, (mode & ~07777) | 0600, dev) != 0) {
        int err = errno;
        verbose_message(msg::will_not_extract, std::strerror(err));
        if (err == EEXIST) set_leaf_attributes(p, attributes_of(m));
        return false;
    }
    set_leaf_attributes(p, attributes_of(m));
    return true;
}

// Copies the member's data into fd, across its extents. A write that
// fails ends the run (exit 7).
// A restored file's data goes out in writes of up to this many bytes
// (file_writes.h).
constexpr std::size_t held_bytes_limit = file_write_bytes;

// The data of the file being restored, held for one large write. Every
// message, and so every volume change and every question, first writes
// what is held: a write that fails ends the run where writing span by span
// would have, before anything else is said, with the phase of the span the
// failing byte belongs to.
struct held_data {
    int fd = -1;
    std::string name;
    std::vector<unsigned char> bytes;
    // Where the member's last span starts in bytes (a failure from there
    // on is one at the end of the data), or npos.
    std::size_t last_span = std::string::npos;
};

held_data g_held;

void write_held() {
    // A message from inside the write (the file-size signal's) must not
    // start the same write again.
    static bool writing = false;
    if (writing || g_held.bytes.empty()) return;
    int saved = errno;
    writing = true;
    std::size_t done = 0;
    while (done < g_held.bytes.size()) {
        ssize_t w = ::write(g_held.fd, g_held.bytes.data() + done, g_held.bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    writing = false;
    if (done < g_held.bytes.size()) {
        int err = errno;
        int phase = g_held.last_span != std::string::npos && done >= g_held.last_span ? 2 : 1;
        g_held.bytes.clear();
        errno = err;
        error_message(msg::serious_error, shown_name(g_held.name).c_str(), phase);
        archiver_exit(7);
    }
    g_held.bytes.clear();
    g_held.last_span = std::string::npos;
    errno = saved;
}

void restore_data(int fd, const std::string& name, member_reader& reader, bool large_writes) {
    const unsigned char* span;
    std::size_t n;
    if (!large_writes) {
        // A device node takes the writes the records give, span by span.
        while ((n = reader.next(&span)) > 0) {
            if (!write_all(fd, span, n)) {
                int phase = reader.left() > 0 || g_read.member.continues ? 1 : 2;
                error_message(msg::serious_error, shown_name(name).c_str(), phase);
                archiver_exit(7);
            }
        }
        return;
    }
    g_held.fd = fd;
    g_held.name = name;
    add_before_message(write_held);
    while ((n = reader.next(&span)) > 0) {
        if (g_held.bytes.size() + n > held_bytes_limit) write_held();
        if (reader.left() == 0 && !g_read.member.continues) g_held.last_span = g_held.bytes.size();
        g_held.bytes.insert(g_held.bytes.end(), span, span + n);
    }
    write_held();
    g_held.fd = -1;
}

member_reader::hooks plain_hooks(const std::string& name) {
    member_reader::hooks h;
    h.before_switch = [] { message(msg::remainder_on, static_cast<int>(g_vol.volume_number) + 1); };
    h.after_switch = [name] {
        verbose_message(msg::more_blocks, shown_name(name).c_str(), member_blocks(), static_cast<int>(g_vol.volume_number) - 1);
    };
    return h;
}

member_reader::hooks compressed_hooks(const std::string& name) {
    member_reader::hooks h;
    h.before_switch = [] { message("%s", msg::split_across); };
    h.after_switch = [name] { verbose_message(msg::more_blocks_plain, shown_name(name).c_str(), member_blocks()); };
    return h;
}

// Decompresses into fd; data that is no stream at all is stored as it is.
void expand_member(int fd, const std::string& name, bool virtual_file) {
    verbose_message("%s", virtual_file ? msg::expanding_virtual : msg::expanding);
    flush_messages();
    member_reader reader(compressed_hooks(name));
    member_input in(reader);
    lzw::fd_output out(fd);
    const decoded_header& m = g_read.member;
    // A virtual member's full size is its file's, not its stream's.
    bool unknown_length = m.type == hdr::type_incomplete || m.type == hdr::type_virtual;
    std::int64_t expected = unknown_length ? -1 : static_cast<std::int64_t>(m.fields.full_size);
    lzw::status s = g_rs.decoder->decompress(in, out, expected);
    if (s == lzw::status::ok) {
        in.drain();
        verbose_message("%s", msg::success);
        return;
    }
    switch (s) {
    case lzw::status::not_compressed: message("\n%s\n", lzw::not_compressed_text); break;
    case lzw::status::too_many_bits: message(lzw::too_many_bits_format, g_rs.decoder->declared_bits(), lzw::readable_bits); break;
    case lzw::status::output_failed: error_message("%s", msg::write_error); break;
    case lzw::status::corrupt: message("\n%s\n", lzw::corrupt_text); break;
    default: break;
    }
    verbose_message("%s", msg::failed_line);
    ++g_rs.incomplete;
    if (s == lzw::status::nothing_to_read || s == lzw::status::not_compressed || s == lzw::status::too_many_bits) {
        // Not a usable stream: the member's data is kept as it is.
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
            error_message(msg::serious_error, shown_name(name).c_str(), 1);
            archiver_exit(7);
        }
        if (in.rewind_first()) {
            std::uint8_t buf[65536];
            std::size_t n;
            while ((n = in.read(buf, sizeof buf)) > 0)
                if (!write_all(fd, buf, n)) {
                    error_message(msg::serious_error, shown_name(name).c_str(), 2);
                    archiver_exit(7);
                }
        }
    }
    in.drain();
}

// Steps 14 to 16 for a member with data. True when counted as restored;
// false when skipped (its data is then skipped by the caller) — data
// already read is never skipped twice: *consumed tells.
bool restore_data_member(const parent_dir& p, const decoded_header& m, const std::string& name, bool* consumed) {
    *consumed = false;
    int pipe_fd = -1;
    pid_t child = -1;
    bool virtual_file = m.type == hdr::type_virtual;
    if (virtual_file) {
        verbose_message("%s", msg::virtual_restore);
        // vrestore opens the name itself: nothing may stand there that it
        // would write through.
        clear_leaf(p, false);
        child = start_vrestore(g_rs.vrestore, p.fd, p.leaf, &pipe_fd);
        if (child < 0) {
            message(msg::vrestore_missing, g_rs.vrestore.c_str());
            ++g_rs.incomplete;
            virtual_file = false;
        }
    }
    int fd = pipe_fd;
    staged_file staged;
    // A raw device image goes back into the device it was read from.
    bool into_device = m.type == hdr::type_raw && device_to_write(p);
    if (into_device) {
        fd = openat(p.fd, p.leaf.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    } else if (!virtual_file) {
        if (replace_library(p, name) != 0) return false;
        fd = staged.open(p);
    }
    if (fd < 0) {
        error_message(msg::cannot_create, shown_name(name).c_str());
        return false;
    }
    *consumed = true;
    // vrestore may stop reading early: its pipe then fails, it does not
    // end the run.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    if (virtual_file) sigaction(SIGPIPE, &ignore, &before);
    if (m.compressed) {
        expand_member(fd, name, virtual_file);
    } else {
        flush_messages();
        member_reader reader(plain_hooks(name));
        if (virtual_file) {
            // A pipe that stops taking data is reported, not fatal.
            const unsigned char* span;
            std::size_t n;
            bool ok = true;
            while ((n = reader.next(&span)) > 0)
                if (ok && !write_all(fd, span, n)) ok = false;
            verbose_message("%s", ok ? msg::success : msg::failed_bell);
            if (!ok) ++g_rs.incomplete;
        } else {
            restore_data(fd, name, reader, !into_device);
        }
    }
    if (virtual_file) {
        close(fd);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        sigaction(SIGPIPE, &before, nullptr);
        set_leaf_attributes(p, attributes_of(m));
        return true;
    }
    if (into_device) {
        close(fd);
    } else {
        set_fd_attributes(fd, attributes_of(m));
        if (!staged.put_in_place()) {
            error_message(msg::cannot_create, shown_name(name).c_str());
            return false;
        }
    }
    if ((m.fields.flags & 3) != 0 && g_run.dos_conversion && is_text_file(p)) {
        verbose_message("%s", msg::dos_conversion);
        if (dos_text(p) != 0) {
            ++g_rs.incomplete;
            verbose_message("%s", msg::dos_failed);
        }
    }
    return true;
}

// The end of the restore: the counts and the run's result.
void finish_restore() {
    if (g_run.set_mtime) {
        for (auto it = g_rs.directory_times.rbegin(); it != g_rs.directory_times.rend(); ++it) {
            parent_dir p;
            if (resolve_parent(it->first, false, 0, 0, p) != path_result::ok) continue;
            set_leaf_mtime(p.fd, p.leaf, it->second);
        }
    }
    int requested = static_cast<int>(g_rs.names.size());
    if (g_rs.restored >= requested && g_rs.failed == 0) {
        verbose_message(msg::restored_count, g_rs.restored - g_rs.incomplete);
    } else {
        int missing = g_rs.failed > requested - g_rs.restored ? g_rs.failed : requested - g_rs.restored;
        verbose_message(msg::not_restored, missing, plural("file", missing).c_str());
        if (requested > 0) verbose_message(msg::requested_restored, requested, g_rs.restored);
        set_exit_code(15);
    }
    if (g_rs.incomplete != 0) {
        verbose_message(msg::incompletely_restored, g_rs.incomplete, plural("file", g_rs.incomplete).c_str());
        set_exit_code(15);
    }
}

// Whether the member is one the run asked for (step 5).
bool selected(const std::string& name) {
    if (g_rs.names.empty()) return true;
    for (const std::string& n : g_rs.names) {
        bool exact = false;
        if (covers(n, name, &exact)) {
            if (!exact) g_rs.search_all = true;
            return true;
        }
    }
    return false;
}

// A member of a type this restore cannot write, or one whose real name was
// held by a header before it, is reported and stepped over: never written,
// and never under a cut name. True when the member was handled so.
bool unknown_member() {
    const decoded_header& m = g_read.member;
    if (names_next_member(m.type)) {
        bool only_times = false;
        if (m.type == hdr::type_pax_header && m.fields.size <= 65536 && !m.continues) {
            // Other tar programs write an extended header of nothing but
            // times before every member: that member is whole.
            std::string records;
            member_reader reader;
            const unsigned char* span;
            for (std::size_t n; (n = reader.next(&span)) > 0;) records.append(reinterpret_cast<const char*>(span), n);
            only_times = extended_header_only_times(records);
        }
        g_rs.name_in_previous = g_rs.name_in_previous || !only_times;
        skip_member_data();
        return true;
    }
    bool name_was_before = g_rs.name_in_previous;
    g_rs.name_in_previous = false;
    if (known_type(m.type) && !name_was_before) return false;
    if (selected(m.name)) {
        if (name_was_before)
            message(msg::name_in_unknown, shown_name(m.name).c_str());
        else
            message(msg::unknown_type, shown_name(m.name).c_str(), std::isprint(static_cast<unsigned char>(m.type)) ? m.type : '?');
        ++g_rs.failed;
    }
    skip_member_data();
    return true;
}

// One member (steps 6 to 16). False when the restore is to end.
bool restore_member() {
    const decoded_header m = g_read.member;
    g_vol.member_read_error = false;
    if (name_excluded(m.name)) {
        skip_member_data();
        return true;
    }
    std::string name = m.name, link = m.link;
    transform_names(m, name, link);
    if (filtered(m, name)) {
        skip_member_data();
        return true;
    }
    if (g_run.long_listing) message("%s", long_listing_prefix(m.fields).c_str());
    verbose_message(msg::member_blocks, shown_name(name).c_str(), member_blocks());
    if (m.compressed) verbose_message("%s", msg::compressed);
    if (member_blocks() > 2000) {
        flush_messages();
        flush_carbon_copy();
    }
    if (!within_file_size_limit()) {
        ++g_rs.failed;
        skip_member_data();
        return true;
    }
    const kind k = kind_of(m);
    if (k == kind::data && m.compressed) strip_z_suffix(name);
    if (k == kind::data && m.fields.extent_no >= 2 && m.fields.extent_count >= 2) {
        message(msg::extent_out_of_order, static_cast<int>(m.fields.extent_no));
        flush_messages();
        int a = ask_char('p');
        if (a == 'a') return false;
        if (a == 's') {
            skip_member_data();
            return true;
        }
    }
    parent_dir p;
    uid_t owner = g_run.restore_owner ? static_cast<uid_t>(m.fields.uid) : 0;
    gid_t group = g_run.restore_owner ? static_cast<gid_t>(m.fields.gid) : 0;
    path_result r = resolve_parent(name, true, owner, group, p);
    if (r != path_result::ok || (p.is_root() && k != kind::directory)) {
        if (r != path_result::failed) refuse(name);
        ++g_rs.failed;
        skip_member_data();
        return true;
    }
    if (m.type == hdr::type_incomplete) {
        verbose_message("%s", msg::incomplete_mark);
        message("%s", msg::incomplete_warning);
    }
    if (m.type == hdr::type_raw) verbose_message("%s", msg::raw_mark);

    const int incomplete_before = g_rs.incomplete;
    outcome done = outcome::failed;
    switch (k) {
    case kind::hard_link: done = restore_hard_link(p, name, link); break;
    case kind::symlink: done = restore_symlink(p, m, link); break;
    case kind::directory: done = restore_directory(p, m, name) ? outcome::restored : outcome::failed; break;
    case kind::node: done = restore_node(p, m) ? outcome::restored : outcome::failed; break;
    case kind::data: {
        bool consumed = false;
        done = restore_data_member(p, m, name, &consumed) ? outcome::restored : outcome::failed;
        if (!consumed) skip_member_data();
        break;
    }
    }
    if (done == outcome::failed) ++g_rs.failed;
    if (done != outcome::restored) return true;
    if (k == kind::hard_link || k == kind::symlink) {
        ++g_rs.restored;
    } else {
        if (g_run.interactive) verbose_message("%s", msg::restored_mark);
        verbose_message("\n");
        ++g_rs.restored;
        // Incomplete at the backup or in this read, counted once.
        bool incomplete = g_vol.member_read_error || (m.type == hdr::type_incomplete && g_rs.incomplete == incomplete_before);
        g_vol.member_read_error = false;
        if (incomplete) ++g_rs.incomplete;
    }
    if (!g_rs.wildcards && !g_rs.search_all && !g_rs.names.empty() &&
        g_rs.restored == static_cast<int>(g_rs.names.size())) {
        verbose_message("%s", msg::all_found);
        return false;
    }
    return !g_run.quick;
}

}  // namespace

void extract_archive() {
    g_rs = restore_run{};
    read_file_size_limit();
    g_rs.vrestore = g_run.vornbin.substr(0, 400) + "/vrestore";
    std::signal(SIGXFSZ, file_size_exceeded);
    g_rs.names = build_name_list(g_run.names_stream, g_run.names);
    g_rs.wildcards = has_wildcards(g_rs.names);
    g_rs.search_all = !g_run.stop_when_found;
    if (g_run.strip_slash)
        for (std::string& n : g_rs.names) strip_root(n);
    if (g_run.follow_links) add_link_targets(g_rs.names, g_run.strip_slash);
    umask(0);
    g_rs.decoder = lzw::decompressor::create();
    if (!g_rs.decoder) {
        std::fprintf(stderr, msg::no_memory, static_cast<int>(g_run.blocking_factor));
        archiver_exit(8);
    }
    open_restore_root(g_run.strip_slash || !g_run.where_dir.empty());
    for (;;) {
        poll_signals();
        if (exit_code() != 0 || read_next_header() != 0) break;
        if (unknown_member()) continue;
        if (!selected(g_read.member.name)) {
            skip_member_data();
            continue;
        }
        if (!restore_member()) break;
    }
    finish_restore();
}

void restore_archive() {
    extract_archive();
    archiver_exit(exit_code());
}

}  // namespace vorn
