#include "read_ahead.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace vorn {

namespace {

// Entries read ahead of the one being archived, and how much of each file
// is asked for: enough to keep the disk busy without filling the page
// cache with files not yet reached.
constexpr std::size_t entries_ahead = 8;
constexpr off_t bytes_ahead = 4 << 20;

// A first read slower than this (plus the time to copy its bytes out of
// memory) waited for the disk.
constexpr std::uint64_t disk_wait_ns = 100000;
constexpr std::uint64_t copy_bytes_per_ns = 4;

// Reading ahead is on while the score is above 0: a file found on the
// disk (a slow first read, or a file read ahead that was not in memory)
// raises it, a file found in memory lowers it by one. A stray slow read
// of a file in memory turns it on for a few files only.
constexpr int score_disk = 16;
constexpr int score_most = 256;
int score = 0;

void found_on_disk() { score = score + score_disk > score_most ? score_most : score + score_disk; }
void found_in_memory() {
    if (score > 0) --score;
}

// What the page cache holds of a range of a file (the system's cachestat
// call): 1 all of it, 0 not all, -1 the system cannot tell.
#ifndef SYS_cachestat
#define SYS_cachestat 451
#endif
struct cache_range {
    std::uint64_t offset;
    std::uint64_t length;
};
struct cache_counts {
    std::uint64_t cached, dirty, writeback, evicted, recently_evicted;
};
int in_memory(int fd, off_t length) {
    cache_range range {0, static_cast<std::uint64_t>(length)};
    cache_counts counts {};
    if (syscall(SYS_cachestat, fd, &range, &counts, 0) != 0) return -1;
    static const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return counts.cached >= (range.length + page - 1) / page ? 1 : 0;
}

}  // namespace

std::uint64_t read_clock() {
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

void note_first_read(std::uint64_t nanoseconds, std::size_t bytes) {
    if (nanoseconds > disk_wait_ns + bytes / copy_bytes_per_ns) found_on_disk();
    else found_in_memory();
}

bool read_ahead_wanted() { return score > 0; }

void read_ahead(const std::string& name) {
    const int saved = errno;
    int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            const off_t length = st.st_size < bytes_ahead ? st.st_size : bytes_ahead;
            const int cached = in_memory(fd, length);
            if (cached == 1) {
                found_in_memory();
            } else {
                if (cached == 0) found_on_disk();
                posix_fadvise(fd, 0, length, POSIX_FADV_WILLNEED);
            }
        }
        close(fd);
    }
    errno = saved;
}

directory_reader::directory_reader(DIR* dir, std::string path, bool ahead)
    : dir_(dir), path_(std::move(path)), ahead_(ahead) {}

void directory_reader::fill() {
    while (!end_ && entries_.size() <= entries_ahead) {
        struct dirent* e = readdir(dir_);
        if (!e) {
            end_ = true;
            break;
        }
        if (e->d_ino == 0 || std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        entries_.emplace_back(e->d_name);
        // Only what the directory says is a regular file: a device is
        // never opened here (a tape rewinds when closed).
        if (ahead_ && e->d_type == DT_REG && entries_.size() > 1 && read_ahead_wanted()) read_ahead(path_ + e->d_name);
    }
}

bool directory_reader::next(std::string& name) {
    fill();
    if (entries_.empty()) return false;
    name = std::move(entries_.front());
    entries_.pop_front();
    return true;
}

}  // namespace vorn
