// The lock file of a job run (schedule.lck in the job directory), which
// keeps two runs of the same job apart.
//
// The file is created exclusively and holds the owner's process id; the
// owner also holds an exclusive flock on it for as long as it runs (the
// descriptor is closed on exec, so no child keeps it). An existing file is
// taken over only when it names a process that has ended and nobody holds
// its flock: the lock of a run that died. A file that names no process
// (made by hand, or by an older release) or one whose process lives stays
// a held lock.
#pragma once

#include <string>

class run_lock {
public:
    enum result : int { TAKEN = 0, HELD = 1, FAILED = 2 };

    run_lock() = default;
    // Removes nothing: a lock not released stays for the next run to judge.
    ~run_lock();
    run_lock(const run_lock&) = delete;
    run_lock& operator=(const run_lock&) = delete;

    // Takes the lock at path. TAKEN (stale_pid_out gets the process id of
    // a dead run whose lock was taken over, else 0), HELD, or FAILED when
    // the file could not be made for another reason.
    int take(const std::string& path, long* stale_pid_out = nullptr);
    // Removes the file and lets the lock go.
    void release();
    bool held() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    bool write_pid();

    std::string path_;
    int fd_ = -1;
};
