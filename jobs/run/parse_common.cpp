// What the three output parsers share: sending file, summary and volume
// events, collecting the summary block and the archiver's error lines, and
// answering the archiver's background questions.
#include <cstring>

#include "base/strutil.h"
#include "config/vorn_vars.h"
#include "run/line_fields.h"
#include "run/output_parser.h"
#include "run/texts.h"
#include "runner/unicmd.h"

using namespace run_text;
using namespace line_fields;

// Each line gets a new parser object; what must last from line to line lives in the archop.
int archop::parse_backup_output(const char* line) { return output_parser(*this).backup(line); }
int archop::parse_listing_output(const char* line) { return output_parser(*this).listing(line); }
int archop::parse_restore_output(const char* line) { return output_parser(*this).restore(line); }

// The file goes out before the summary, so the totals are the last event. A repeated call finds no
// name and a closed summary and delivers nothing, unless always_summary is set.
int output_parser::end_of_output(int code, bool always_summary) {
    int result = 0;
    if (!op_.pending_name_.empty()) result |= send_file(code, true);
    if (op_.summary_open_ || always_summary) {
        result |= send_summary(code);
        op_.summary_open_ = 0;
    }
    op_.file_info_ = op_file_info{};
    op_.pending_name_.clear();
    return result;
}

bool output_parser::reading_line(const char* line, int code, const char* question, int& result) {
    result = 0;
    // Must come before the general error test: this line has the error prefix too and would
    // otherwise be recorded as a message, leaving the mark for the next question unset.
    if (starts_with(line, ERROR_PREFIX) && contains(line, SHORT_READS))
        op_.short_reads_ = 1;
    else if (starts_with(line, ERROR_PREFIX) || contains(line, ERROR_REASON))
        error_line(line);
    else if (contains(line, PUT_REPLY))
        result = answer_question(code, question);
    else if (contains(line, REMOVE_VOLUME))
        result = volume_event();
    else
        return false;
    return true;
}

// The event points at the operation's own record, which is emptied after a done report, so a
// receiver must copy what it wants to keep. With done false, record and name stay for the later
// report. The event is emptied each time, so nothing set for it reaches the next one.
int output_parser::send_file(int code, bool done) {
    op_file_info& file = op_.file_info_;
    copy_field(file.name, sizeof file.name, op_.pending_name_);
    file.set_bits |= 1;
    file.done = done ? 1 : 0;
    op_.event_.code = code;
    op_.event_.file = &file;
    const int result = op_.deliver_event(&op_.event_);
    op_.event_ = op_event{};
    if (done) {
        file = op_file_info{};
        op_.pending_name_.clear();
    }
    return result;
}

int output_parser::send_large_start(int code) {
    op_.file_info_.large_start = 1;
    const int result = send_file(code, false);
    // Cleared so that the done report of the same file does not look like a second start.
    op_.file_info_.large_start = 0;
    return result;
}

int output_parser::send_summary(int code) {
    // Taken just before delivery, because appending to the text may move its buffer.
    op_.totals_.text = op_.summary_text_.c_str();
    op_.event_.code = code;
    op_.event_.totals = &op_.totals_;
    const int result = op_.deliver_event(&op_.event_);
    op_.event_ = op_event{};
    return result;
}

void output_parser::open_summary(const char* line) {
    op_.summary_open_ = 1;
    op_.summary_text_.clear();
    append_summary(line);
}

// Lines that no longer fit are left out whole.
void output_parser::append_summary(const char* line) {
    const size_t n = strlen(line);
    // The 1 is for the line break: with 4990 characters kept, a line of 8 still fits (4999) and
    // one of 9 does not. A shorter line after a dropped one may still be added.
    if (op_.summary_text_.size() + n + 1 > SUMMARY_TEXT_MAX) return;
    op_.summary_text_.append(line, n);
    op_.summary_text_.push_back('\n');
}

// The pending name ties the message to the file being reported; it is empty when there is none.
void output_parser::error_line(const char* line) { op_.add_message(line, op_.pending_name_.c_str()); }

int output_parser::volume_event() {
    op_.event_.code = EVENT_STATUS;
    op_.event_.volume_request = 1;
    const int result = op_.deliver_event(&op_.event_);
    op_.event_ = op_event{};
    return result;
}

// Replies 'n' unless a short-reads warning came before and the callback let the run go on.
// Clearing the mark makes one warning count for one question only. The reply is sent even when the
// callback stops the run, and the result is the callback's alone.
int output_parser::answer_question(int code, const char* text) {
    int result = 0;
    char reply = 'n';
    if (op_.short_reads_) {
        op_.short_reads_ = 0;
        op_question question;
        question.text = text;
        question.first = CONTINUE;
        question.second = ABORT;
        op_.event_ = op_event{};
        op_.event_.code = code;
        op_.event_.question = &question;
        result = op_.deliver_event(&op_.event_);
        // Both are needed for 'y': a callback that returns 0 but sets answer 1 still gives 'n'.
        if (result == 0 && question.answer != 1) reply = 'y';
        // The event holds a pointer to the local question and must be emptied before that goes out
        // of scope.
        op_.event_ = op_event{};
    }
    std::string bin;
    // The operation's own variables are only borrowed; those looked up for the machine are freed
    // here, which is why the path is copied into a string first.
    if (op_.vars_ != nullptr && op_.vars_->get_vornbin() != nullptr) {
        bin = op_.vars_->get_vornbin();
    } else if (vorn_vars* vars = vorn_vars::get_vorn_vars(op_.machine_.c_str())) {
        if (vars->get_vornbin() != nullptr) bin = vars->get_vornbin();
        pconfig::free_pconfig(vars);
    }
    unicmd runner;
    runner.set_use_rsh(1);
    if (runner.run(op_.machine_.c_str(), format_text(WRITE_REPLY, bin.c_str(), reply)) == 0) runner.wait();
    return result;
}

void output_parser::set_pending(const std::string& name) {
    op_.pending_name_ = name.substr(0, PENDING_NAME_MAX);
}

void output_parser::set_link_target(const std::string& target) {
    copy_field(op_.file_info_.link_target, sizeof op_.file_info_.link_target, target);
    // The bit is set for an empty target too.
    op_.file_info_.set_bits2 |= 1;
}

void output_parser::set_blocks(long long blocks) {
    op_.file_info_.blocks = clamp32(blocks);
    op_.file_info_.set_bits2 |= 2;
}
