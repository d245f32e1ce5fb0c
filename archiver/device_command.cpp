// Devices that are the standard input or output of an outside command: the
// remote transfer command for a device on another machine, and the
// decompressor in front of a compressed archive file.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "device.h"
#include "messages.h"

namespace vorn {

namespace {

class command_device : public device {
public:
    command_device(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
    ~command_device() override { close(); }

    // A signal's EINTR reaches the caller, which decides whether to go on.
    ssize_t write(const void* data, size_t n) override { return ::write(fd_, data, n); }
    ssize_t read(void* data, size_t n) override { return ::read(fd_, data, n); }
    off_t seek(off_t, int) override {
        errno = ESPIPE;
        return -1;
    }
    int close() override {
        if (fd_ < 0) return 0;
        ::close(fd_);
        fd_ = -1;
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
    bool is_fifo() const override { return true; }
    bool is_char_device() const override { return false; }
    bool is_regular_file() const override { return false; }
    bool can_seek() const override { return false; }
    bool is_command() const override { return true; }
    int descriptor() const override { return fd_; }

private:
    int fd_;
    pid_t pid_;
};

}  // namespace

std::unique_ptr<device> make_command_device(const std::string& shell_line, bool for_writing) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) < 0) return nullptr;
    // The command shares the output: its lines come after those before.
    flush_messages();
    pid_t pid = fork();
    if (pid < 0) {
        int e = errno;
        ::close(p[0]);
        ::close(p[1]);
        errno = e;
        return nullptr;
    }
    if (pid == 0) {
        // The archiver ignores SIGPIPE to see broken links as EPIPE; the
        // command gets the default back.
        signal(SIGPIPE, SIG_DFL);
        dup2(for_writing ? p[0] : p[1], for_writing ? 0 : 1);
        execl("/bin/sh", "sh", "-c", shell_line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(for_writing ? p[0] : p[1]);
    widen_pipe(for_writing ? p[1] : p[0]);
    return std::make_unique<command_device>(for_writing ? p[1] : p[0], pid);
}

}  // namespace vorn
