/*
 * Writes and syncs a temporary file beside the target, then renames it into place; being in the
 * same directory keeps the rename within one file system.
 */
#include "base/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/fdio.h"

std::string replace_file_content(const std::string& path, const std::string& content, mode_t mode)
{
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return strerror(errno);
    bool ok = write_all(fd, content.data(), content.size()) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    // Saved at once, because close and unlink can change errno.
    int failure = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && rename(temp.c_str(), path.c_str()) == 0)
        return "";
    if (ok)
        failure = errno;
    unlink(temp.c_str());
    return strerror(failure);
}
