// Whole transfers on descriptors: each call repeats the system call after
// EINTR and after a partial transfer, so the caller sees all or nothing.
#pragma once

#include <sys/types.h>

#include <cstddef>

// true when all len bytes were written (at offset for pwrite_all); false
// on the first failure, errno telling why (EAGAIN on a non-blocking
// descriptor counts as a failure).
bool write_all(int fd, const void* data, size_t len);
bool pwrite_all(int fd, const void* data, size_t len, off_t offset);

// Reads until len bytes arrived or end of input: the count read (less than
// len only at end of input), or -1 on a failure (errno tells why).
ssize_t read_full(int fd, void* data, size_t len);
ssize_t pread_full(int fd, void* data, size_t len, off_t offset);
