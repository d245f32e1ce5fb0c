// Writing to descriptors whose reader may go away: pipes to commands, to
// remote utilities and to a catalog server's client.
#pragma once

#include <cstddef>

// From the first call on, a write to a pipe without reader fails with
// EPIPE instead of ending the process with SIGPIPE. A program that chose
// its own disposition of SIGPIPE (ignored or caught) keeps it. The signal
// is caught by a handler that does nothing, and caught signals return to
// their default at exec, so the programs this process starts get SIGPIPE
// as usual. One system call per process after the first call.
void keep_sigpipe_harmless();

// Writes all length bytes to fd, again after an interruption or a
// temporary shortage; false when a write failed (errno says why).
bool write_all(int fd, const void* data, size_t length);
