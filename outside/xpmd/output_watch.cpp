#include "output_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <initializer_list>

namespace {

// How long the archiver may take to end after SIGTERM (it still writes its
// summary and ends its helpers), in tenths of a second.
constexpr int GRACE_TENTHS = 100;

void keep_only_output()
{
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDERR_FILENO);
    }
    if (close_range(3, ~0U, 0) != 0)
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
}

[[noreturn]] void watch(pid_t archiver)
{
    // The stop signals reach the whole group: the archiver answers them;
    // the watch stays until the archiver has ended.
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        signal(sig, SIG_IGN);
    pollfd output{STDOUT_FILENO, 0, 0};
    while (poll(&output, 1, -1) < 0 && errno == EINTR) {
    }
    if ((output.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0 || getppid() != archiver)
        _exit(0);
    kill(archiver, SIGTERM);
    const timespec tenth{0, 100L * 1000 * 1000};
    for (int i = 0; i < GRACE_TENTHS && getppid() == archiver; ++i)
        nanosleep(&tenth, nullptr);
    if (getppid() == archiver)
        kill(-getpgrp(), SIGKILL);
    _exit(0);
}

}  // namespace

void start_output_watch()
{
    struct stat st {};
    if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode))
        return;
    const pid_t archiver = getpid();
    const pid_t child = fork();
    if (child != 0)
        return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != archiver)
        _exit(0);
    keep_only_output();
    watch(archiver);
}
