// The archiver's helper threads (the member coder, the disk reader): one
// of each kind per process, started at its first use with a state that is
// never freed, since the run may end (exit) while the thread still works
// on it. A child process of the archiver, which has none of the parent's
// threads, starts its own. The threads block every signal: those stay the
// archiver's own thread's to act on.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace vorn {

// The worker of this kind of this process: current when it is this
// process's, else a new state (with owner set) and its thread running
// work. Null when the process can have no more threads.
template <class State>
State* process_worker(State*& current, void (*work)(State*)) {
    static pid_t failed_in = -1;
    if (current && current->owner == getpid()) return current;
    if (failed_in == getpid()) return nullptr;
    State* s = new State;
    s->owner = getpid();
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        std::thread(work, s).detach();
    } catch (const std::system_error&) {
        delete s;   // no thread has seen it
        s = nullptr;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!s) {
        failed_in = getpid();
        return nullptr;
    }
    current = s;
    return s;
}

}  // namespace vorn
