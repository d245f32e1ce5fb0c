/*
 * Gets the operator's answers, one line for each question. A read opens its own descriptor, takes
 * one line, closes the descriptor and records in a shared flag whether an answer came, so the flag
 * describes the latest read only. The asking functions add defaults and the carbon copy on top of
 * that; in background mode the yes/no question returns its default without reading and leaves the
 * flag alone.
 */
#include "replies.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "messages.h"
#include "run_state.h"
#include "signals.h"

namespace vorn {

bool g_error_recovery = false;

namespace {

bool g_reply_missing = false;

constexpr const char* listen_pipe = "/dev/vorn_listen";

// Opens the source of one answer; -1 when there is none.
int open_reply_source() {
    if (g_run.background) {
        if (access(listen_pipe, R_OK) == 0) {
            message("%s", msg::put_reply);
            message("%s", msg::put_reply_example);
            flush_messages();
            // The open waits for a writer: a signal ends that wait.
            int fd = interruptible([] { return open(listen_pipe, O_RDONLY | O_CLOEXEC); });
            if (fd >= 0) return fd;
        }
        message("%s", msg::no_reply_background);
        return -1;
    }
    const bool input_terminal = isatty(0) != 0;
    if ((input_terminal && !isatty(1)) || (!input_terminal && g_run.names_stream == stdin)) {
        message("%s", msg::no_terminal_answer);
        return -1;
    }
    // A duplicate, so that the caller can close what it was given while standard input stays open.
    // Both share one read position, so the next question continues with the next line.
    int fd = dup(0);
    if (fd < 0) error_message("%s", msg::no_terminal);
    return fd;
}

// One line (newline excluded, at most max characters kept); false when the
// source ended before any character.
bool read_line(int fd, std::string& line, std::size_t max) {
    line.clear();
    bool any = false;
    char c;
    // Reading byte by byte takes nothing beyond the newline, which would be lost to the next
    // question. Characters over max are still consumed, so the rest of a long line does not become
    // the next answer.
    while (interruptible([&] { return read(fd, &c, 1); }) == 1) {
        any = true;
        if (c == '\n') break;
        if (line.size() < max) line += c;
    }
    return any;
}

}  // namespace

std::string read_reply_line(std::size_t max) {
    int fd = open_reply_source();
    g_reply_missing = fd < 0;
    if (fd < 0) return "";
    std::string line;
    g_reply_missing = !read_line(fd, line, max);
    close(fd);
    return line;
}

bool last_reply_missing() { return g_reply_missing; }

int read_reply(int default_answer) {
    int fd = open_reply_source();
    g_reply_missing = fd < 0;
    if (fd < 0) return default_answer;
    std::string line;
    bool any = read_line(fd, line, 80);
    close(fd);
    g_reply_missing = !any;
    if (!any && !isatty(0)) message("%s", msg::no_terminal_answer);
    if (!any || line.empty()) return default_answer;
    // "y" returns 121, its character code, but "7" goes on to strtol and returns 7, not the code
    // of the digit.
    if (line.size() == 1 && !std::isdigit(static_cast<unsigned char>(line[0])))
        return static_cast<unsigned char>(line[0]);
    long n = std::strtol(line.c_str(), nullptr, 10);
    if (n < 0) return default_answer;
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

int ask_char(int default_answer) {
    int a = read_reply(default_answer);
    carbon_copy_only("%c\n", a);
    return a;
}

int ask_number(int default_answer) {
    int a = read_reply(default_answer);
    carbon_copy_only("%d\n", a);
    return a;
}

bool ask_yes_no(bool default_yes) {
    if (g_run.background) {
        message(msg::default_answer, default_yes ? "y" : "n");
        return default_yes;
    }
    int a = ask_char('n');
    return a == 'y' || a == 'Y';
}

// Consent lasts: once given, later prompts say "continue" instead of "attempt". In background mode
// the default of no applies, so recovery is declined and code is set.
bool ask_error_recovery(int code) {
    message(msg::error_recovery, g_error_recovery ? "continue" : "attempt");
    if (!ask_yes_no(false)) {
        set_exit_code(code);
        return false;
    }
    g_error_recovery = true;
    return true;
}

bool operator_at_terminal() { return isatty(0) && isatty(1); }

void continue_prompt() {
    if (g_run.background || !operator_at_terminal()) return;
    message("%s", msg::press_return);
    flush_messages();
    ask_char('\r');
}

}  // namespace vorn
