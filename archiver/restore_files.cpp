#include "restore_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "extract_messages.h"
#include "messages.h"

namespace vorn {

struct open_directory {
    int fd;
    explicit open_directory(int descriptor) : fd(descriptor) {}
    open_directory(const open_directory&) = delete;
    open_directory& operator=(const open_directory&) = delete;
    ~open_directory() {
        if (fd >= 0) close(fd);
    }
};

namespace {

using directory_ref = std::shared_ptr<const open_directory>;

directory_ref g_root;    // the restore directory
directory_ref g_slash;   // "/", for absolute names of a restore that is not confined
bool g_confined = false;
// The symbolic links and device nodes this restore made: a later member
// is never written through or into one of them, whatever the mode.
std::set<std::pair<dev_t, ino_t>> g_made_specials;

// The directories of the last name resolved: dirs[i] is start/names[0]/
// .../names[i], each opened by the walk's own checks. A name of the walk
// keeps meaning its directory until this restore removes, replaces or
// moves a directory entry of that name (the walk does not know in which
// directory: any entry of that name clears it).
struct walk_cache {
    directory_ref start;
    std::vector<std::string> names;
    std::vector<directory_ref> dirs;
};
walk_cache g_walk;

// Called before the entry leaf of some directory is removed, replaced or
// moved.
void entry_changes(const std::string& leaf) {
    if (std::find(g_walk.names.begin(), g_walk.names.end(), leaf) == g_walk.names.end()) return;
    g_walk.names.clear();
    g_walk.dirs.clear();
}

void remember_made(const parent_dir& p) {
    struct stat st {};
    if (fstatat(p.fd, p.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) g_made_specials.insert({st.st_dev, st.st_ino});
}

bool made_by_this_restore(int dir_fd, const std::string& part) {
    struct stat st {};
    return fstatat(dir_fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           g_made_specials.count({st.st_dev, st.st_ino}) != 0;
}

// New parent directories: never writable by others, whatever the archive.
constexpr mode_t parent_mode = 0755;

std::vector<std::string> components(const std::string& name) {
    std::vector<std::string> parts;
    std::string::size_type pos = 0;
    while (pos <= name.size()) {
        std::string::size_type slash = name.find('/', pos);
        if (slash == std::string::npos) slash = name.size();
        std::string part = name.substr(pos, slash - pos);
        if (!part.empty() && part != ".") parts.push_back(part);
        pos = slash + 1;
    }
    return parts;
}

// tag followed by six random letters.
std::string random_leaf(const char* tag) {
    static std::mt19937 rng(static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(getpid()));
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = std::string(tag);
    for (int i = 0; i < 6; ++i) name += letters[rng() % (sizeof letters - 1)];
    return name;
}

// A name for a temporary file beside leaf that does not exist yet.
std::string temporary_leaf(const parent_dir& p, const char* tag) {
    for (;;) {
        std::string name = random_leaf(tag);
        struct stat st {};
        if (fstatat(p.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return name;
    }
}

}  // namespace

parent_dir::~parent_dir() = default;

void open_restore_root(bool confined) {
    g_walk = walk_cache{};
    g_slash.reset();
    g_confined = confined;
    g_made_specials.clear();
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    g_root = fd >= 0 ? std::make_shared<const open_directory>(fd) : nullptr;
}

bool restore_confined() { return g_confined; }

path_result resolve_parent(const std::string& name, bool make_missing, uid_t uid, gid_t gid, parent_dir& out) {
    std::vector<std::string> parts = components(name);
    for (const std::string& part : parts)
        if (part == "..") return path_result::escapes;
    directory_ref start = g_root;
    if (!g_confined && !name.empty() && name[0] == '/') {
        if (!g_slash) {
            int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) return path_result::failed;
            g_slash = std::make_shared<const open_directory>(fd);
        }
        start = g_slash;
    }
    if (!start) return path_result::failed;
    if (g_walk.start != start) g_walk = walk_cache{start, {}, {}};
    // The directories this name shares with the last one are open already.
    const std::size_t depth = parts.empty() ? 0 : parts.size() - 1;
    std::size_t common = 0;
    while (common < depth && common < g_walk.names.size() && g_walk.names[common] == parts[common]) ++common;
    g_walk.names.resize(common);
    g_walk.dirs.resize(common);
    int fd = common ? g_walk.dirs.back()->fd : start->fd;
    std::string made;
    for (std::size_t i = 0; i < common; ++i) made += (made.empty() ? "" : "/") + parts[i];
    for (std::size_t i = common; i < depth; ++i) {
        const std::string& part = parts[i];
        made += (made.empty() ? "" : "/") + part;
        // A symbolic link among the parents is never followed when confined,
        // wherever it came from; otherwise only one this restore made is
        // refused (a system's own links, such as /lib, are followed).
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
        int next = openat(fd, part.c_str(), flags);
        if (next < 0 && !g_confined && (errno == ELOOP || errno == ENOTDIR)) {
            if (made_by_this_restore(fd, part)) return path_result::escapes;
            next = openat(fd, part.c_str(), flags & ~O_NOFOLLOW);
        }
        if (next < 0 && errno == ENOENT && make_missing) {
            if (mkdirat(fd, part.c_str(), parent_mode) != 0 && errno != EEXIST) {
                int err = errno;
                error_message(msg::cannot_make_path, shown_name(made).c_str());
                errno = err;
                return path_result::failed;
            }
            next = openat(fd, part.c_str(), flags);
            if (next >= 0 && (uid != 0 || gid != 0)) {
                if (fchown(next, uid, gid) != 0) { /* an ordinary user keeps the directory */ }
            }
        }
        if (next < 0) {
            int err = errno;
            struct stat st {};
            if (g_confined && (err == ELOOP || err == ENOTDIR) &&
                fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                return path_result::escapes;
            if (make_missing) error_message(msg::cannot_make_path, shown_name(made).c_str());
            errno = err;
            return path_result::failed;
        }
        g_walk.names.push_back(part);
        g_walk.dirs.push_back(std::make_shared<const open_directory>(next));
        fd = next;
    }
    out.held = depth ? g_walk.dirs.back() : start;
    out.fd = out.held->fd;
    out.leaf = parts.empty() ? std::string() : parts.back();
    out.restore_root = out.leaf.empty() && out.held == g_root;
    return path_result::ok;
}

int make_symlink(const std::string& target, const parent_dir& p) {
    if (symlinkat(target.c_str(), p.fd, p.leaf.c_str()) != 0) return -1;
    remember_made(p);
    return 0;
}

int make_node(const parent_dir& p, mode_t mode, dev_t dev) {
    if (mknodat(p.fd, p.leaf.c_str(), mode, dev) != 0) return -1;
    remember_made(p);
    return 0;
}

bool device_to_write(const parent_dir& p) {
    struct stat st {};
    if (g_confined || p.is_root() || !leaf_status(p, st)) return false;
    return (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) && !made_by_this_restore(p.fd, p.leaf);
}

bool leaf_status(const parent_dir& p, struct stat& st) {
    if (p.is_root()) return fstat(p.fd, &st) == 0;
    return fstatat(p.fd, p.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool clear_leaf(const parent_dir& p, bool keep_directory) {
    struct stat st {};
    if (p.is_root()) return keep_directory;
    if (!leaf_status(p, st)) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        if (keep_directory) return true;
        entry_changes(p.leaf);
        return unlinkat(p.fd, p.leaf.c_str(), AT_REMOVEDIR) == 0;
    }
    entry_changes(p.leaf);
    return unlinkat(p.fd, p.leaf.c_str(), 0) == 0;
}

namespace {

// The one file being restored: held here rather than in the object so
// that the exit routine can remove its temporary. A file made without a
// name (O_TMPFILE) has no temporary: it is gone with its descriptor.
struct staging {
    directory_ref dir;
    int fd = -1;
    std::string temporary, leaf;
};
staging g_staging;

extern "C" void remove_staged_at_exit() { discard_partial_file(); }

// A file made without a name gets one with linkat: of its descriptor
// itself where the system allows that (it takes a privilege), otherwise
// through its entry in /proc, which costs a lookup of that path for every
// file: more than a temporary name and a rename. So files are made
// without a name only where /proc is there to fall back on, and only
// until the direct way has been refused once.
bool g_direct_refused = false;

bool unnamed_files_wanted() {
    static const bool proc = [] {
        struct stat st {};
        return stat("/proc/self/fd", &st) == 0 && S_ISDIR(st.st_mode);
    }();
    return proc && !g_direct_refused;
}

// Gives the unnamed file of fd the name leaf in dir; EEXIST when the name
// is taken.
bool name_unnamed(int fd, int dir, const std::string& leaf) {
    if (!g_direct_refused) {
        if (linkat(fd, "", dir, leaf.c_str(), AT_EMPTY_PATH) == 0) return true;
        if (errno != ENOENT && errno != EPERM) return false;
        g_direct_refused = true;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), dir, leaf.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A name for the unnamed file beside the leaf, to be renamed onto it.
bool name_temporary(staging& s) {
    for (;;) {
        std::string name = random_leaf(".vorn_restore.");
        if (name_unnamed(s.fd, s.dir->fd, name)) {
            s.temporary = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
}

}  // namespace

void discard_partial_file() {
    if (g_staging.fd >= 0) close(g_staging.fd);
    if (g_staging.dir && !g_staging.temporary.empty()) unlinkat(g_staging.dir->fd, g_staging.temporary.c_str(), 0);
    g_staging = staging{};
}

staged_file::~staged_file() { discard(); }

void staged_file::discard() { discard_partial_file(); }

int staged_file::open(const parent_dir& p) {
    static bool registered = false;
    discard();
    if (p.is_root()) {
        errno = EISDIR;
        return -1;
    }
    if (!registered) registered = std::atexit(remove_staged_at_exit) == 0;
    // First without a name: nothing stands in the directory until the file
    // is whole, and a run that ends on the way leaves nothing behind. A
    // file system (or kernel) without such files gets a temporary name.
    if (unnamed_files_wanted()) {
        int fd = openat(p.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            g_staging = staging{p.held, fd, std::string(), p.leaf};
            return fd;
        }
    }
    int fd;
    std::string name;
    // O_EXCL: a name that exists already is never opened, another is tried.
    for (;;) {
        name = random_leaf(".vorn_restore.");
        fd = openat(p.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) return -1;
    g_staging = staging{p.held, fd, name, p.leaf};
    return fd;
}

bool staged_file::put_in_place() {
    staging& s = g_staging;
    if (!s.dir) return false;
    const int dir = s.dir->fd;
    entry_changes(s.leaf);
    if (s.temporary.empty()) {
        // Where nothing has the name, the file simply gets it; otherwise it
        // gets a temporary one and replaces what is there as below.
        if (name_unnamed(s.fd, dir, s.leaf)) {
            bool closed = close(s.fd) == 0;
            int err = errno;
            // The data may not have reached the file: the name goes again.
            if (!closed) unlinkat(dir, s.leaf.c_str(), 0);
            s = staging{};
            errno = err;
            return closed;
        }
        if (errno != EEXIST || !name_temporary(s)) {
            int err = errno;
            discard();
            errno = err;
            return false;
        }
    }
    bool ok = close(s.fd) == 0;
    s.fd = -1;
    ok = ok && renameat(dir, s.temporary.c_str(), dir, s.leaf.c_str()) == 0;
    if (!ok && errno == EISDIR) {
        // An empty directory at the name gives way; any other stays.
        if (unlinkat(dir, s.leaf.c_str(), AT_REMOVEDIR) == 0) {
            ok = renameat(dir, s.temporary.c_str(), dir, s.leaf.c_str()) == 0;
        } else {
            errno = EISDIR;
        }
    }
    int err = errno;
    if (ok)
        s = staging{};
    else
        discard();
    errno = err;
    return ok;
}

void set_leaf_mtime(int fd, const std::string& leaf, long long mtime) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_NOW;
    times[1].tv_sec = static_cast<time_t>(mtime);
    times[1].tv_nsec = 0;
    // A file system that keeps no times leaves them as they are.
    if (leaf.empty())
        futimens(fd, times);
    else
        utimensat(fd, leaf.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void set_fd_attributes(int fd, const member_attributes& a) {
    if (a.set_owner && fchown(fd, a.uid, a.gid) != 0) { /* not permitted for ordinary users */ }
    if (fchmod(fd, a.mode & 07777) != 0) { /* read-only file systems keep their mode */ }
    if (a.set_mtime) {
        set_leaf_mtime(fd, "", a.mtime);
    }
}

void set_leaf_attributes(const parent_dir& p, const member_attributes& a) {
    if (p.is_root()) {
        set_fd_attributes(p.fd, a);
        return;
    }
    struct stat st {};
    if (!leaf_status(p, st) || S_ISLNK(st.st_mode)) return;
    const char* leaf = p.leaf.c_str();
    if (a.set_owner && fchownat(p.fd, leaf, a.uid, a.gid, AT_SYMLINK_NOFOLLOW) != 0) { /* as above */ }
    if (fchmodat(p.fd, leaf, a.mode & 07777, 0) != 0) { /* as above */ }
    if (a.set_mtime) {
        set_leaf_mtime(p.fd, p.leaf, a.mtime);
    }
}

void set_symlink_attributes(const parent_dir& p, const member_attributes& a) {
    if (p.is_root()) return;
    const char* leaf = p.leaf.c_str();
    if (a.set_owner && fchownat(p.fd, leaf, a.uid, a.gid, AT_SYMLINK_NOFOLLOW) != 0) { /* as above */ }
    if (a.set_mtime) set_leaf_mtime(p.fd, p.leaf, a.mtime);
}

bool is_text_file(const parent_dir& p) {
    int fd = openat(p.fd, p.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char buf[512];
    ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    if (n < 0) return false;
    for (ssize_t i = 0; i < n; ++i)
        if (buf[i] >= 128) return false;
    return true;
}

bool dos_converter::convert(const char* data, std::size_t n, std::string& out) {
    for (std::size_t i = 0; i < n && !ended_; ++i) {
        char c = data[i];
        if (c == 0x1a) {
            ended_ = true;
            break;
        }
        if (pending_cr_) {
            pending_cr_ = false;
            if (c != '\n') out += '\r';
        }
        if (c == '\r')
            pending_cr_ = true;
        else
            out += c;
    }
    return !ended_;
}

void dos_converter::finish(std::string&) { pending_cr_ = false; }

int dos_text(const parent_dir& p) {
    int in = openat(p.fd, p.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return 1;
    struct stat st {};
    fstat(in, &st);
    std::string tmp = temporary_leaf(p, ".vorn_dos.");
    int out = openat(p.fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        message(msg::dos_cannot_open, shown_name(p.leaf).c_str());
        close(in);
        return 1;
    }
    dos_converter conv;
    std::vector<char> buf(65536);
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buf.data(), buf.size());
        if (n < 0) ok = false;
        if (n <= 0) break;
        std::string converted;
        bool more = conv.convert(buf.data(), static_cast<std::size_t>(n), converted);
        if (write(out, converted.data(), converted.size()) != static_cast<ssize_t>(converted.size())) {
            ok = false;
            break;
        }
        if (!more) break;
    }
    close(in);
    // The converted copy takes the original's owner and mode before it
    // replaces it; the original stays when anything failed.
    if (ok && fchown(out, st.st_uid, st.st_gid) != 0 && geteuid() == 0) ok = false;
    if (ok && fchmod(out, st.st_mode & 07777) != 0) ok = false;
    if (close(out) != 0) ok = false;
    entry_changes(p.leaf);
    if (ok && renameat(p.fd, tmp.c_str(), p.fd, p.leaf.c_str()) == 0) return 0;
    unlinkat(p.fd, tmp.c_str(), 0);
    return 1;
}

int move_aside(const parent_dir& p) {
    // A running program keeps its copy of the old file: it is renamed
    // aside and that name removed, never written over.
    std::string aside = temporary_leaf(p, "lib.so.");
    entry_changes(p.leaf);
    if (renameat(p.fd, p.leaf.c_str(), p.fd, aside.c_str()) != 0) return -1;
    unlinkat(p.fd, aside.c_str(), 0);
    return 0;
}

int replace_library(const parent_dir& p, const std::string& name) {
    if (p.leaf.find(".so") == std::string::npos) return 0;
    if (faccessat(p.fd, p.leaf.c_str(), R_OK, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    if (move_aside(p) == 0) return 0;
    if (name.find("libc") != std::string::npos || name.find("socket") != std::string::npos ||
        name.find("nsl") != std::string::npos)
        error_message("%s", msg::library_rename_failed);
    message("%s", msg::file_not_restored);
    return -1;
}

}  // namespace vorn
