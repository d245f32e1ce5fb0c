/*
 * Gives tests a pseudo-terminal and a way to run a program on it. A reader thread in pty_terminal
 * moves what arrives at the master side into output_, and mutex_ guards that text, the idle flag
 * and the changes of master_ that the thread must see. wait_output sleeps on grew_ until the text
 * turns up, and settle polls until nothing is unread. pty_program forks a child with the terminal
 * side as standard input and output, and wait() must have seen its end before err() is complete.
 */
#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace uitest {

pty_terminal::pty_terminal(int columns, int rows)
{
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error(std::string("openpty: ") + strerror(errno));
    // Without close-on-exec a started program would inherit the master side, and closing it here
    // would no longer hang up the terminal. The copies dup2 makes for the child do not carry the
    // flag.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    if (pipe2(stop_pipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Started last, because the loop uses the descriptors opened above.
    reader_ = std::thread([this] { read_loop(); });
}

pty_terminal::~pty_terminal()
{
    // The byte wakes the reader out of poll. It must be joined before the descriptors it polls are
    // closed.
    if (write(stop_pipe_[1], "x", 1) < 0) {
    }
    reader_.join();
    close(stop_pipe_[0]);
    close(stop_pipe_[1]);
    if (master_ >= 0)
        close(master_);
    close(slave_);
}

void pty_terminal::read_loop()
{
    for (;;) {
        int master;
        {
            // Fetched anew in each round, as close_master may have set it to -1 meanwhile.
            std::lock_guard<std::mutex> lock(mutex_);
            master = master_;
        }
        struct pollfd fds[2] = {{stop_pipe_[0], POLLIN, 0}, {master, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            reader_idle_ = true;
        }
        // Without a master only the stop pipe is polled. The 200 ms limit lets the loop notice a
        // master closed during the wait.
        const int n = poll(fds, master >= 0 ? 2 : 1, 200);
        {
            // Cleared before the read below: bytes already taken from the pty but not yet in
            // output_ would otherwise look to settle() as if all had arrived.
            std::lock_guard<std::mutex> lock(mutex_);
            reader_idle_ = false;
        }
        if (n < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN)
            return;
        if (master < 0 || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[8192];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            output_.append(buffer, static_cast<size_t>(got));
            grew_.notify_all();
        } else if (got < 0 && errno == EIO) {
            // Nobody holds the terminal side open now; look again later.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

void pty_terminal::type(const std::string& bytes)
{
    size_t done = 0;
    // A write may take only part of the bytes, so the rest is sent in further rounds.
    while (done < bytes.size()) {
        const ssize_t put = write(master_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw std::runtime_error(std::string("writing to the terminal: ") + strerror(errno));
        done += static_cast<size_t>(put);
    }
}

std::string pty_terminal::output() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
}

bool pty_terminal::wait_output(const std::string& text, int seconds, size_t from) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The search starts at offset from: in "abcabc" with from = 1, "abc" is found at 3. The size
    // test makes even an empty text wait for output beyond from.
    return grew_.wait_for(lock, std::chrono::seconds(seconds),
                          [&] { return output_.size() > from && output_.find(text, from) != std::string::npos; });
}

void pty_terminal::settle(int seconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        int unread = 0;
        // Both conditions are needed: an empty pty queue alone could mean that the reader still
        // holds the last bytes. Passing the deadline returns too, without telling the caller.
        if (master_ < 0 || (reader_idle_ && ioctl(master_, FIONREAD, &unread) == 0 && unread == 0) ||
            std::chrono::steady_clock::now() > deadline)
            return;
        // The reader needs the mutex to store what it read, so it is released during the sleep.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lock.lock();
    }
}

struct termios pty_terminal::modes() const
{
    // Asked of the terminal side, which stays open after close_master().
    struct termios t {};
    tcgetattr(slave_, &t);
    return t;
}

void pty_terminal::close_master()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (master_ >= 0)
        close(master_);
    master_ = -1;
}

pty_program::pty_program(const std::vector<std::string>& argv, const std::vector<std::string>& env, int columns,
                         int rows, bool ignore_hangup)
    : terminal_(columns, rows)
{
    // Everything the child needs is made before the fork: the reader
    // thread may hold the allocator's lock at that moment.
    std::vector<std::string> environment;
    // With env {"TERM=xterm", "LANG"} both inherited entries are dropped here, and the loop after
    // this one adds back only TERM=xterm.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& change : env)
            replaced = replaced || change.substr(0, change.find('=')) == name;
        if (!replaced)
            environment.push_back(entry);
    }
    for (const std::string& change : env)
        if (change.find('=') != std::string::npos)
            environment.push_back(change);
    std::vector<char*> envp, args;
    // The pointers refer into the strings of environment and argv, so neither may change before
    // execve.
    for (std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int tty = terminal_.terminal_fd();

    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A process can take a controlling terminal only as leader of a session that has none, so
        // setsid comes before TIOCSCTTY.
        setsid();
        ioctl(tty, TIOCSCTTY, 0);
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(err[1], 2);
        // Ignored signals and the signal mask survive execve, so the child must not keep the test
        // process's settings. An ignored SIGHUP reaches the program the same way.
        for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGQUIT})
            ::signal(sig, SIG_DFL);
        ::signal(SIGHUP, ignore_hangup ? SIG_IGN : SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(args[0], args.data(), envp.data());
        // Reached only when execve failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent; wait() then returns 127.
        _exit(127);
    }
    // With the parent's write end open, reading in err() would never come to an end of file.
    close(err[1]);
    err_fd_ = err[0];
}

pty_program::~pty_program()
{
    // A program still running is killed and reaped here, before the terminal_ member goes away.
    if (!ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (err_fd_ >= 0)
        close(err_fd_);
}

void pty_program::signal(int sig)
{
    kill(pid_, sig);
}

int pty_program::wait(int seconds)
{
    if (ended_)
        return status_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int raw = 0;
    for (;;) {
        const pid_t r = waitpid(pid_, &raw, WNOHANG);
        if (r == pid_)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &raw, 0);
            ended_ = true;
            status_ = -1;
            return status_;
        }
        // Keep its standard error flowing while it runs.
        struct pollfd fd = {err_fd_, POLLIN, 0};
        if (poll(&fd, 1, 20) > 0) {
            char buffer[4096];
            const ssize_t got = read(err_fd_, buffer, sizeof buffer);
            if (got > 0)
                err_.append(buffer, static_cast<size_t>(got));
        }
    }
    ended_ = true;
    // An exit with 44 gives 44; an end by SIGTERM, signal 15, gives 143.
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
}

std::string pty_program::err()
{
    // The rest of the pipe is drained once after the end, and later calls return the kept text.
    // Before that, only what wait() has collected so far is returned.
    if (ended_ && err_fd_ >= 0) {
        char buffer[4096];
        ssize_t got;
        while ((got = read(err_fd_, buffer, sizeof buffer)) > 0)
            err_.append(buffer, static_cast<size_t>(got));
        close(err_fd_);
        err_fd_ = -1;
    }
    return err_;
}

}  // namespace uitest
