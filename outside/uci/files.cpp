// -open, -stat, -rename, -dpipe, -path: file access for the command runner.
#include "uci.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Open-mode bits of the command runner.
constexpr long MODE_READ = 1, MODE_WRITE = 2, MODE_TRUNCATE = 4, MODE_APPEND = 8, MODE_EXCLUSIVE = 16;

// Continues after short writes and signals. On false, errno is still that of the failed write,
// which copy_all returns.
bool write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies from to to until end of input; 0, or the errno of the failure
// (negative for a failing read, positive for a failing write).
int copy_all(int from, int to)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        if (!write_all(to, buffer, static_cast<size_t>(n)))
            return errno;
    }
}

// Takes the error as a value, so callers can save errno before cleanup or printing changes it. Its
// result is the handler's exit status.
int report(const char* option, const char* path, int error)
{
    fprintf(stderr, "vorn.uci: %s %s: %s\n", option, path, strerror(error));
    return UCI_FAILED;
}

}  // namespace

int uci_open(char** args, int)
{
    // The read bit wins over the others: mode 3 copies the file to standard output and writes
    // nothing. Otherwise the write bit is required, and standard input goes to the file.
    const char* path = args[0];
    long mode, perms;
    if (!uci_number("-open", "mode", args[1], mode) || !uci_number("-open", "permissions", args[2], perms))
        return UCI_USAGE;
    if (mode & MODE_READ) {
        int fd = open(path, O_RDONLY);
        if (fd < 0)
            return report("-open", path, errno);
        int error = copy_all(fd, STDOUT_FILENO);
        close(fd);
        // copy_all marks a read failure with a negative sign; strerror needs the positive number.
        return error == 0 ? UCI_OK : report("-open", path, error < 0 ? -error : error);
    }
    if (!(mode & MODE_WRITE)) {
        fprintf(stderr, "vorn.uci: -open %s: mode %ld is neither read nor write\n", path, mode);
        return UCI_FAILED;
    }
    // A missing file is created in every write mode. Mode 2 alone overwrites from the start and
    // keeps any longer old tail; mode 6 empties the file first, and mode 10 appends.
    int flags = O_WRONLY | O_CREAT;
    if (mode & MODE_TRUNCATE)
        flags |= O_TRUNC;
    if (mode & MODE_APPEND)
        flags |= O_APPEND;
    if (mode & MODE_EXCLUSIVE)
        flags |= O_EXCL;
    // The permissions were read as decimal, so 420 means 0644. The mask keeps only permission,
    // set-id and sticky bits, and the process umask still applies to a new file.
    int fd = open(path, flags, static_cast<mode_t>(perms & 07777));
    if (fd < 0)
        return report("-open", path, errno);
    int error = copy_all(STDIN_FILENO, fd);
    // Some file systems report a failed write only at close, so its result counts, but it must not
    // hide an earlier copy error.
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error == 0 ? UCI_OK : report("-open", path, error < 0 ? -error : error);
}

int uci_stat(char** args, int)
{
    struct stat st {};
    if (stat(args[0], &st) != 0) {
        // Saved first because the printf below may change errno.
        int error = errno;
        // Failure is told on standard output too, so a reader of the VU_ lines always finds a
        // return code.
        printf("VU_RETCODE=-1\n");
        return report("-stat", args[0], error);
    }
    printf("VU_RETCODE=0\n");
    printf("VU_DEV=%llu\n", static_cast<unsigned long long>(st.st_dev));
    printf("VU_INO=%llu\n", static_cast<unsigned long long>(st.st_ino));
    printf("VU_MODE=%lu\n", static_cast<unsigned long>(st.st_mode));
    printf("VU_NLINK=%lu\n", static_cast<unsigned long>(st.st_nlink));
    printf("VU_UID=%lu\n", static_cast<unsigned long>(st.st_uid));
    printf("VU_GID=%lu\n", static_cast<unsigned long>(st.st_gid));
    printf("VU_RDEV=%llu\n", static_cast<unsigned long long>(st.st_rdev));
    printf("VU_SIZE=%lld\n", static_cast<long long>(st.st_size));
    printf("VU_ATIME=%lld\n", static_cast<long long>(st.st_atime));
    printf("VU_MTIME=%lld\n", static_cast<long long>(st.st_mtime));
    printf("VU_CTIME=%lld\n", static_cast<long long>(st.st_ctime));
    return UCI_OK;
}

int uci_rename(char** args, int)
{
    // An existing target file is replaced in one step. A move to another file system fails, as
    // rename does not copy.
    if (rename(args[0], args[1]) != 0) {
        int error = errno;
        fprintf(stderr, "vorn.uci: -rename %s %s: %s\n", args[0], args[1], strerror(error));
        return UCI_FAILED;
    }
    return UCI_OK;
}

int uci_dpipe(char** args, int)
{
    // Nothing checks that the path is a pipe: a regular file or a symbolic link is removed just
    // the same.
    if (unlink(args[0]) != 0)
        return report("-dpipe", args[0], errno);
    return UCI_OK;
}

// The directory's path with every symbolic link resolved, as the archiver
// will see it there. A path holding a double quote is printed bare, since
// readers cut a quoted value at the next double quote.
int uci_path(char** args, int)
{
    const char* dir = args[0];
    // With a null buffer realpath allocates the result, which is freed once copied.
    char* resolved = realpath(dir, nullptr);
    int result = UCI_OK;
    std::string path;
    if (resolved == nullptr) {
        result = report("-path", dir, errno);
        // The path is still printed as given when it cannot be resolved, while result keeps the
        // failure.
        path = dir;
    } else {
        path = resolved;
        free(resolved);
    }
    if (path.find('"') == std::string::npos)
        printf("VU_CWD=\"%s\"\n", path.c_str());
    else
        printf("VU_CWD=%s\n", path.c_str());
    return result;
}
