/*
 * Runs programs with their output captured and offers helpers for test hosts, files, fake devices
 * and waiting on the clock. Shell lines, test hosts and fake devices go through run(), which
 * reports a program's failure in the status and throws only when it cannot create the pipes or the
 * process. Cron is started separately because it keeps running while the test goes on. Reading a
 * missing file gives an empty string, so callers that care must check.
 */
#include "testsupport.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vorntest {

// Passes argv to the program without a shell. One poll loop feeds the input and drains both
// outputs, so neither side can block the other on a full pipe. It ends when both outputs are
// closed, so a background process that inherits them keeps the call waiting.
run_result run(const std::vector<std::string>& argv, const std::string& input,
               const std::vector<std::string>& env) {
    signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not kill the test
    int in[2], out[2], err[2];
    // The copies made by dup2 stay open across exec, while the originals close. Otherwise the
    // child would hold the writing end of its own input and never see it end.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. The message travels through the error pipe into the
        // result, and _exit keeps the child from running the test program's exit handlers.
        dprintf(2, "exec %s: %s\n", args[0], strerror(errno));
        _exit(127);
    }
    // The parent must give up the child's ends, or reading the outputs would never reach their
    // end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    run_result r;
    size_t written = 0;
    int in_fd = in[1];
    if (input.empty()) {
        close(in_fd);
        in_fd = -1;
    } else {
        // Never block on a child that is busy writing its own output.
        fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);
    }
    int out_fd = out[0], err_fd = err[0];
    while (out_fd >= 0 || err_fd >= 0) {
        // Descriptors already closed are -1, which poll ignores.
        struct pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        char buf[65536];
        int* fd_of[2] = {&out_fd, &err_fd};
        std::string* sink[2] = {&r.out, &r.err};
        for (int i = 0; i < 2; ++i) {
            if (*fd_of[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = read(*fd_of[i], buf, sizeof buf);
            if (got > 0) {
                sink[i]->append(buf, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // A read of 0 bytes is the end of the output. An interrupted read leaves the
                // descriptor open for the next round.
                close(*fd_of[i]);
                *fd_of[i] = -1;
            }
        }
        if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t put = write(in_fd, input.data() + written, input.size() - written);
            if (put > 0) written += static_cast<size_t>(put);
            bool would_block = put < 0 && (errno == EAGAIN || errno == EINTR);
            // Closing tells the child that the input is complete. It also happens when the child
            // has stopped reading, since the write then fails instead of raising a signal.
            if ((put <= 0 && !would_block) || written == input.size()) { close(in_fd); in_fd = -1; }
        }
    }
    if (in_fd >= 0) close(in_fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // Follows the shell's convention: a child killed by signal 9 gives 137.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

run_result sh(const std::string& line, const std::string& input) {
    return run({"/bin/sh", "-c", line}, input);
}

static std::string testhost_program() {
    const char* p = getenv("VORN_TESTHOST");
    if (!p) throw std::runtime_error("not inside vornsandbox (VORN_TESTHOST unset)");
    return p;
}

void start_host(const std::string& name) {
    run_result r = run({testhost_program(), "start", name});
    if (r.status != 0) throw std::runtime_error("cannot start test host " + name + ": " + r.err);
}

run_result on_host(const std::string& name, const std::string& line) {
    return run({testhost_program(), "exec", name, "/bin/sh", "-c", line});
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& content, int mode) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
    f.close();
    // Set after writing, so that the umask does not reduce the mode and a read-only mode does not
    // hinder the write.
    chmod(path.c_str(), static_cast<mode_t>(mode));
}

// Tests the condition before the time limit, so a condition that already holds succeeds even with
// a limit of 0.
bool eventually(const std::function<bool()>& done, int guard_seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(guard_seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string make_temp_dir() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/vorntest.XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

// Turns a device name into a single file name: /dev/st0 becomes %2Fdev%2Fst0. The percent sign is
// encoded too, so different devices cannot share a file, and so is a leading dot.
std::string device_fixture(const std::string& device) {
    static const char digits[] = "0123456789ABCDEF";
    std::string name;
    for (size_t i = 0; i < device.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(device[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || (c == '.' && i > 0)) {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += digits[c >> 4];
            name += digits[c & 15];
        }
    }
    return "/etc/vorntest/devices/" + name;
}

void fake_device(const std::string& node, const std::string& fixture) {
    sh("mkdir -p /etc/vorntest/devices \"$(dirname '" + node + "')\" && touch '" + node + "'");
    write_file(device_fixture(node), fixture);
}

std::string device_log(const std::string& device) { return read_file(device_fixture(device) + ".log"); }

std::string source_dir() { return VORN_SOURCE_DIR; }
std::string binary_dir() { return VORN_BINARY_DIR; }

// Gives the minutes after the current one as a comma-separated list that wraps at the hour: at
// 10:58 a count of 3 gives "59,0,1".
std::string next_minutes(int count)
{
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::string minutes;
    for (int ahead = 1; ahead <= count; ++ahead)
        minutes += (ahead > 1 ? "," : "") + std::to_string((local.tm_min + ahead) % 60);
    return minutes;
}

time_t wait_for_next_period(int period)
{
    const time_t start = time(nullptr);
    // The next multiple of the period: 125 with a period of 60 gives 125 - 5 + 60 = 180. A start
    // exactly on 120 also waits for 180.
    const time_t next = start - start % period + period;
    struct timespec began {};
    clock_gettime(CLOCK_MONOTONIC, &began);
    for (;;) {
        const time_t now = time(nullptr);
        if (now >= next) return now;
        struct timespec running {};
        clock_gettime(CLOCK_MONOTONIC, &running);
        // Measured on the monotonic clock, since the clock being waited for may be the one that
        // does not advance.
        if (running.tv_sec - began.tv_sec > 2 * period) {
            fprintf(stderr, "wait_for_next_period: the clock stands still\n");
            exit(1);
        }
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

pid_t start_cron()
{
    const pid_t cron = fork();
    if (cron == 0) {
        // With -f cron stays in the foreground, so the returned pid is that of cron itself and the
        // caller can stop it. If fork fails, the caller gets -1.
        execl("/usr/sbin/cron", "cron", "-f", static_cast<char*>(nullptr));
        _exit(127);
    }
    return cron;
}

}  // namespace vorntest
