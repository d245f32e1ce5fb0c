/* Preloaded into the archiver to make some calls of the system fail:
 * SHIM_NO_TMPFILE refuses files made without a name (as a file system
 * without them does), SHIM_NO_EMPTY_PATH refuses linkat of a descriptor
 * itself (as a kernel does to a caller without the privilege), and
 * SHIM_READ_FAILS=NAME:OFFSET makes a read of the file whose path ends in
 * /NAME fail with EIO once it would reach byte OFFSET (a bad sector).
 * Each failure is noted in the file SHIM_LOG names. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void note(const char* what) {
    const char* log = getenv("SHIM_LOG");
    FILE* f = log ? fopen(log, "a") : NULL;
    if (f) {
        fprintf(f, "%s\n", what);
        fclose(f);
    }
}

typedef int (*openat_fn)(int, const char*, int, ...);

static int shim_openat(const char* real_name, int dir, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE && getenv("SHIM_NO_TMPFILE")) {
        note("O_TMPFILE");
        errno = EOPNOTSUPP;
        return -1;
    }
    openat_fn real = (openat_fn)dlsym(RTLD_NEXT, real_name);
    return real(dir, path, flags, mode);
}

#define MODE_ARG(flags, mode)                                        \
    mode_t mode = 0;                                                 \
    if ((flags) & O_CREAT || ((flags) & O_TMPFILE) == O_TMPFILE) {   \
        va_list a;                                                   \
        va_start(a, flags);                                          \
        mode = va_arg(a, mode_t);                                    \
        va_end(a);                                                   \
    }

int openat(int dir, const char* path, int flags, ...) {
    MODE_ARG(flags, mode)
    return shim_openat("openat", dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    MODE_ARG(flags, mode)
    return shim_openat("openat64", dir, path, flags, mode);
}

int linkat(int olddir, const char* old, int newdir, const char* new_name, int flags) {
    if ((flags & AT_EMPTY_PATH) && getenv("SHIM_NO_EMPTY_PATH")) {
        note("AT_EMPTY_PATH");
        errno = ENOENT;
        return -1;
    }
    int (*real)(int, const char*, int, const char*, int) =
        (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
    return real(olddir, old, newdir, new_name, flags);
}

ssize_t read(int fd, void* buf, size_t n) {
    ssize_t (*real)(int, void*, size_t) = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    const char* fails = getenv("SHIM_READ_FAILS");
    const char* colon = fails ? strrchr(fails, ':') : NULL;
    if (colon) {
        char link[64], path[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t len = readlink(link, path, sizeof path - 1);
        size_t name_len = (size_t)(colon - fails);
        if (len > (ssize_t)name_len && path[len - (ssize_t)name_len - 1] == '/' &&
            strncmp(path + len - name_len, fails, name_len) == 0) {
            off_t at = lseek(fd, 0, SEEK_CUR);
            if (at >= 0 && at + (off_t)n > (off_t)strtoll(colon + 1, NULL, 10)) {
                note("read");
                errno = EIO;
                return -1;
            }
        }
    }
    return real(fd, buf, n);
}
