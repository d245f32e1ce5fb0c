#include "signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "exclusions.h"
#include "messages.h"
#include "replies.h"
#include "run_state.h"
#include "summary.h"
#include "volume.h"

namespace vorn {

namespace {

volatile std::sig_atomic_t pending_interrupt = 0;
volatile std::sig_atomic_t pending_terminate = 0;

void on_interrupt(int sig) { pending_interrupt = sig; }
void on_terminate(int sig) { pending_terminate = sig; }

void install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void exclude_names() {
    for (;;) {
        message("%s", msg::exclude_prompt);
        flush_messages();
        char line[402];
        if (!std::fgets(line, sizeof line, stdin)) return;
        if (!std::strchr(line, '\n')) {
            // The rest of an over-long line is dropped, never taken as a
            // further name.
            int c;
            while ((c = std::getchar()) != EOF && c != '\n') {
            }
        }
        line[std::strcspn(line, "\n")] = '\0';
        line[400] = '\0';
        if (line[0] == '\0' || std::strcmp(line, "q") == 0) return;
        add_exclusion(line);
        message(msg::excluding_now, line);
    }
}

void interrupt_menu(int sig) {
    flush_carbon_copy();
    bool creating = g_run.create || g_run.append;
    if (!creating && g_vol.pipe_archive) archiver_exit(11);
    message(msg::interrupted, g_run.program_name.c_str(), sig);
    message("%s", msg::interrupt_choices);
    flush_messages();
    switch (ask_number(1)) {
    case 1:
        set_exit_code(11);
        if (creating && !g_vol.switching) backup_summary();
        archiver_exit(11);
    case 2: set_exit_code(11); break;
    case 4: exclude_names(); break;
    case 5: archiver_exit(11);
    default: break;
    }
}

}  // namespace

void install_signal_handlers() {
    struct sigaction old {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old);
    // Broken links to outside commands show up as EPIPE on write.
    signal(SIGPIPE, SIG_IGN);
    if (old.sa_handler == SIG_IGN) {
        g_run.background = true;
        message("%s", msg::background);
        install(SIGTERM, on_terminate);
        signal(SIGHUP, SIG_IGN);
    } else {
        install(SIGINT, on_interrupt);
        install(SIGTERM, on_interrupt);
    }
}

void poll_signals() {
    if (pending_terminate) {
        int sig = pending_terminate;
        pending_terminate = 0;
        set_exit_code(128 + sig);
        message(msg::terminated, sig);
        if (g_run.create || g_run.append) backup_summary();
        archiver_exit(128 + sig);
    }
    if (pending_interrupt) {
        int sig = pending_interrupt;
        pending_interrupt = 0;
        interrupt_menu(sig);
    }
}

}  // namespace vorn
