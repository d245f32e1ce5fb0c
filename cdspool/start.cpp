// -e: the start handshake with the spooler process.
//
// SIGUSR1, SIGUSR2 and SIGCHLD are blocked before the fork and only taken
// inside sigsuspend, so none can arrive between a test and the wait: the
// parent learns "started" (SIGUSR1), "failed early" (SIGUSR2, then the
// child's exit status), or that the child died without a word (SIGCHLD).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "messages.h"
#include "operations.h"
#include "spool_output.h"

namespace {

volatile sig_atomic_t got_started = 0, got_failed = 0, got_child = 0;

void on_signal(int sig) {
    if (sig == SIGUSR1) got_started = 1;
    if (sig == SIGUSR2) got_failed = 1;
    if (sig == SIGCHLD) got_child = 1;
}

void catch_signal(int sig, void (*handler)(int)) {
    struct sigaction act = {};
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    sigaction(sig, &act, nullptr);
}

// The status -e reports for a child that ended before SIGUSR1.
int ended_status(int wait_status) {
    if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) != 0) return WEXITSTATUS(wait_status);
    return SPOOL_SIGNALLED;
}

// The spooler process: a process group of its own, no descriptor of the
// caller (so a caller reading -e's output to its end is not held up).
[[noreturn]] void become_spooler(spool_files& files, pid_t parent, const sigset_t& old_mask) {
    for (int sig : {SIGUSR1, SIGUSR2, SIGCHLD}) signal(sig, SIG_DFL);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    for (int fd = 0; fd < 255; ++fd) close(fd);
    if (open_spool_errors(0)) {
        dup2(0, 1);
        dup2(0, 2);
    }
    setpgid(0, 0);
    write_cdrom(files, parent);
}

}  // namespace

void start_spooler(spool_files& files) {
    spool_trace("start_spooler: starting\n");
    got_started = got_failed = got_child = 0;
    sigset_t handshake, old_mask;
    sigemptyset(&handshake);
    for (int sig : {SIGUSR1, SIGUSR2, SIGCHLD}) sigaddset(&handshake, sig);
    sigprocmask(SIG_BLOCK, &handshake, &old_mask);
    for (int sig : {SIGUSR1, SIGUSR2, SIGCHLD}) catch_signal(sig, on_signal);

    fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        fprintf(stderr, msg::CANNOT_FORK, files.program().c_str(), strerror(errno));
        spool_finish(SPOOL_NOT_STARTED);
    }
    if (child == 0) become_spooler(files, parent, old_mask);

    sigset_t waiting = old_mask;
    for (int sig : {SIGUSR1, SIGUSR2, SIGCHLD}) sigdelset(&waiting, sig);
    int status = -1;
    while (status < 0) {
        if (got_started) {
            spool_trace("start_spooler: got sig==%d\n", SIGUSR1);
            status = SPOOL_OK;
            break;
        }
        if (got_failed || got_child) {
            if (got_failed) spool_trace("start_spooler: got sig==%d\n", SIGUSR2);
            int wait_status = 0;
            pid_t r;
            do r = waitpid(child, &wait_status, got_failed ? 0 : WNOHANG);
            while (r < 0 && errno == EINTR);
            if (r == child) {
                status = ended_status(wait_status);
                break;
            }
            if (r < 0) {  // the child is gone and cannot be asked
                status = SPOOL_SIGNALLED;
                break;
            }
            got_child = 0;
        }
        sigsuspend(&waiting);
    }
    sleep(1);
    spool_finish(status);
}
