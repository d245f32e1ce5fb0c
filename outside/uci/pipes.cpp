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

// Opening for writing waits until the pipe has a reader. The pipe must be
// there already: a missing pipe is not replaced by a plain file.
int uci_wpipe(char** args, int)
{
    const char* path = args[0];
    if (args[1][0] == '\0') {
        fprintf(stderr, "vorn.uci: -wpipe %s: no character given\n", path);
        return UCI_USAGE;
    }
    int fd;
    do
        fd = open(path, O_WRONLY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fprintf(stderr, "vorn.uci: -wpipe %s: %s\n", path, strerror(errno));
        return UCI_FAILED;
    }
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

// A named pipe is opened for reading and writing, so that a writer that
// opens and closes it without writing does not end the wait with an end of
// file; the wait lasts until a byte arrives.
int uci_rpipe(char** args, int)
{
    const char* path = args[0];
    struct stat st {};
    if (stat(path, &st) != 0) {
        fprintf(stderr, "vorn.uci: -rpipe %s: %s\n", path, strerror(errno));
        return UCI_FAILED;
    }
    int fd;
    do
        fd = open(path, S_ISFIFO(st.st_mode) ? O_RDWR : O_RDONLY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fprintf(stderr, "vorn.uci: -rpipe %s: %s\n", path, strerror(errno));
        return UCI_FAILED;
    }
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
