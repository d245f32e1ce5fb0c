/*
 * Records the first stop signal and passes SIGTERM on to the running command groups. The handler
 * and the normal code share only received and the groups table, both of volatile sig_atomic_t,
 * which a handler may access. A starter of commands holds the signals across fork and
 * track_command_group, so no new group escapes the handler.
 */
#include "base/stop_signals.h"

#include <cerrno>
#include <csignal>

namespace {

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
// More commands than this never run at once in one process of the suite.
constexpr int GROUPS_MAX = 64;

volatile std::sig_atomic_t received = 0;
volatile std::sig_atomic_t groups[GROUPS_MAX];

void on_stop(int sig)
{
    // kill can change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    if (received == 0)
        received = sig;
    // 0 marks a free slot. A negative process id makes kill address the whole group.
    for (int i = 0; i < GROUPS_MAX; ++i)
        if (groups[i] > 0)
            kill(-static_cast<pid_t>(groups[i]), SIGTERM);
    errno = saved;
}

sigset_t stop_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : STOP_SIGNALS)
        sigaddset(&set, sig);
    return set;
}

}  // namespace

void catch_stop_signals()
{
    struct sigaction action {};
    action.sa_handler = on_stop;
    // Keeps one stop signal from interrupting the handling of another, so the test and the setting
    // of received stay together.
    action.sa_mask = stop_set();
    action.sa_flags = 0;
    for (int sig : STOP_SIGNALS)
        sigaction(sig, &action, nullptr);
}

int stop_signal()
{
    return received;
}

void track_command_group(pid_t group)
{
    if (group <= 0)
        return;
    for (int i = 0; i < GROUPS_MAX; ++i)
        if (groups[i] == 0) {
            groups[i] = group;
            return;
        }
}

void untrack_command_group(pid_t group)
{
    for (int i = 0; i < GROUPS_MAX; ++i)
        if (groups[i] == group)
            groups[i] = 0;
}

stop_signals_held::stop_signals_held()
{
    const sigset_t set = stop_set();
    sigprocmask(SIG_BLOCK, &set, &before_);
}

stop_signals_held::~stop_signals_held()
{
    restore_mask();
}

void stop_signals_held::restore_mask() const
{
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}

void release_stop_signals_in_child()
{
    // Must run before restore_mask: a signal still pending is delivered on unblocking and would
    // otherwise run on_stop in the child.
    for (int sig : STOP_SIGNALS) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == on_stop)
            signal(sig, SIG_DFL);
    }
}
