// The outside recording program: a /bin/sh command reading the archive
// stream on its standard input until end of file and exiting 0 when the
// medium is written.
//
// The spooler feeds it through a pipe whose write end is non-blocking and
// keeps a read end of that pipe for itself. The recorder ending therefore
// never shows as a broken pipe (nor kills the spooler with SIGPIPE):
// watch child_events() beside input(), then ask ended(). The kept read end
// tells what the program left unread when it ended, so a program that
// exits 0 before taking the whole stream is seen as the failure it is.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// How a recording program ended.
struct recorder_end {
    bool signalled = false;  // killed by a signal
    int status = 0;          // exit status when not signalled
};

// Readable when a child of this process has ended. The first call installs
// the SIGCHLD handler that feeds it; -1 when its pipe cannot be made.
int child_events();
// Empties child_events() after it was readable.
void drain_child_events();

class recorder {
public:
    recorder() = default;
    ~recorder();
    recorder(const recorder&) = delete;
    recorder& operator=(const recorder&) = delete;

    // Starts command (after a one-second pause in the child, as recorders
    // expect their input to be ready) with the pipe as its standard input.
    // The child gets the default SIGPIPE, an empty signal mask and no
    // descriptor above 2 but the pipe. false when no pipe or process could
    // be made.
    bool start(const std::string& command);

    int input() const { return input_; }
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // true once the program has ended (then end() says how); with wait the
    // call blocks until it has.
    bool ended(bool wait);
    const recorder_end& end() const { return end_; }

    // Bytes still in the pipe that the program did not read.
    size_t unread() const;

    // Closes the write end: the program sees end of file.
    void close_input();

    // Writes all of data, waiting while the pipe is full. 0 when written,
    // 1 when the program ended first, -1 on a write failure (errno).
    int feed(const char* data, size_t len);

private:
    pid_t pid_ = 0;
    int input_ = -1;
    int kept_output_ = -1;
    recorder_end end_;
};

// The recorder command of a resource's slot, "exit 59" when it has none.
std::string recorder_command(const char* write_command);
