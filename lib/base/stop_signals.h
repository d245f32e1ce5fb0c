// Stopping a program that runs others: SIGTERM, SIGINT and SIGHUP.
//
// A program that starts commands owns them. After catch_stop_signals() such
// a signal no longer ends the program at once: the first one is kept
// (stop_signal()), every command group the command runner started and has
// not yet waited for gets SIGTERM, and the system call the program is
// blocked in returns with EINTR. The program then ends its run through its
// usual exits (pipes and scripts removed, media released, the run recorded
// as failed) instead of leaving its children blocked for ever.
//
// Commands the program starts get the default handling of these signals
// back at exec. Without catch_stop_signals() nothing here changes how a
// program ends.
#pragma once

#include <signal.h>
#include <sys/types.h>

// Installs the handler for SIGTERM, SIGINT and SIGHUP (no restart of
// interrupted system calls).
void catch_stop_signals();
// The first stop signal received, 0 when none.
int stop_signal();

// The process groups of running commands (kept for the handler). The
// command runner adds each group it starts and drops it once the group has
// ended. Adding fails silently when the table is full.
void track_command_group(pid_t group);
void untrack_command_group(pid_t group);

// Blocks the stop signals for the life of the object, so that a command
// started meanwhile is tracked before the handler can miss it.
class stop_signals_held {
public:
    stop_signals_held();
    ~stop_signals_held();
    // In a child forked meanwhile, before exec: the signal mask as it was
    // before the object blocked the stop signals (a mask is kept across
    // exec).
    void restore_mask() const;
    stop_signals_held(const stop_signals_held&) = delete;
    stop_signals_held& operator=(const stop_signals_held&) = delete;

private:
    sigset_t before_;
};

// In a child between fork and exec, while the stop signals are held: those
// this process catches back to their default (an ignored one stays
// ignored), so that one arriving before the exec ends the child.
void release_stop_signals_in_child();
