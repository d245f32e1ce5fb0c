// -cpipe, -wpipe, -rpipe: the named pipes through which jobs, the volume
// switcher and the archiver hand each other one-byte signals.
#include "uci.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int uci_cpipe(char** args, int)
{
    const char* path = args[0];
    if (mkfifo(path, 0666) == 0)
        return UCI_OK;
    int error = errno;
    struct stat st {};
    if (error == EEXIST && stat(path, &st) == 0 && S_ISFIFO(st.st_mode))
        return UCI_OK;
    fprintf(stderr, "vorn.uci: -cpipe %s: %s\n", path, strerror(error));
    return UCI_FAILED;
}

// Only a named pipe is used: a plain file, a device or a symbolic link put
// under the pipe's name (by someone who could write its directory) is
// refused before a byte is written or taken as an answer.
static int open_pipe(const char* option, const char* path, int flags)
{
    struct stat st {};
    if (lstat(path, &st) != 0) {
        fprintf(stderr, "vorn.uci: %s %s: %s\n", option, path, strerror(errno));
        return -1;
    }
    if (!S_ISFIFO(st.st_mode)) {
        fprintf(stderr, "vorn.uci: %s %s: not a named pipe\n", option, path);
        return -1;
    }
    int fd;
    do
        fd = open(path, flags | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fprintf(stderr, "vorn.uci: %s %s: %s\n", option, path, strerror(errno));
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        fprintf(stderr, "vorn.uci: %s %s: not a named pipe\n", option, path);
        close(fd);
        return -1;
    }
    return fd;
}

// Opening for writing waits until the pipe has a reader. The pipe must be
// there already: a missing pipe is not replaced by a plain file.
int uci_wpipe(char** args, int)
{
    const char* path = args[0];
    if (args[1][0] == '\0') {
        fprintf(stderr, "vorn.uci: -wpipe %s: no character given\n", path);
        return UCI_USAGE;
    }
    int fd = open_pipe("-wpipe", path, O_WRONLY);
    if (fd < 0)
        return UCI_FAILED;
    ssize_t n;
    do
        n = write(fd, args[1], 1);
    while (n < 0 && errno == EINTR);
    int error = errno;
    close(fd);
    if (n != 1) {
        fprintf(stderr, "vorn.uci: -wpipe %s: %s\n", path, strerror(error));
        return UCI_FAILED;
    }
    return UCI_OK;
}

// The pipe is opened for reading and writing, so that a writer that opens
// and closes it without writing does not end the wait with an end of file;
// the wait lasts until a byte arrives.
int uci_rpipe(char** args, int)
{
    const char* path = args[0];
    int fd = open_pipe("-rpipe", path, O_RDWR);
    if (fd < 0)
        return UCI_FAILED;
    unsigned char byte = 0;
    ssize_t n;
    do
        n = read(fd, &byte, 1);
    while (n < 0 && errno == EINTR);
    int error = errno;
    close(fd);
    if (n != 1) {
        fprintf(stderr, "vorn.uci: -rpipe %s: %s\n", path, n == 0 ? "end of file" : strerror(error));
        return UCI_FAILED;
    }
    return byte;
}
