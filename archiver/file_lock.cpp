/*
 * Decides whether a file about to be archived can be read under a lock, and keeps the names that
 * must wait for a second try. open_for_archive opens the file and hands the descriptor to
 * lock_file; decide tries the lock without waiting and, on a conflict, branches on
 * g_run.lock_level. Names put off at the warning level go to the list in g_retry, which
 * retry_locked_files reads back. That pass raises the level to lock_retry before it archives
 * anything, so a second conflict is settled at once and not listed again.
 */
#include "file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "create.h"
#include "file_lock_messages.h"
#include "link_map.h"
#include "messages.h"
#include "run_state.h"
#include "signals.h"

namespace vorn {

namespace {

struct retry_list {
    std::FILE* file = nullptr;
    bool failed = false;                // creation failed once: not tried again
    // Set once a name has been written; while it is false the retry pass returns at once.
    bool pending = false;
};

retry_list g_retry;

struct flock whole_file_read_lock() {
    struct flock lk {};
    lk.l_type = F_RDLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = 0;
    // Start 0 with length 0 covers the file to its end, however far it grows.
    lk.l_len = 0;
    return lk;
}

// POSIX lets F_SETLK report a conflicting lock as either EACCES or EAGAIN.
bool conflict(int err) { return err == EACCES || err == EAGAIN || err == EBUSY; }

// An empty handler rather than SIG_IGN: an ignored signal would not make a blocked read return
// with EINTR.
extern "C" void alarm_does_nothing(int) {}

// Level 1 with a conflicting lock.
int warn_level(int fd, const std::string& name, const struct stat& st) {
    // Set-group-id without an execute bit is the System V mark for mandatory locking, under which
    // a read could block, so such a file is put off without being probed.
    bool setgid = (st.st_mode & S_ISGID) != 0;
    if (!setgid && !locked_by_another(fd)) {
        message("%s", msg::file_in_use);
        return lock_archive;
    }
    // Set-group-id with an execute bit: no mandatory locking is possible.
    if (setgid && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return lock_archive;
    message("%s", msg::lock_enforced_retry);
    remember_for_retry(name);
    return lock_skip;
}

int enforced_level(int fd) {
    message("%s", msg::lock_waiting);
    // The wait below has no time limit here, so the notice must be out before it starts.
    flush_messages();
    struct flock lk = whole_file_read_lock();
    // The wait for the other program ends on a signal, too.
    int r = interruptible([&] { return fcntl(fd, F_SETLKW, &lk); });
    if (r == 0) {
        message("%s", msg::lock_resuming);
        return lock_archive;
    }
    error_message("%s", msg::lock_failed);
    return lock_skip;
}

int retry_level(int fd) {
    message("%s", msg::second_lock_failed);
    // The probe decides: if reads get through, the file is archived without a lock; if they block,
    // it is skipped.
    if (locked_by_another(fd)) {
        message("%s", msg::lock_not_backed_up);
        return lock_skip;
    }
    message("%s", msg::lock_without_lock);
    return lock_archive;
}

int decide(int fd, const std::string& name) {
    struct flock lk = whole_file_read_lock();
    if (fcntl(fd, F_SETLK, &lk) == 0) return lock_archive;
    int err = errno;
    // A system without file locking cannot show a conflict, so the file is archived as it is.
    if (err == ENOSYS) return lock_archive;
    if (!conflict(err)) {
        error_message("%s", msg::lock_failed);
        return lock_system_failure;
    }
    switch (g_run.lock_level) {
    case lock_warn: {
        struct stat st {};
        // Mode 0 after a failed fstat reads as no set-group-id, which leaves the answer to the
        // read probe.
        if (fstat(fd, &st) != 0) st.st_mode = 0;
        return warn_level(fd, name, st);
    }
    case lock_enforced: return enforced_level(fd);
    default: return retry_level(fd);
    }
}

// The list lives in the temporary directory under a fresh name that no
// one else can have placed there, and is unlinked at once: only this
// process ever reads it, and nothing is left behind however the run ends.
std::FILE* create_retry_list() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/vornlockXXXXXX";
    int fd = mkstemp(&path[0]);
    if (fd < 0) return nullptr;
    // mkstemp has put the real name into path, so this removes the file just made; the open
    // descriptor keeps its data until it is closed.
    unlink(path.c_str());
    std::FILE* f = fdopen(fd, "w+");
    if (!f) close(fd);
    return f;
}

}  // namespace

int lock_file(int fd, const std::string& name) {
    int result = decide(fd, name);
    errno = 0;
    return result;
}

int open_for_archive(const std::string& name) {
    const struct stat& st = g_create.st;
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error_message(msg::cannot_open_file, name.c_str());
        if (st.st_nlink > 1) forget_link(st.st_dev, st.st_ino);
        return -1;
    }
    if (g_run.lock_level == lock_none) return fd;
    int locked = lock_file(fd, name);
    if (locked == lock_skip) {
        close(fd);
        return -1;
    }
    if (locked == lock_system_failure) ++g_create.lock_failures;
    return fd;
}

bool locked_by_another(int fd) {
    struct sigaction quiet {}, previous {};
    quiet.sa_handler = alarm_does_nothing;
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = 0;                 // no restart: a blocked read must end
    sigaction(SIGALRM, &quiet, &previous);
    unsigned previous_alarm = alarm(0);
    char piece[512];
    ssize_t r;
    int err = 0;
    do {
        // The alarm is set anew for each read of up to 512 bytes, so a long file that keeps
        // delivering data does not run into the limit.
        alarm(2);
        r = read(fd, piece, sizeof piece);
        // Saved here because the calls that follow may change errno.
        err = errno;
    } while (r > 0);
    alarm(0);
    sigaction(SIGALRM, &previous, nullptr);
    if (previous_alarm) alarm(previous_alarm);
    // The probe has moved the offset to wherever it stopped; the copy must start at byte 0.
    lseek(fd, 0, SEEK_SET);
    return r < 0 && err == EINTR;
}

void remember_for_retry(const std::string& name) {
    // During the retry pass the list itself is being read, so an append would disturb it.
    if (g_run.lock_level == lock_retry) return;
    if (!g_retry.file && !g_retry.failed) {
        g_retry.file = create_retry_list();
        if (!g_retry.file) {
            g_retry.failed = true;
            message("%s", msg::retry_list_failed);
        }
    }
    if (!g_retry.file) return;
    std::fprintf(g_retry.file, "%s\n", name.c_str());
    g_retry.pending = true;
}

void retry_locked_files() {
    if (!g_retry.pending || !g_retry.file) return;
    message("%s", msg::retrying_locked);
    g_retry.pending = false;
    g_run.lock_level = lock_retry;
    std::fflush(g_retry.file);
    std::rewind(g_retry.file);
    // Room for a 400-character name, the newline and the NUL.
    char line[402];
    while (exit_code() == 0 && std::fgets(line, sizeof line, g_retry.file)) {
        line[std::strcspn(line, "\n")] = '\0';
        if (!line[0]) continue;
        archive_name(line);
        --g_create.errors;
    }
    std::fclose(g_retry.file);
    g_retry.file = nullptr;
}

}  // namespace vorn
