// Terminals for tests of full-screen programs, without a real terminal.
//
// pty_terminal: a pseudo-terminal of a given size. Its terminal side is
// where a program reads keys and writes the screen; everything written
// there is read from the master side all the time (a terminal that nobody
// reads would block the writer) and kept. Keys are written to the master
// side as a terminal sends them.
//
// pty_program: a program started on its own pty as its controlling
// terminal (standard input and output; standard error goes to a pipe of its
// own, so that what it says there can be read apart from the screen).
//
// Waits are generous (other builds share the machine): a wait that times
// out fails the test, it does not hang it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace uitest {

class pty_terminal {
public:
    pty_terminal(int columns = 80, int rows = 25);
    ~pty_terminal();
    pty_terminal(const pty_terminal&) = delete;
    pty_terminal& operator=(const pty_terminal&) = delete;

    // The terminal side (for the program) and the master side.
    int terminal_fd() const { return slave_; }
    int master_fd() const { return master_; }
    // Bytes as typed on the terminal's keyboard.
    void type(const std::string& bytes);
    // Everything written to the terminal so far.
    std::string output() const;
    // Waits until the output holds the text (after the given offset);
    // false on timeout.
    bool wait_output(const std::string& text, int seconds = 60, size_t from = 0) const;
    // Waits until every byte written to the terminal so far has been read
    // (at most the given seconds): once a program ended, all it wrote.
    void settle(int seconds = 60) const;
    // The terminal's modes now.
    struct termios modes() const;
    // The master side goes away: the terminal hangs up.
    void close_master();

private:
    void read_loop();

    int master_ = -1, slave_ = -1;
    int stop_pipe_[2] = {-1, -1};
    std::thread reader_;
    mutable std::mutex mutex_;
    mutable std::condition_variable grew_;
    std::string output_;
    bool reader_idle_ = false;  // the reader waits, all it read is in output_
};

class pty_program {
public:
    // argv[0] is a path. env entries NAME=value are added; "NAME" alone
    // removes NAME. ignore_hangup starts the program with SIGHUP ignored.
    pty_program(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                int columns = 80, int rows = 25, bool ignore_hangup = false);
    ~pty_program();

    pty_terminal& terminal() { return terminal_; }
    void type(const std::string& bytes) { terminal_.type(bytes); }
    bool wait_output(const std::string& text, int seconds = 60) { return terminal_.wait_output(text, seconds); }
    void signal(int sig);
    // The exit status, or 128 + the signal that ended it; -1 when it did not
    // end in time (it is killed then).
    int wait(int seconds = 120);
    // Its standard error (complete once it ended).
    std::string err();
    pid_t pid() const { return pid_; }

private:
    pty_terminal terminal_;
    pid_t pid_ = -1;
    int err_fd_ = -1;
    std::string err_;
    int status_ = -1;
    bool ended_ = false;
};

}  // namespace uitest
