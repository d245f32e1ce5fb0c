// The terminal guard.
#include "curses/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "curses/display.h"

// Last: its macros would rename the toolkit's members.
#include <curses.h>

namespace {

// Taken over unless ignored: the signals a user or the system sends to
// end the program.
const int GUARDED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
// Taken over only while they have their default action, which ends the
// program: a fault, an abort, Ctrl-\ from a shell, a limit reached. A
// handler of the program's own stays.
const int FATAL_SIGNALS[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS,
                             SIGXCPU, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};

// Read by the signal handlers: plain data, set before armed.
struct guard_state {
    volatile sig_atomic_t armed = 0;
    pid_t owner = 0;
    int in_fd = -1, out_fd = -1;
    struct termios shell {};
    char reset[512] = {};
    size_t reset_length = 0;
    curses_display* display = nullptr;
} guard;

bool installed = false;

void append_reset(const char* capability)
{
    const char* s = tigetstr(const_cast<char*>(capability));
    if (s == nullptr || s == reinterpret_cast<const char*>(-1))
        return;
    const size_t n = strlen(s);
    if (guard.reset_length + n >= sizeof guard.reset)
        return;
    memcpy(guard.reset + guard.reset_length, s, n);
    guard.reset_length += n;
}

// Async-signal-safe: termios and one write.
void restore_raw()
{
    if (!guard.armed || getpid() != guard.owner)
        return;
    guard.armed = 0;
    tcsetattr(guard.in_fd, TCSANOW, &guard.shell);
    if (guard.reset_length > 0) {
        ssize_t ignored = write(guard.out_fd, guard.reset, guard.reset_length);
        (void)ignored;
    }
}

// The default action comes once the handler returns: a signal that was
// sent is pending then, a fault happens again at the same instruction.
void on_signal(int sig)
{
    const int saved_errno = errno;
    restore_raw();
    signal(sig, SIG_DFL);
    errno = saved_errno;
    raise(sig);
}

void take_over(int sig, bool only_default)
{
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
        return;
    if (only_default && ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL))
        return;
    struct sigaction act {};
    act.sa_handler = on_signal;
    sigemptyset(&act.sa_mask);
    for (int other : GUARDED_SIGNALS)
        sigaddset(&act.sa_mask, other);
    sigaction(sig, &act, nullptr);
}

void at_exit()
{
    if (guard.armed && getpid() == guard.owner && guard.display != nullptr)
        guard.display->shutdown();
}

}  // namespace

void terminal_guard_install()
{
    if (installed)
        return;
    installed = true;
    for (int sig : GUARDED_SIGNALS)
        take_over(sig, false);
    for (int sig : FATAL_SIGNALS)
        take_over(sig, true);
    atexit(at_exit);
}

void terminal_guard_arm(curses_display* display, int in_fd, int out_fd, const void* shell)
{
    guard.armed = 0;
    guard.owner = getpid();
    guard.in_fd = in_fd;
    guard.out_fd = out_fd;
    memcpy(&guard.shell, shell, sizeof guard.shell);
    guard.display = display;
    guard.reset_length = 0;
    // What endwin sends: the cursor to the last line, plain attributes, the
    // cursor visible, the keypad off, out of the alternate screen.
    const char* cup = tigetstr(const_cast<char*>("cup"));
    if (cup != nullptr && cup != reinterpret_cast<const char*>(-1)) {
        const char* to_last = tiparm(cup, LINES - 1, 0);
        if (to_last != nullptr && strlen(to_last) < 64) {
            memcpy(guard.reset, to_last, strlen(to_last));
            guard.reset_length = strlen(to_last);
        }
    }
    for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"})
        append_reset(capability);
    guard.armed = 1;
}

void terminal_guard_disarm()
{
    guard.armed = 0;
}

void terminal_hangup()
{
    if (guard.armed && guard.display != nullptr && getpid() == guard.owner)
        guard.display->shutdown();
    struct sigaction old {};
    if (sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
        signal(SIGHUP, SIG_DFL);
        raise(SIGHUP);
    }
    exit(128 + SIGHUP);
}
