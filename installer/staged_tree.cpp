/*
 * Installs a staged tree under a root in two phases, so that conflicts and failed copies show up
 * before an existing file is replaced. A staging directory is made first and filled by the caller;
 * prepare then walks it, creates missing directories and queues one rename per file in moves_.
 * Files bound for another file system are first copied beside their targets. commit carries out
 * the queue and belongs after a successful prepare. The destructor removes the staging directory
 * and, if commit never ran, also the copies and the directories made.
 */
#include "staged_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/fdio.h"

namespace fs = std::filesystem;

namespace {

std::string reason(const std::string& path, int error)
{
    return path + ": " + strerror(error);
}

// Expects an absolute path: "/usr/lib" gives "/usr", and "/usr" gives "/" rather than an empty
// string.
std::string parent_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A name beside target, of no other file, for the copy about to replace it.
std::string beside(const std::string& target)
{
    static unsigned made = 0;
    // The copy shares the target's directory and thus its file system, which rename needs.
    // "/usr/bin/x" becomes "/usr/bin/.x.vorn-new.812.1" for process 812.
    return parent_of(target) + "/." + base_of(target) + ".vorn-new." + std::to_string(getpid()) + "." +
           std::to_string(++made);
}

}  // namespace

std::string staged_tree::make_staging_dir(const std::string& root, std::string& error)
{
    const std::string base = root == "/" ? "" : root;
    // The first existing directory is used; a staging directory on the targets' file system lets
    // files be renamed instead of copied. A failed mkdtemp ends the search without trying the next
    // one.
    for (const std::string& dir : {base + "/usr/lib", base + "/usr", base.empty() ? std::string("/") : base}) {
        struct stat st;
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        std::string name = (dir == "/" ? "" : dir) + "/.vorn-install.XXXXXX";
        if (mkdtemp(name.data()) == nullptr) {
            error = reason(dir, errno);
            return "";
        }
        return name;
    }
    error = reason(base + "/usr/lib", ENOENT);
    return "";
}

