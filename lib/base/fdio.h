// Whole transfers on descriptors: each call repeats the system call after
// EINTR and after a partial transfer, so the caller sees all or nothing;
// and writes to pipes whose reader may go away.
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

// From the first call on, a write to a pipe without reader fails with
// EPIPE instead of ending the process with SIGPIPE. A program that chose
// its own disposition of SIGPIPE (ignored or caught) keeps it. The signal
// is caught by a handler that does nothing, and caught signals return to
// their default at exec, so the programs this process starts get SIGPIPE
// as usual. One system call per process after the first call.
void keep_sigpipe_harmless();
