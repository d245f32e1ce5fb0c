// Running the archiver: the command line on the operation's machine, the
// reading loop over its output (and standard input for an interactive
// operation), the end of the run and its result.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "archop/archop.h"
#include "base/base.h"
#include "base/stop_signals.h"
#include "base/strutil.h"
#include "logger/logger.h"
#include "run/output_lines.h"
#include "run/run.h"
#include "run/texts.h"
#include "runner/unicmd.h"

using namespace run_text;

namespace {

std::string last_command;

constexpr size_t READ_CHUNK = 65536;
// The archiver writes most of its output a line at a time (a verification
// gathers its lines into writes of up to 4 KB). A reader waiting in
// select() is woken for every line, and those wake-ups cost the archiver
// more than the lines themselves; after a read that found little, the
// loop lets the output gather for this long (the pipe is made large enough
// to hold it) before it waits again.
constexpr long GATHER_NANOSECONDS = 2L * 1000 * 1000;
constexpr int OUTPUT_PIPE_SIZE = 1 << 20;

const char* operation_word(int kind) {
    switch (kind) {
    case OP_KIND_BACKUP: return "Backup";
    case OP_KIND_VERIFY: return "Verify";
    case OP_KIND_RESTORE: return "Restore";
    case OP_KIND_LISTING: return "Listing";
    default: return "Operation";
    }
}

// Standard input that select() calls readable but that holds nothing is
// at its end: there is nothing to tell the callback, now or later.
bool input_ended(int fd) {
    int available = 0;
    return ioctl(fd, FIONREAD, &available) == 0 && available == 0;
}

}  // namespace

const std::string& last_archiver_command() { return last_command; }

int run_operation(archop* op, const char* command) {
    op->event_ = op_event{};
    op->file_info_ = op_file_info{};
    op->totals_ = op_totals{};
    op->pending_name_.clear();
    op->summary_open_ = 0;
    op->short_reads_ = 0;
    op->summary_text_.clear();
    op->message_count_ = 0;
    op->exit_status_ = 0;
    op->line_files_ = 0;
    op->line_files_known_ = 0;
    op->line_result_ = 0;

    last_command = command != nullptr ? command : "";
    const std::string line = format_text(COMMAND_LINE, last_command.c_str());
    vtrace(TRACE_ALWAYS, TRACE_COMMAND, last_command.c_str());
    unicmd runner;
    runner.set_use_rsh(1);

    if (!op->callback_mode_) {
        vtrace(TRACE_ARCHOP, "%s", TRACE_INTERACTIVE);
        const int status = runner.run_remote(op->machine_.c_str(), line);
        op->log_line(status);
        return status;
    }

    vtrace(TRACE_ARCHOP, "%s", TRACE_CALLBACK);
    if (op->open_pipes() != 0) {
        op->fail(PIPES_NOT_OPENED);
        op->log_line(200);
        return OP_PIPES_NOT_OPENED;
    }
    op->notify(EVENT_STATUS, TRANSFER_IN_PROGRESS);

    int result = 0;
    int output = -1;
    if (runner.run(op->machine_.c_str(), line, &output) != 0 || output < 0) {
        op->fail(NOT_STARTED);
        result = OP_PREPARATION_FAILED;
    } else {
        op->output_fd_ = output;
        fcntl(output, F_SETPIPE_SZ, OUTPUT_PIPE_SIZE);
        output_lines lines;
        bool watch_input = op->interactive_ != 0;
        std::string chunk(READ_CHUNK, '\0');
        for (;;) {
            // A stop signal that came before the archiver was tracked, or
            // between two waits, ends the run like a stopping callback.
            if (stop_signal() != 0) {
                result = OP_CANCELLED;
                break;
            }
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(output, &ready);
            if (watch_input) FD_SET(STDIN_FILENO, &ready);
            const int n = select((output > STDIN_FILENO ? output : STDIN_FILENO) + 1, &ready, nullptr, nullptr,
                                 nullptr);
            if (n <= 0) {
                op_event interrupted;
                interrupted.code = EVENT_STATUS;
                if ((result = op->deliver_event(&interrupted)) != 0) break;
                continue;
            }
            if (watch_input && FD_ISSET(STDIN_FILENO, &ready)) {
                if (input_ended(STDIN_FILENO)) {
                    watch_input = false;
                } else {
                    op_event keyboard;
                    keyboard.code = EVENT_STATUS;
                    keyboard.keyboard = 1;
                    if ((result = op->deliver_event(&keyboard)) != 0) break;
                }
            }
            if (!FD_ISSET(output, &ready)) continue;
            const ssize_t got = read(output, &chunk[0], chunk.size());
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) break;
            result = lines.feed(chunk.data(), static_cast<size_t>(got),
                                [op](const char* text) { return op->parse_line(text); });
            if (result != 0) break;
            if (static_cast<size_t>(got) < chunk.size() / 2) {
                const timespec gather{0, GATHER_NANOSECONDS};
                nanosleep(&gather, nullptr);
            }
        }
        op->output_fd_ = -1;

        // A run that went to its end has nothing left but stragglers of its
        // process group; a stopped backup still writes its summary on
        // SIGTERM; any other stopped run ends at once.
        const int kill_mode = result == 0 || op->op_kind_ == OP_KIND_BACKUP ? 1 : 2;
        op->exit_status_ = runner.wait(kill_mode);

        if (result == 0) {
            int refused = 0;
            if (lines.has_pending()) refused |= op->parse_line(lines.take_pending().c_str());
            refused |= op->parse_line(nullptr);
            result = refused != 0 ? OP_CANCELLED : op->exit_status_;
        } else {
            result = OP_CANCELLED;
        }
        if (result == OP_CANCELLED && stop_signal() != 0)
            op->fail(format_text(STOPPED_BY_SIGNAL, operation_word(op->op_kind_), stop_signal()).c_str());
        else if (result == OP_CANCELLED)
            op->fail(format_text(CANCELLED, operation_word(op->op_kind_)).c_str());
    }

    if (op->rpipe_fd_ >= 0 || op->wpipe_fd_ >= 0) op->close_pipes();
    op->notify(EVENT_STATUS, FINISHING);
    op->log_line(result);
    return result;
}
