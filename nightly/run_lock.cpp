/*
 * Guards a path with two things at once: a file holding the owner's process id and an exclusive
 * flock on that file. take() creates the file, or judges an existing one by its flock, its
 * identity and then its process id, and both ways end in write_pid(). From then on the open fd_
 * stands for the lock, until release() removes the file and closes it.
 */
#include "run_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/fdio.h"
#include "base/strutil.h"
#include "texts.h"

namespace {

// The process id a lock file names, 0 when it names none.
long pid_in(int fd)
{
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    char* end = nullptr;
    errno = 0;
    const long pid = strtol(text, &end, 10);
    // The newline written by LOCK_PID must follow the digits: "4711\n" gives 4711, but a cut-off
    // "47" gives 0 and is not probed as a process.
    if (errno != 0 || end == text || *end != '\n' || pid <= 0)
        return 0;
    return pid;
}

bool process_ended(long pid)
{
    // Signal 0 only probes. EPERM means the process lives under another user, so just ESRCH counts
    // as ended.
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool same_file(int fd, const std::string& path)
{
    struct stat open_file {}, named {};
    return fstat(fd, &open_file) == 0 && stat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
           open_file.st_ino == named.st_ino;
}

}  // namespace

run_lock::~run_lock()
{
    if (fd_ >= 0)
        close(fd_);
}

bool run_lock::write_pid()
{
    const std::string text = format_text(nightly_text::LOCK_PID, static_cast<long>(getpid()));
    // Cut to nothing first, or the tail of a longer old id would stay behind a shorter one.
    return ftruncate(fd_, 0) == 0 && pwrite_all(fd_, text.data(), text.size(), 0);
}

int run_lock::take(const std::string& path, long* stale_pid_out)
{
    if (stale_pid_out != nullptr)
        *stale_pid_out = 0;
    path_ = path;
    // A few rounds: the owner may remove its file between our two opens.
    for (int round = 0; round < 3; ++round) {
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd_ >= 0) {
            if (flock(fd_, LOCK_EX | LOCK_NB) != 0 || !write_pid()) {
                // Ours alone, just made: it must not stay behind.
                unlink(path.c_str());
                close(fd_);
                fd_ = -1;
                return FAILED;
            }
            return TAKEN;
        }
        if (errno != EEXIST)
            return FAILED;
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            return HELD;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return HELD;
        }
        // The flock sits on the opened file, not on its name: if the owner has unlinked it
        // meanwhile, this lock guards nothing and the next round starts afresh.
        if (!same_file(fd, path)) {
            close(fd);
            continue;
        }
        const long pid = pid_in(fd);
        if (pid == 0 || !process_ended(pid)) {
            close(fd);
            return HELD;
        }
        fd_ = fd;
        if (!write_pid()) {
            close(fd_);
            fd_ = -1;
            return FAILED;
        }
        if (stale_pid_out != nullptr)
            *stale_pid_out = pid;
        return TAKEN;
    }
    return HELD;
}

void run_lock::release()
{
    if (fd_ < 0)
        return;
    // Removed while still held, so a run waiting on this file finds it gone.
    unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
}
