/*
 * Runs a shell command as a child fed through a pipe, and lets one poll() notice both room in that
 * pipe and the child's end. start() forks and keeps both pipe ends, feed() writes, and ended()
 * reaps the child and fills end_. The SIGCHLD handler writes to a pipe shared by the whole
 * process, so a wakeup says only that some child ended; ended() must be asked which.
 */
#include "recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "spool_output.h"

namespace {

int event_pipe[2] = {-1, -1};

void on_child(int) {
    // write() may change errno, and the handler can run between a failing call and the errno check
    // in the code it interrupts.
    const int saved = errno;
    const char byte = 0;
    ssize_t ignored = write(event_pipe[1], &byte, 1);  // a full pipe is as good as a byte
    (void)ignored;
    errno = saved;
}

}  // namespace

int child_events() {
    if (event_pipe[0] >= 0) return event_pipe[0];
    // Non-blocking at both ends: the handler must not hang on a full pipe, and
    // drain_child_events() stops when nothing is left.
    if (pipe2(event_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    struct sigaction act = {};
    act.sa_handler = on_child;
    act.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&act.sa_mask);
    sigaction(SIGCHLD, &act, nullptr);
    return event_pipe[0];
}

void drain_child_events() {
    char bytes[64];
    while (event_pipe[0] >= 0 && read(event_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

std::string recorder_command(const char* write_command) {
    return write_command && *write_command ? write_command : "exit 59";
}

recorder::~recorder() {
    close_input();
    if (kept_output_ >= 0) close(kept_output_);
}

bool recorder::start(const std::string& command) {
    if (child_events() < 0) return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    spool_trace("start_cdwriter: wcmd=='%s'\n", command.c_str());
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        dup2(fds[0], 0);  // dup2 clears close-on-exec on the copy
        for (int fd = 3; fd < 255; ++fd) close(fd);
        // Ignored signals and the blocked mask both survive exec, so they are reset before the
        // shell starts.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGCHLD, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        sleep(1);
        execl("/bin/sh", "/bin/sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        spool_trace("write_cdrom(): exec failed\n");
        _exit(1);
    }
    pid_ = pid;
    end_ = recorder_end();
    input_ = fds[1];
    kept_output_ = fds[0];
    // This affects the write end only; the program's standard input stays blocking.
    fcntl(input_, F_SETFL, fcntl(input_, F_GETFL) | O_NONBLOCK);
    return true;
}

bool recorder::ended(bool wait) {
    if (pid_ <= 0) return true;
    int status = 0;
    pid_t r;
    do r = waitpid(pid_, &status, wait ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    if (r < 0) {  // not our child any more: nothing is known of how it ended
        end_.signalled = true;
    } else if (WIFEXITED(status)) {
        end_.status = WEXITSTATUS(status);
    } else {
        end_.signalled = true;
    }
    // With pid_ cleared, later calls return at once instead of waiting on an id the system may
    // reuse.
    pid_ = 0;
    return true;
}

size_t recorder::unread() const {
    int n = 0;
    if (kept_output_ < 0 || ioctl(kept_output_, FIONREAD, &n) != 0 || n < 0) return 0;
    return size_t(n);
}

void recorder::close_input() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

int recorder::feed(const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = write(input_, data, len);
        if (n > 0) {
            data += n, len -= size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
        // If the program ends between this check and poll(), the handler's byte is already in the
        // pipe and poll() returns at once.
        if (ended(false)) return 1;
        struct pollfd watch[2] = {{input_, POLLOUT, 0}, {child_events(), POLLIN, 0}};
        if (poll(watch, 2, -1) < 0 && errno != EINTR) return -1;
        if (watch[1].revents) drain_child_events();
    }
    return 0;
}
