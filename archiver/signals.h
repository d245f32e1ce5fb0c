// Signals: the handlers only record what arrived; the work they start (the
// interrupt menu, ending the run) runs at safe points of the main loops,
// which call poll_signals(), and inside every call that can block without
// end (a read or write on a pipe, a terminal or a tape, the open of a named
// pipe, a wait for a child or a lock), which is made through interruptible().
#pragma once

#include <cerrno>
#include <string>

namespace vorn {

// Installs the handlers of the run: background mode when SIGINT was already
// ignored (started in the background, or -zBG).
void install_signal_handlers();

// Runs the pending signal work; may end the run. Once the run is ending
// (run_ending), a further signal ends the process at once with its status.
void poll_signals();

// Marks the start of the run's end (summary, exit routine): from here a
// signal no longer starts clean-up of its own.
void run_ending();

// While a window is open the run's handlers interrupt a blocking system call
// (EINTR) instead of letting it restart. Windows nest.
class interrupt_window {
public:
    interrupt_window();
    ~interrupt_window();
    interrupt_window(const interrupt_window&) = delete;
    interrupt_window& operator=(const interrupt_window&) = delete;
};

// True when a signal arrived that poll_signals has not acted on yet.
bool signal_pending();

// Makes a blocking call (returning a negative value and errno on failure) so
// that a signal ends its wait: the signal is acted on (the interrupt menu,
// or the end of the run) and, when the run goes on, the call is made again.
template <class Call>
auto interruptible(Call call) -> decltype(call()) {
    for (;;) {
        poll_signals();
        interrupt_window open;
        if (signal_pending()) continue;
        auto result = call();
        if (!(result < 0 && errno == EINTR)) return result;
    }
}

// Runs a shell line like system(3) (the same status; SIGINT and SIGQUIT
// ignored meanwhile), but a signal ends the wait; when the run ends there,
// the shell is sent SIGTERM.
int run_shell(const std::string& line);

}  // namespace vorn
