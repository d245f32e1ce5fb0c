// -cpipe, -wpipe, -rpipe: the named pipes through which jobs, the volume
// switcher and the archiver hand each other one-byte signals.
#include "uci.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// The pipe carries an operator's answer: only its owner may open it,
// whatever the file-creation mask (an existing pipe is made so, too).
int uci_cpipe(char** args, int)
{
    const char* path = args[0];
    if (mkfifo(path, 0600) == 0)
        return chmod(path, 0600) == 0 ? UCI_OK : UCI_FAILED;
    int error = errno;
    struct stat st {};
    if (error == EEXIST && lstat(path, &st) == 0 && S_ISFIFO(st.st_mode)) {
        if ((st.st_mode & 077) != 0)
            chmod(path, 0600);
        return UCI_OK;
    }
    fprintf(stderr, "vorn.uci: -cpipe %s: %s\n", path, strerror(error));
    return UCI_FAILED;
}

// Only a named pipe is used: a plain file, a device or a symbolic link put
// under the pipe's name (by someone who could write its directory) is
// refused before a byte is written or taken as an answer. An open that
// fails with quiet_error is not reported (the caller tries again).
static int open_pipe(const char* option, const char* path, int flags, int quiet_error = 0)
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
        if (errno != quiet_error)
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

// How long a writer waits for the pipe to have a reader, and a reader whose
// writers went away waits for a new one, in milliseconds.
constexpr int PEER_WAIT_MS = 10000;
constexpr int PEER_POLL_MS = 20;

// The pipe opened for writing once it has a reader (its owner holds it
// open for as long as it may be written to): -1 when it cannot be opened,
// -2 when it has no reader within PEER_WAIT_MS.
static int open_for_writing(const char* path)
{
    for (int waited = 0;; waited += PEER_POLL_MS) {
        errno = 0;
        int fd = open_pipe("-wpipe", path, O_WRONLY | O_NONBLOCK, ENXIO);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO)
            return -1;
        if (waited >= PEER_WAIT_MS) {
            fprintf(stderr, "vorn.uci: -wpipe %s: nobody reads the pipe\n", path);
            return -2;
        }
        poll(nullptr, 0, PEER_POLL_MS);
    }
}

// The pipe must be there already: a missing pipe is not replaced by a
// plain file.
int uci_wpipe(char** args, int)
{
    const char* path = args[0];
    if (args[1][0] == '\0') {
        fprintf(stderr, "vorn.uci: -wpipe %s: no character given\n", path);
        return UCI_USAGE;
    }
    int fd = open_for_writing(path);
    if (fd < 0)
        return fd == -2 ? UCI_PEER_GONE : UCI_FAILED;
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

// One byte from the pipe: 1 read, 0 end of file (no writer holds the pipe
// any more), -1 failed.
static int read_byte(int fd, unsigned char& byte)
{
    ssize_t n;
    do
        n = read(fd, &byte, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? 1 : n == 0 ? 0 : -1;
}

// Waits for a byte. The open waits until the pipe has a writer; the pipe's
// owner (the job that answers through it) holds it open for as long as it
// may answer, so the end of file that follows its going (also when it was
// killed) ends the wait. A writer that only opened and closed the pipe
// gives an end of file as well: a byte or a new writer within PEER_WAIT_MS
// keeps the wait going.
int uci_rpipe(char** args, int)
{
    const char* path = args[0];
    int fd = open_pipe("-rpipe", path, O_RDONLY);
    if (fd < 0)
        return UCI_FAILED;
    unsigned char byte = 0;
    for (;;) {
        const int got = read_byte(fd, byte);
        if (got != 0) {
            int error = errno;
            close(fd);
            if (got == 1)
                return byte;
            fprintf(stderr, "vorn.uci: -rpipe %s: %s\n", path, strerror(error));
            return UCI_FAILED;
        }
        // Opened afresh, the pipe shows a writer's going again.
        close(fd);
        fd = open_pipe("-rpipe", path, O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return UCI_FAILED;
        pollfd wait_for{fd, POLLIN, 0};
        int ready;
        do
            ready = poll(&wait_for, 1, PEER_WAIT_MS);
        while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            close(fd);
            fprintf(stderr, "vorn.uci: -rpipe %s: end of file, the writer has gone\n", path);
            return UCI_PEER_GONE;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
}
