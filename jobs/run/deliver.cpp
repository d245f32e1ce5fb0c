// Events to the progress callback (or the console answers in its place)
// and the operation line of a run.
#include <cstdlib>
#include <string>

#include "archop/archop.h"
#include "base/strutil.h"
#include "logger/logger.h"
#include "run/texts.h"
#include "summary/vorn_summary.h"

using namespace run_text;

namespace {

constexpr int ANSWER_LINE_MAX = 5000;

}  // namespace

// A volume request is bracketed: the state from begin_volume_request goes to
// finish_volume_request, whose result replaces that of the callback. Totals are recorded before
// the callback runs, so it sees the completed event.
int archop::deliver_event(op_event* event) {
    int request_state = 0;
    if (event->volume_request) request_state = begin_volume_request(event);
    if (op_totals* totals = event->totals) {
        if (summary_ != nullptr) {
            if (totals->text != nullptr && *totals->text != '\0') summary_->add_detail("%s", totals->text);
            summary_->add_files(static_cast<long>(totals->files));
        }
        line_files_ = static_cast<int>(totals->files);
        line_files_known_ = 1;
        // Fills in the operation's status only where the sender left 0; a status already set is
        // kept.
        if (totals->exit_status == 0) totals->exit_status = exit_status_;
    }
    event->operation = this;
    int result = callback_ != nullptr ? callback_(event) : console_answer(event);
    if (event->volume_request) result = finish_volume_request(request_state, result);
    return result;
}

// Without a progress stream nothing is asked and the question keeps its preset answer, which for
// missing restore names means Continue.
int archop::console_answer(op_event* event) {
    if (progress_ == nullptr) return 0;
    if (event->message != nullptr) {
        fprintf(progress_, "%s\n", event->message->text);
        fflush(progress_);
    }
    if (op_question* q = event->question) {
        fprintf(progress_, CONSOLE_QUESTION, q->text ? q->text : "", q->first ? q->first : "",
                q->second ? q->second : "");
        fflush(progress_);
        std::string answer(ANSWER_LINE_MAX, '\0');
        // At end of input the first choice is taken, whatever the preset was.
        if (fgets(&answer[0], ANSWER_LINE_MAX, stdin) == nullptr) {
            q->answer = 0;
        } else {
            // Typed choices count from 1 and answers from 0: "2" gives 1, the second choice. Text
            // without a number gives 0, the first.
            const long n = strtol(answer.c_str(), nullptr, 10);
            q->answer = n != 0 ? static_cast<int>(n - 1) : 0;
        }
    }
    return 0;
}

void archop::log_line(int code) {
    // A result letter set earlier wins; only an unset one is derived from the code.
    if (line_result_ == 0) line_result_ = code != 0 ? 'F' : 'P';
    const std::string files = line_files_known_ ? format_text(LINE_FILES, static_cast<long>(line_files_)) : LINE_NO_FILES;
    the_logger.log(logger::LEVEL_AT_ONCE, OPERATION_LINE, line_name_.c_str(), "", line_result_, code, files.c_str(),
                   status_text_.c_str());
}
