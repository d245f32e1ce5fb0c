/*
 * Lets a write to a vanished reader come back as an error and carries partial writes through to
 * the end; write_all leaves SIGPIPE alone, so keep_sigpipe_harmless has to run first for a broken
 * pipe to reach its false return.
 */
#include "base/writes.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

void ignore_signal(int) {}

}  // namespace

void keep_sigpipe_harmless()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) != 0)
        return;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL)
        return;
    struct sigaction harmless {};
    harmless.sa_handler = ignore_signal;
    harmless.sa_flags = SA_RESTART;
    sigemptyset(&harmless.sa_mask);
    sigaction(SIGPIPE, &harmless, nullptr);
}

bool write_all(int fd, const void* data, size_t length)
{
    const char* at = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = write(fd, at, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Sleeps until a non-blocking descriptor takes more; poll's result is ignored
                // because the next write reports any error.
                struct pollfd ready = {fd, POLLOUT, 0};
                poll(&ready, 1, -1);
                continue;
            }
            return false;
        }
        at += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}
