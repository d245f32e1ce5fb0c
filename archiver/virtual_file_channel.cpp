/*
 * Runs outside programs as children that take member data on their standard input. For a
 * comparison the order is report pipe, start, feed, end of input, report, close. These steps share
 * g_channel, so only one channel can be open at a time. start_vrestore stays outside that state
 * and hands its child and pipe to the caller.
 */
#include "virtual_file_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "extract_messages.h"
#include "messages.h"
#include "run_state.h"
#include "shell_quote.h"
#include "virtual_file_messages.h"

namespace vorn {

namespace {

constexpr std::size_t feed_piece = 512;

struct channel_state {
    pid_t child = -1;
    int data_fd = -1;
    int report_read = -1, report_write = -1;
    struct sigaction previous_pipe {};
};

channel_state g_channel;

// Runs inside a signal handler, so it calls write directly, which POSIX allows there. Because the
// signal is caught, the interrupted write fails with EPIPE and write_piece returns false.
extern "C" void write_without_reader(int) {
    ssize_t ignored = write(2, msg::channel_no_reader, sizeof msg::channel_no_reader - 1);
    (void)ignored;
}

// Resetting the number to -1 makes a second call do nothing, so a descriptor since reused for
// something else is not closed by mistake.
void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool write_piece(int fd, const unsigned char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Up to 39 characters of the report, as a number.
long read_report(int fd) {
    char text[40] = {};
    std::size_t got = 0;
    while (got < sizeof text - 1) {
        ssize_t r = read(fd, text + got, sizeof text - 1 - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    return std::strtol(text, nullptr, 10);
}

}  // namespace

int report_pipe() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    // Only the read end closes on exec. The write end must survive into the command, which is told
    // its number.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    g_channel.report_read = fds[0];
    g_channel.report_write = fds[1];
    return fds[1];
}

int channel_open(const std::string& command, int* report_fd, int* data_fd) {
    int data[2];
    // Both ends close on exec, so the child keeps only the copy that dup2 puts on descriptor 0. If
    // it also held the write end, it would never see the end of its own input.
    bool piped = pipe2(data, O_CLOEXEC) == 0;
    flush_messages();
    pid_t pid = piped ? fork() : -1;
    if (pid < 0) {
        if (piped) {
            close(data[0]);
            close(data[1]);
        }
        // A failed start also gives up the report pipe, so the caller has nothing to close.
        close_fd(g_channel.report_read);
        close_fd(g_channel.report_write);
        return -1;
    }
    if (pid == 0) {
        dup2(data[0], 0);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // _exit skips the exit handlers and the stdio buffers copied from the parent.
        _exit(127);
    }
    close(data[0]);
    // While the parent held this copy, read_report could not meet the end of the report.
    close_fd(g_channel.report_write);
    struct sigaction report {};
    report.sa_handler = write_without_reader;
    sigemptyset(&report.sa_mask);
    sigaction(SIGPIPE, &report, &g_channel.previous_pipe);
    g_channel.child = pid;
    g_channel.data_fd = data[1];
    *data_fd = data[1];
    *report_fd = g_channel.report_read;
    return 0;
}

void channel_end_input() { close_fd(g_channel.data_fd); }

int channel_close() {
    struct sigaction ignore {}, old_int {}, old_quit {}, old_hup {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    sigaction(SIGHUP, &ignore, &old_hup);
    // Closed before the wait, since a child still reading its input would not end and waitpid
    // would block.
    close_fd(g_channel.data_fd);
    close_fd(g_channel.report_read);
    int status = 0;
    pid_t r;
    while ((r = waitpid(g_channel.child, &status, 0)) < 0 && errno == EINTR) {
    }
    sigaction(SIGPIPE, &g_channel.previous_pipe, nullptr);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
    g_channel.child = -1;
    // A child killed by a signal has no exit status and gives -1, like a failed wait.
    if (r < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int feed_member_data(int fd, const member_reader::hooks& hooks) {
    member_reader reader(hooks);
    const unsigned char* span;
    std::size_t n;
    while ((n = reader.next(&span)) > 0) {
        // A span of 1300 bytes goes out as 512, 512 and 276.
        for (std::size_t at = 0; at < n; at += feed_piece) {
            std::size_t piece = n - at < feed_piece ? n - at : feed_piece;
            if (!write_piece(fd, span + at, piece)) {
                // The rest of the member must still be passed over, or the archive would not stand
                // at the next header.
                reader.skip_rest();
                return -1;
            }
        }
    }
    return 0;
}

pid_t start_vrestore(const std::string& program, int dir_fd, const std::string& leaf, int* data_fd) {
    // Checked before the fork, because a failed exec would show only as the child's exit status
    // 127.
    if (access(program.c_str(), X_OK) != 0) return -1;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    // "./" keeps a leaf that begins with "-" from reading as an option.
    std::string local = "./" + leaf;
    flush_messages();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        // The directory is changed in the child alone, so the archiver's own working directory
        // stays as it is.
        if (dup2(fds[0], 0) < 0 || fchdir(dir_fd) != 0) _exit(127);
        // No shell is involved, so the name needs no quoting.
        execl(program.c_str(), program.c_str(), local.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    *data_fd = fds[1];
    return pid;
}

virtual_comparison compare_virtual_member(const std::string& name, lzw::decompressor* decoder) {
    virtual_comparison c;
    int report_write = report_pipe();
    if (report_write < 0) return c;
    std::string command =
        shell_word(g_run.vornbin + "/vrestore") + " -To" + std::to_string(report_write) + " " + shell_quote(name) + "\n";
    int report_fd = -1, data_fd = -1;
    if (channel_open(command, &report_fd, &data_fd) != 0) return c;
    bool fed;
    if (decoder) {
        member_reader reader;
        member_input in(reader);
        lzw::fd_output out(data_fd);
        fed = decoder->decompress(in, out, -1) == lzw::status::ok;
        // Runs whatever the decoder returned, so the member's input is used up after a failed
        // decode too.
        in.drain();
    } else {
        fed = feed_member_data(data_fd) == 0;
    }
    if (!fed) {
        verbose_message("%s", msg::failed_bell);
        verbose_message("\n");
        channel_close();
        c.outcome = virtual_comparison::feed_failed;
        return c;
    }
    // Must come before the report is read: otherwise vrestore could wait for more input while this
    // side waits for its answer.
    channel_end_input();
    c.result = read_report(report_fd);
    channel_close();
    c.outcome = virtual_comparison::compared;
    return c;
}

}  // namespace vorn
