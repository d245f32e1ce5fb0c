#include "signals.h"

#include <signal.h>
#include <sys/wait.h>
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
bool ending = false;
pid_t shell_child = 0;   // the shell line run_shell waits for

void on_interrupt(int sig) { pending_interrupt = sig; }
void on_terminate(int sig) { pending_terminate = sig; }

// The signals whose handlers are the run's own, and those handlers.
struct installed_handler {
    int sig;
    void (*handler)(int);
};
installed_handler installed[2];
int installed_count = 0;
int window_depth = 0;

void install(int sig, void (*handler)(int), bool restart) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = restart ? SA_RESTART : 0;
    sigaction(sig, &sa, nullptr);
}

void remember(int sig, void (*handler)(int)) {
    install(sig, handler, true);
    if (installed_count < 2) installed[installed_count++] = {sig, handler};
}

// Sets the restart flag of the run's own handlers; a handler someone else
// put in place meanwhile (double buffering takes SIGTERM) is left alone.
void set_restart(bool restart) {
    int saved = errno;
    for (int i = 0; i < installed_count; ++i) {
        struct sigaction now {};
        if (sigaction(installed[i].sig, nullptr, &now) == 0 && now.sa_handler == installed[i].handler)
            install(installed[i].sig, installed[i].handler, restart);
    }
    errno = saved;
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

// A further interrupt or terminate signal while the menu is open is held
// back and discarded afterwards.
class menu_signals_held {
public:
    menu_signals_held() {
        sigemptyset(&held_);
        sigaddset(&held_, SIGINT);
        sigaddset(&held_, SIGTERM);
        sigprocmask(SIG_BLOCK, &held_, &before_);
    }
    ~menu_signals_held() {
        sigset_t waiting;
        sigpending(&waiting);
        for (int i = 0; i < installed_count; ++i) {
            if (!sigismember(&waiting, installed[i].sig)) continue;
            struct sigaction now {};
            sigaction(installed[i].sig, nullptr, &now);
            signal(installed[i].sig, SIG_IGN);   // drops the held delivery
            sigaction(installed[i].sig, &now, nullptr);
        }
        sigprocmask(SIG_SETMASK, &before_, nullptr);
    }

private:
    sigset_t held_, before_;
};

void interrupt_menu(int sig) {
    flush_carbon_copy();
    bool creating = g_run.create || g_run.append;
    if (!creating && g_vol.pipe_archive) {
        run_ending();
        archiver_exit(11);
    }
    int choice;
    {
        menu_signals_held held;
        message(msg::interrupted, g_run.program_name.c_str(), sig);
        message("%s", msg::interrupt_choices);
        flush_messages();
        choice = ask_number(1);
        if (choice == 4) exclude_names();
    }
    switch (choice) {
    case 1:
        set_exit_code(11);
        run_ending();
        if (creating && !g_vol.switching) backup_summary();
        archiver_exit(11);
    case 2: set_exit_code(11); break;
    case 5: run_ending(); archiver_exit(11);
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
    installed_count = 0;
    if (old.sa_handler == SIG_IGN) {
        g_run.background = true;
        message("%s", msg::background);
        remember(SIGTERM, on_terminate);
        signal(SIGHUP, SIG_IGN);
    } else {
        remember(SIGINT, on_interrupt);
        remember(SIGTERM, on_interrupt);
    }
}

void run_ending() {
    ending = true;
    // A shell line the run was waiting for when it was ended goes, too.
    if (shell_child > 0) kill(shell_child, SIGTERM);
    shell_child = 0;
}

bool signal_pending() { return pending_terminate || pending_interrupt; }

interrupt_window::interrupt_window() {
    if (window_depth++ == 0) set_restart(false);
}

interrupt_window::~interrupt_window() {
    if (--window_depth == 0) set_restart(true);
}

void poll_signals() {
    if (ending && signal_pending()) {
        // The run is already on its way out, perhaps blocked in that very
        // clean-up: this signal ends it at once.
        flush_messages();
        _exit(pending_terminate ? 128 + pending_terminate : exit_code() ? exit_code() : 11);
    }
    if (pending_terminate) {
        int sig = pending_terminate;
        pending_terminate = 0;
        set_exit_code(128 + sig);
        run_ending();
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

int run_shell(const std::string& line) {
    struct sigaction ignore {}, saved_int {}, saved_quit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_int);
    sigaction(SIGQUIT, &ignore, &saved_quit);
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        sigaction(SIGINT, &saved_int, nullptr);
        sigaction(SIGQUIT, &saved_quit, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    shell_child = child;
    if (child > 0 && interruptible([&] { return waitpid(child, &status, 0); }) < 0) status = -1;
    shell_child = 0;
    sigaction(SIGINT, &saved_int, nullptr);
    sigaction(SIGQUIT, &saved_quit, nullptr);
    return status;
}

}  // namespace vorn
