// The master time stamp: a master backup (M) leaves it, an incremental
// backup (I) selects what changed since its modification time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "create.h"
#include "messages.h"

namespace vorn {

namespace {

// Relative to the working directory, which is "/" when the archive
// operations start the archiver.
constexpr const char* stamp_file = "./etc/Master_backup";
constexpr const char* stamp_fallback = "Master_backup";

}  // namespace

void write_master_stamp(time_t start) {
    const char* path = stamp_file;
    // Opened without truncation: the text always has the same length.
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        path = stamp_fallback;
        fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    }
    if (fd < 0) {
        error_message("%s", msg::master_stamp_failed);
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Master Backup\t%s", std::ctime(&start));
    ssize_t w = write(fd, text, std::strlen(text));
    (void)w;
    close(fd);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_NOW;
    times[1].tv_sec = start;
    times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path, times, 0);
}

time_t read_incremental_reference() {
    struct stat st {};
    if (stat(stamp_file, &st) == 0 || stat(stamp_fallback, &st) == 0) return st.st_mtime;
    error_message("%s", msg::master_stamp_missing);
    return 0;
}

}  // namespace vorn