staged_tree::staged_tree(std::string staging, std::string root) : staging_(std::move(staging)), root_(std::move(root))
{
    // target_of adds its own slash, so a trailing one is cut, but "/" stays whole.
    if (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();
    struct stat st;
    if (stat(staging_.c_str(), &st) == 0)
        staging_device_ = st.st_dev;
}

staged_tree::~staged_tree()
{
    if (!committed_) {
        for (const std::string& copy : copies_)
            unlink(copy.c_str());
        // Parents were recorded before their children, so the reverse order empties each directory
        // before its turn. rmdir leaves alone those that hold anything else.
        for (auto dir = made_dirs_.rbegin(); dir != made_dirs_.rend(); ++dir)
            rmdir(dir->c_str());
    }
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(staging_, ignored);
}

std::string staged_tree::target_of(const std::string& rel) const
{
    return (root_ == "/" ? "" : root_) + "/" + rel;
}

// path must begin with a slash, as it is appended directly to staging_. A dangling symbolic link
// counts as held.
bool staged_tree::holds(const std::string& path) const
{
    struct stat st;
    return lstat((staging_ + path).c_str(), &st) == 0;
}

bool staged_tree::prepare(std::string& error)
{
    // A failed step turns the iterator into the end iterator, so the loop may simply stop; the
    // test after it reports the error.
    std::error_code walk_error;
    // Directories come before what they hold.
    for (fs::recursive_directory_iterator it(staging_, walk_error), end; it != end; it.increment(walk_error)) {
        if (walk_error)
            break;
        const std::string from = it->path().string();
        // Skips the staging directory and its slash: "/s/usr/bin/x" under "/s" gives "usr/bin/x".
        const std::string rel = from.substr(staging_.size() + 1);
        struct stat staged;
        if (lstat(from.c_str(), &staged) != 0) {
            error = reason(from, errno);
            return false;
        }
        const std::string target = target_of(rel);
        struct stat there;
        // Links are followed here, so a symbolic link to a directory serves as that directory and
        // is kept.
        const bool exists = stat(target.c_str(), &there) == 0;
        if (S_ISDIR(staged.st_mode)) {
            if (exists && S_ISDIR(there.st_mode))
                continue;
            // lstat also finds a dangling link, which stat reports as missing but which would make
            // mkdir fail.
            if (exists || lstat(target.c_str(), &there) == 0) {
                error = target + ": is in the way of a directory of the distribution";
                return false;
            }
            if (mkdir(target.c_str(), staged.st_mode & 07777) != 0) {
                error = reason(target, errno);
                return false;
            }
            // Recorded before owner and mode are set, so that a failure there still has the
            // directory removed.
            made_dirs_.push_back(target);
            // chmod comes last because mkdir's mode is cut by the umask and chown may clear set-id
            // bits.
            if (chown(target.c_str(), staged.st_uid, staged.st_gid) != 0 || chmod(target.c_str(), staged.st_mode & 07777) != 0) {
                error = reason(target, errno);
                return false;
            }
            continue;
        }
        if (exists && S_ISDIR(there.st_mode)) {
            error = target + ": a directory where the distribution has a file";
            return false;
        }
        if (!place_file(rel, staged, error))
            return false;
    }
    if (walk_error) {
        error = reason(staging_, walk_error.value());
        return false;
    }
    return true;
}

bool staged_tree::place_file(const std::string& rel, const struct stat& staged, std::string& error)
{
    const std::string from = staging_ + "/" + rel, target = target_of(rel);
    struct stat dir;
    if (stat(parent_of(target).c_str(), &dir) != 0) {
        error = reason(parent_of(target), errno);
        return false;
    }
    // rename works only within one file system. On the same device the staged file itself is
    // queued and stays in staging until commit.
    if (dir.st_dev == staging_device_) {
        moves_.emplace_back(from, target);
        return true;
    }
    std::string copy;
    if (!copy_beside(from, target, staged, copy, error))
        return false;
    moves_.emplace_back(copy, target);
    return true;
}

bool staged_tree::copy_beside(const std::string& from, const std::string& target, const struct stat& staged,
                              std::string& copy, std::string& error)
{
    copy = beside(target);
    const auto key = std::make_pair(staged.st_dev, staged.st_ino);
    // Names sharing one staged inode stay hard links: the second is linked to the first one's
    // copy. If that link fails, the contents are copied separately.
    if (staged.st_nlink > 1) {
        const auto first = link_copies_.find(key);
        if (first != link_copies_.end() && link(first->second.c_str(), copy.c_str()) == 0) {
            copies_.push_back(copy);
            return true;
        }
    }
    if (S_ISLNK(staged.st_mode)) {
        std::error_code failed;
        const fs::path to = fs::read_symlink(from, failed);
        if (failed || symlink(to.c_str(), copy.c_str()) != 0) {
            error = reason(target, failed ? failed.value() : errno);
            return false;
        }
        copies_.push_back(copy);
        if (lchown(copy.c_str(), staged.st_uid, staged.st_gid) != 0) {
            error = reason(copy, errno);
            return false;
        }
        return true;
    }
    if (!S_ISREG(staged.st_mode)) {
        error = target + ": neither a file, a directory nor a symbolic link";
        return false;
    }
    const int in = open(from.c_str(), O_RDONLY);
    if (in < 0) {
        error = reason(from, errno);
        return false;
    }
    // O_EXCL refuses an existing name, and mode 0600 keeps the contents private until the final
    // mode is set.
    const int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (out < 0) {
        error = reason(copy, errno);
        close(in);
        return false;
    }
    // Listed only once created, so the destructor cannot unlink a file that was there before.
    copies_.push_back(copy);
    bool done = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read_full(in, buffer, sizeof buffer);
        if (got < 0 || (got > 0 && !write_all(out, buffer, static_cast<size_t>(got)))) {
            done = false;
            break;
        }
        // A short read means end of file: 150000 bytes arrive as 65536, 65536 and 18928. An exact
        // multiple ends with a read of 0.
        if (static_cast<size_t>(got) < sizeof buffer)
            break;
    }
    const struct timespec times[2] = {staged.st_atim, staged.st_mtim};
    // The owner is set before the mode, since changing it may clear set-id bits, and the times
    // after the last write. fsync puts the data on disk before commit can rename the copy over the
    // old file.
    done = done && fchown(out, staged.st_uid, staged.st_gid) == 0 && fchmod(out, staged.st_mode & 07777) == 0 &&
           futimens(out, times) == 0 && fsync(out) == 0;
    const int failure = errno;
    done = close(out) == 0 && done;
    close(in);
    if (!done) {
        error = reason(copy, failure);
        return false;
    }
    if (staged.st_nlink > 1)
        link_copies_.emplace(key, copy);
    return true;
}

// Returns the number of failed renames. One failure does not stop the rest, and error describes
// only the first.
int staged_tree::commit(std::string& error)
{
    // Set before the first rename, so the destructor no longer undoes directories that are now in
    // use.
    committed_ = true;
    int failed = 0;
    for (const auto& [from, to] : moves_)
        if (rename(from.c_str(), to.c_str()) != 0) {
            if (failed++ == 0)
                error = reason(to, errno);
        }
    return failed;
}
