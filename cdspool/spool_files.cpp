/*
 * Keeps a spool pipe's state record and run marker on disk, with an fcntl lock around access to
 * the record. save() and load() take the lock themselves, and because it nests, a caller can hold
 * it across several of them. The setters change state in memory first and then save the whole
 * block, so memory keeps the new value even when the save fails. mark_run() and read_run() take no
 * lock of their own.
 */
#include "spool_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/atomic_file.h"
#include "base/fdio.h"
#include "messages.h"

spool_files::spool_files(const std::string& program, const std::string& pipe)
    : program_(program), pipe_(pipe), dat_(pipe + ".dat"), lck_(pipe + ".lck"), run_(pipe + ".run") {}

spool_files::~spool_files() { unlock_all(); }

bool spool_files::lock() {
    if (depth_ > 0) {
        ++depth_;
        return true;
    }
    int fd = open(lck_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        fprintf(stderr, msg::CANNOT_LOCK, program_.c_str(), lck_.c_str(), strerror(errno));
        return false;
    }
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // A lock held elsewhere may be reported as EAGAIN or EACCES, so both lead to another try;
    // other errors except EINTR give up.
    while (fcntl(fd, F_SETLK, &whole) < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EACCES) {
            fprintf(stderr, msg::CANNOT_LOCK, program_.c_str(), lck_.c_str(), strerror(errno));
            close(fd);
            return false;
        }
        sleep(1);  // the holder (a running spooler) keeps it for its whole run
    }
    lock_fd_ = fd;
    depth_ = 1;
    return true;
}

void spool_files::unlock() {
    if (depth_ == 0) return;
    if (--depth_ == 0) {
        close(lock_fd_);
        lock_fd_ = -1;
    }
}

void spool_files::unlock_all() {
    if (depth_ == 0) return;
    // Setting the depth to 1 makes the one unlock() below close the file, whether the depth was 1
    // or 3.
    depth_ = 1;
    unlock();
}

bool spool_files::save() {
    if (!lock()) return false;
    unsigned char block[SPOOL_STATE_SIZE];
    encode_spool_state(state, block);
    // Without O_CREAT the record file must already exist. Nothing is truncated, since each save
    // overwrites the same fixed-size block.
    int fd = open(dat_.c_str(), O_WRONLY | O_CLOEXEC);
    bool ok = fd >= 0 && pwrite_all(fd, block, sizeof block, 0);
    int saved_errno = errno;
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (!ok) fprintf(stderr, msg::CANNOT_SAVE, program_.c_str(), dat_.c_str(), strerror(saved_errno));
    unlock();
    return ok;
}

bool spool_files::load() {
    if (!lock()) return false;
    unsigned char block[SPOOL_STATE_SIZE];
    int fd = open(dat_.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t got = fd >= 0 ? pread_full(fd, block, sizeof block, 0) : -1;
    int saved_errno = got < 0 ? errno : EIO;  // a short block is as bad as none
    if (fd >= 0) close(fd);
    const bool ok = got == ssize_t(sizeof block);
    if (ok)
        state = decode_spool_state(block);
    else
        fprintf(stderr, msg::CANNOT_LOAD, program_.c_str(), dat_.c_str(), strerror(saved_errno));
    unlock();
    return ok;
}

bool spool_files::set_error(int code) {
    state.error = code;
    return save();
}

bool spool_files::set_message(const std::string& text) {
    state.message = text;
    return save();
}

void spool_files::record_failure(int code, const std::string& text) {
    if (state.error != 0) return;
    state.error = code;
    state.message = text;
    save();
}

namespace {
constexpr const char* RUNNING = "running";
constexpr const char* ENDED = "ended";
}  // namespace

bool spool_files::mark_run(bool ended) {
    const std::string text = std::string(ended ? ENDED : RUNNING) + " " + std::to_string(getpid()) + "\n";
    const std::string failure = replace_file_content(run_, text, 0600);
    if (failure.empty()) return true;
    fprintf(stderr, msg::CANNOT_MARK_RUN, program_.c_str(), run_.c_str(), failure.c_str());
    return false;
}

spooler_run spool_files::read_run() const {
    spooler_run run;
    const int fd = open(run_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file means that no run was started; one that cannot be opened counts as
        // running, so it is not mistaken for a finished run.
        if (errno != ENOENT) run.stage = spooler_run::running;
        return run;
    }
    char text[64] = {};
    // The last byte stays zero, which ends the text for sscanf().
    const ssize_t got = read_full(fd, text, sizeof text - 1);
    close(fd);
    char stage[16] = {};
    long pid = 0;
    // Running unless the text proves otherwise: "ended 412" gives ended with pid 412, while a bare
    // "ended" fills one field of two and stays running with pid 0.
    run.stage = spooler_run::running;
    if (got > 0 && sscanf(text, "%15s %ld", stage, &pid) == 2) {
        run.pid = pid_t(pid);
        if (strcmp(stage, ENDED) == 0) run.stage = spooler_run::ended;
    }
    return run;
}
