// Preparing and ending the access to a resource, and the CD spooler that
// stands between the archiver and the recording or reading command of a
// resource driven through command templates.
#include "base/base.h"
#include "base/strutil.h"
#include "devstate/archutil.h"
#include "devstate/replies.h"
#include "devstate/texts.h"
#include "logger/logger.h"
#include "resource/resource.h"

using namespace devstate_text;

namespace {

// The spooler's message: its value with a leading and a trailing double
// quote removed; empty counts as none.
std::string spooler_message(const unicmd& runner) {
    // Only one quote is removed at each end, so quotes inside the text survive. A message that is
    // a lone quote is emptied by the first step, and the second then finds nothing to remove.
    const char* value = runner.get_env("CDS_MESSAGE");
    std::string text = value ? value : "";
    if (!text.empty() && text.front() == '"') text.erase(0, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
    return text;
}

// A number missing from the reply counts as 0. For the return code that looks like success, so
// callers test the exit status as well.
long spooler_number(const unicmd& runner, const char* name) {
    const std::optional<long> v = reply_number(runner, name);
    return v ? *v : 0;
}

}  // namespace

// Sets up the drive, positions to the dataset and only then starts the spooler. Each way out
// closes the log context with its result, which a new early return has to do too.
int archutil::prep_access(op_error& error) {
    const char* name = resource_ && resource_->get_name() ? resource_->get_name() : "";
    the_logger.log(2, PREPARING, name);
    the_logger.begin_context();
    // Checked before the drive's settings are touched, so a refused write leaves them as they
    // were.
    if (mode_ == ARCHUTIL_WRITE && resource_ != nullptr && resource_->is_read_only(media_type_)) {
        error.set_detail(READ_ONLY);
        the_logger.log(5, "%s", READ_ONLY);
        the_logger.end_context(1);
        return 1;
    }
    if (setup_state(error) != 0) {
        the_logger.log(5, "%s", NO_SETUP);
        the_logger.end_context(1);
        return 1;
    }
    if (position_to_dataset(error) != 0) {
        the_logger.end_context(1);
        return 1;
    }
    // A spooler left running from an earlier access is used again. Success does not mean that one
    // runs: a resource without a pipe returns 0, hence the second test of spooler_started_ below.
    if (!spooler_started_ && start_spooler(error) != 0) {
        the_logger.log(5, "%s", NO_SPOOLER_START);
        the_logger.end_context(1);
        return 1;
    }
    if (spooler_started_ && mode_ == ARCHUTIL_WRITE && spooler_command("-e", error) != 0) {
        the_logger.log(5, "%s", NO_SPOOLER_ACCESS);
        the_logger.log(2, "%s", ABORTING_SPOOLER);
        // A separate record keeps a failed stop from overwriting the reason the spooler gave for
        // refusing access.
        op_error scratch;
        stop_spooler(scratch);
        the_logger.end_context(1);
        return 1;
    }
    the_logger.log(2, "%s", PREPARED);
    the_logger.end_context(0);
    return 0;
}

int archutil::start_spooler(op_error& error) {
    // Set even when no spooler turns out to be needed: from here on set_daccess ends the process.
    use_state_ = 1;
    if (resource_ == nullptr || direct_ || pipe_name_.empty()) return 0;
    // The archiver is given the pipe: without a command to feed or drain it
    // the archiver would wait on the pipe for ever.
    if (!slot_has_template()) {
        error.set_detail(format_text(NO_SLOT_COMMAND, media_type_).c_str());
        return 1;
    }
    const std::string machine = resource_->get_machine() ? resource_->get_machine() : get_local_host_name();
    const std::string name = resource_->get_name() ? resource_->get_name() : "";
    std::string line;
    // For writing, resource and pipe are both given with their machine in front; for reading, both
    // are plain names.
    if (mode_ == ARCHUTIL_WRITE)
        line = format_text(SPOOL_START_WRITE, bin().c_str(), shell_word(machine + ":" + name).c_str(),
                           shell_word(machine + ":" + pipe_name_).c_str(), media_type_, info_.volume_kb);
    else
        line = format_text(SPOOL_START_READ, bin().c_str(), shell_word(name).c_str(),
                           shell_word(pipe_name_).c_str(), media_type_, info_.volume_kb);
    // No reply is read at the start; only the exit status tells whether the spooler came up.
    const run_result r = run(spooler_, line, false, false);
    if (!r.started || r.status != 0) {
        error.set_detail(SPOOLER_CREATION_FAILED);
        return 1;
    }
    spooler_started_ = 1;
    return 0;
}

// Success needs a started program, exit status 0 and return code 0 together. The pipe name tells
// the utility which spooler is meant.
int archutil::spooler_command(const char* option, op_error& error) {
    if (!spooler_started_) {
        error.set_detail(SPOOLER_NOT_STARTED);
        return 1;
    }
    const std::string machine = resource_->get_machine() ? resource_->get_machine() : get_local_host_name();
    const run_result r = run(spooler_,
                             format_text(SPOOL_COMMAND, bin().c_str(), option,
                                         shell_word(machine + ":" + pipe_name_).c_str()),
                             true, false);
    const std::string message = spooler_message(spooler_);
    const long retcode = spooler_number(spooler_, "CDS_RETCODE");
    vtrace(TRACE_ARCHOP, "archutil::spooler_command(%s): received %ld KB, written %ld KB, %ld bytes/s, "
           "buffer %ld%% average, %ld%% lowest",
           option, spooler_number(spooler_, "CDS_TOTRECV"), spooler_number(spooler_, "CDS_TOTWRITTEN"),
           spooler_number(spooler_, "CDS_BURNRATE"), spooler_number(spooler_, "CDS_BUFAVG"),
           spooler_number(spooler_, "CDS_BUFMIN"));
    spooler_failure_.clear();
    if (r.started && r.status == 0 && retcode == 0) {
        // A successful command can still leave a remark in the error record, so callers must go by
        // the return value and not by whether a detail is present.
        if (!message.empty()) error.set_detail(format_text(SPOOLER_SAID, message.c_str()).c_str());
        return 0;
    }
    // The failure is put together in a record of its own because end_access may be holding the
    // caller's record, which then keeps its earlier text. spooler_failure_ has the new text in
    // either case. The code shown can be 0 when the program never started or only its exit status
    // was bad.
    op_error said;
    said.set_message(format_text(SPOOLER_FAILED, option, static_cast<int>(retcode)).c_str());
    if (!message.empty()) said.set_detail(message.c_str());
    spooler_failure_ = said.joined();
    error.set_message(said.get_message());
    if (!message.empty()) error.set_detail(said.get_detail());
    return 1;
}

// The started flag is cleared only after a clean stop. After a failure it stays set, so a later
// call, at the latest the one in the destructor, tries again.
int archutil::stop_spooler(op_error& error) {
    if (!spooler_started_) return 0;
    const std::string machine = resource_->get_machine() ? resource_->get_machine() : get_local_host_name();
    // The pipe is named as it was at the start: plain for reading, with the machine for writing.
    const std::string line =
        mode_ == ARCHUTIL_READ
            ? format_text(SPOOL_STOP_READ, bin().c_str(), shell_word(pipe_name_).c_str())
            : format_text(SPOOL_STOP_WRITE, bin().c_str(), shell_word(machine + ":" + pipe_name_).c_str());
    const run_result r = run(spooler_, line, true, false);
    const long retcode = spooler_number(spooler_, "CDS_RETCODE");
    if (r.started && r.status == 0 && retcode == 0) {
        spooler_started_ = 0;
        return 0;
    }
    error.set_detail(format_text(SPOOLER_ERROR_CODE, static_cast<int>(retcode)).c_str());
    error.set_message(SPOOLER_SHUTDOWN_FAILED);
    return 1;
}

int archutil::end_access(op_error& error) {
    const char* name = resource_ && resource_->get_name() ? resource_->get_name() : "";
    the_logger.log(2, UNPREPARING, name);
    the_logger.begin_context();
    int result = 0;
    // Every step is tried; once one failed, the record keeps its text.
    bool holding = false;
    // Holds the record at the first failure only, so that one hold is matched by the one release
    // below.
    auto failed = [&]() {
        result = 1;
        if (!holding) {
            error.hold();
            holding = true;
        }
    };
    if (spooler_started_) {
        if (mode_ == ARCHUTIL_WRITE && spooler_command("-w", error) != 0) {
            the_logger.log(5, "%s", NO_SPOOLER_ACCESS);
            failed();
        }
        // The stop is attempted even after a failed "-w", but its own failure is then not logged,
        // since the result is already 1.
        if (stop_spooler(error) != 0 && result == 0) {
            the_logger.log(5, "%s", NO_SPOOLER_STOP);
            failed();
        }
    }
    // The rewind comes before the old settings are restored, and its result does not count towards
    // the outcome.
    rewind_resc();
    if (rest_state(error) != 0) failed();
    if (holding) error.release();
    // The medium may be changed before the next access, so nothing learned about it or the drive
    // is relied on again.
    cache_needed_ = media_check_needed_ = setup_needed_ = devinfo_needed_ = true;
    the_logger.end_context(result);
    the_logger.log(2, "%s", result == 0 ? UNPREPARED : NOT_UNPREPARED);
    return result;
}
