/*
 * Moves whole buffers through descriptors. The four public calls are thin fronts for two loops,
 * put and take, and a negative offset tells a loop to use the descriptor's own position instead of
 * a given one, so pipes and files share the same code. keep_sigpipe_harmless stands apart and lets
 * a broken pipe reach put as an ordinary failed write.
 */
#include "base/fdio.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

void ignore_signal(int) {}

// offset < 0: the descriptor's own position.
bool put(int fd, const void* data, size_t len, off_t offset) {
    const char* at = static_cast<const char*>(data);
    while (len > 0) {
        ssize_t n = offset < 0 ? write(fd, at, len) : pwrite(fd, at, len, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes no bytes is no error to the system and leaves errno unset, so EIO
            // gives the caller a reason. Trying again could loop for ever.
            if (n == 0) errno = EIO;
            return false;
        }
        at += n, len -= size_t(n);
        if (offset >= 0) offset += n;
    }
    return true;
}

ssize_t take(int fd, void* data, size_t len, off_t offset) {
    char* at = static_cast<char*>(data);
    size_t done = 0;
    while (done < len) {
        ssize_t n = offset < 0 ? read(fd, at + done, len - done)
                               : pread(fd, at + done, len - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        // Bytes that arrived before the failure are in the buffer, but their count is not
        // reported.
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

}  // namespace

bool write_all(int fd, const void* data, size_t len) { return put(fd, data, len, -1); }
bool pwrite_all(int fd, const void* data, size_t len, off_t offset) { return put(fd, data, len, offset); }
ssize_t read_full(int fd, void* data, size_t len) { return take(fd, data, len, -1); }
ssize_t pread_full(int fd, void* data, size_t len, off_t offset) { return take(fd, data, len, offset); }

void keep_sigpipe_harmless() {
    static bool done = false;
    if (done) return;
    done = true;
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) != 0) return;
    // The flag is tested first because sa_handler is only meaningful without SA_SIGINFO.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction harmless {};
    harmless.sa_handler = ignore_signal;
    harmless.sa_flags = SA_RESTART;
    sigemptyset(&harmless.sa_mask);
    sigaction(SIGPIPE, &harmless, nullptr);
}
