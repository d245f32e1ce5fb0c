// The medium: the media check, the medium check before use, formatting and
// blanking, datasets of multi-dataset media, rewinding and unloading.
#include <unistd.h>

#include "base/base.h"
#include "base/strutil.h"
#include "devstate/archutil.h"
#include "devstate/replies.h"
#include "devstate/texts.h"
#include "logger/logger.h"
#include "resource/resource.h"

using namespace devstate_text;

namespace {

// Summary notices of a medium check failure.
constexpr int NOTICE_NO_MEDIUM = 1;
// Notices are or-ed into one number by add_notice, so each needs a bit of its own: 1 and 2
// together give 3.
constexpr int NOTICE_WRITE_PROTECTED = 2;

}  // namespace

// Runs at most once until media_check_needed_ is set again; calls in between return 0 and leave
// info_ as it was. The result is nonzero when the command failed or its reply lacks a needed
// value, while a missing medium is no failure here: callers must look at info_.medium_present
// themselves.
int archutil::check_media() {
    if (!media_check_needed_) return 0;
    media_check_needed_ = false;
    if (resource_ == nullptr) return 1;
    // These defaults stand when the check may not be run: the medium then counts as present and
    // writable.
    info_.medium_present = 1;
    info_.write_protected = 0;
    if (!resource_usable() || (authorized() & ACCESS_CHECK_MEDIUM) == 0) return 0;

    const bool ask_protection = (authorized() & ACCESS_DEVICE_STATE) != 0;
    // A state reply held from just before answers the same command.
    const std::unique_ptr<unicmd> held = std::move(state_reply_);
    // The held reply came from TAPE_STATE, so it can stand in only when that command would be
    // chosen here. cache_state holds a reply only after a run without failure, so state_result_ is
    // a good result too.
    const bool reuse = ask_protection && held != nullptr;
    unicmd fresh;
    unicmd& runner = reuse ? *held : fresh;
    const std::string line = format_text(ask_protection ? TAPE_STATE : QUERY_MEDIUM, bin().c_str(),
                                         name_word().c_str());
    const run_result r = reuse ? state_result_ : run(runner, line, true, true);
    int failed = 0;
    if (auto v = reply_number(runner, "VT_MEDIA"))
        info_.medium_present = *v != 0;
    else
        failed = 1;
    // Write protection is asked for only when a medium is there, so an empty drive that leaves out
    // VT_WPROT does not fail the check.
    if (ask_protection && info_.medium_present) {
        if (auto v = reply_number(runner, "VT_WPROT"))
            info_.write_protected = *v != 0;
        else
            failed = 1;
    }
    // Without a medium the protection is unknown, marked -1. Code that tests for protection must
    // compare with 1, not with nonzero.
    if (!info_.medium_present) info_.write_protected = -1;
    auto wobdr = reply_number(runner, "VT_WOBDR");
    info_.writes_obdr = wobdr ? static_cast<int>(*wobdr) : 0;
    const int type = resource_->get_rtype();
    info_.is_cd = type == RTYPE_CDROM || type == RTYPE_DVD;
    // A reply without these two values is no failure; the values read earlier stay in place.
    if (auto v = reply_number(runner, "VT_FMT_WRITE")) format_write_ = static_cast<int>(*v);
    if (auto v = reply_number(runner, "VT_MEDIATYPE")) media_type_ = static_cast<int>(*v);
    const int status = r.started ? r.status : 1;
    // The bits are merged, so only zero or nonzero has a meaning: a missing value (1) and exit
    // status 2 give 3.
    return failed | status;
}

// Decides whether the medium can be used in the current mode, going from the broadest reason to
// the narrowest: resource, drive state, medium present, then blank for reading or access and
// protection for writing. The first obstacle found ends the check with 1 and its reason in the
// error record.
int archutil::check_media(op_error& error) {
    const char* name = resource_ && resource_->get_name() ? resource_->get_name() : "";
    const std::string id = resource_ ? resource_->get_id() : std::string("(none)");
    the_logger.log(2, MEDIUM_CHECK, id.c_str());
    the_logger.begin_context();
    // The state read below serves the media check that follows it, and
    // nothing later.
    struct hold_state_reply {
        archutil& u;
        explicit hold_state_reply(archutil& a) : u(a) {
            // Any older reply is dropped first, so only one read by cache_state during this call
            // can be reused. If cache_state has nothing to read, none is held and a media check
            // runs its own command.
            u.keep_state_reply_ = true;
            u.state_reply_.reset();
        }
        // Runs on every return path, including those through fail, so that no reply outlives this
        // call and hides a later change of medium.
        ~hold_state_reply() {
            u.keep_state_reply_ = false;
            u.state_reply_.reset();
        }
    } hold(*this);
    // Closes the log context opened above, so each failing path must leave through it exactly
    // once. A null reason keeps the detail already recorded, and notice 0 adds none.
    auto fail = [&](const char* log_text, const char* reason, int notice) {
        the_logger.log(5, "%s", log_text);
        if (reason != nullptr) error.set_detail(reason);
        if (notice != 0) error.add_notice(notice);
        the_logger.end_context(1);
        return 1;
    };
    // A resource the resource manager does not know and that names no device
    // would have the archiver write to /dev/null: no medium to use.
    if (resource_ != nullptr && !resource_->exists() && info_.device == "/dev/null")
        return fail(format_text(NOT_DEFINED_LOG, name).c_str(), format_text(NOT_DEFINED, name).c_str(), 0);
    // cache_state has already written the exact reason into the detail, hence no reason is passed
    // here.
    if (cache_state(error) != 0) return fail(CHECK_NO_PARAMETERS, nullptr, 0);
    if (fill_dynamic_devinfo() != 0) return fail(CHECK_NO_CHECK_LOG, NO_CHECK, 0);
    if (!info_.medium_present) return fail(CHECK_NO_MEDIUM_LOG, NO_MEDIUM, NOTICE_NO_MEDIUM);
    if (mode_ == ARCHUTIL_READ) {
        // For reading a disc, a written capacity of 0 or -1 counts as blank. written_ comes from
        // the VT_CAPW0 reply read by cache_state, which therefore has to run first.
        if (info_.is_cd && (written_ == 0 || written_ == -1)) return fail(CHECK_BLANK_LOG, BLANK_MEDIUM, 0);
        the_logger.end_context(0);
        return 0;
    }
    if ((authorized() & ACCESS_WRITE) == 0)
        return fail(CHECK_NOT_AUTHORIZED_LOG, format_text(INSUFFICIENT_PERMISSIONS, name).c_str(), 0);
    if (info_.write_protected == 1) {
        // Both cases refuse the write with the same notice; only the wording depends on the media
        // type. A protected medium of type 3 is reported as having data, one of type 4 as
        // write-protected.
        const bool write_once = media_type_ == 2 || media_type_ == 3 || media_type_ == 5 || media_type_ == 7;
        return write_once ? fail(HAS_DATA_LOG, HAS_DATA, NOTICE_WRITE_PROTECTED)
                          : fail(WRITE_PROTECTED_LOG, WRITE_PROTECTED, NOTICE_WRITE_PROTECTED);
    }
    the_logger.log(2, "%s", CHECK_PASSED);
    the_logger.end_context(0);
    return 0;
}

int archutil::needs_format() {
    if (mode_ != ARCHUTIL_WRITE || resource_ == nullptr) return 0;
    the_logger.log(2, FORMAT_CHECK, resource_->get_name() ? resource_->get_name() : "");
    // format_write_ is the last value a state or media reply gave, so one of those reads must come
    // before this call. Only 1 or more asks for formatting.
    if (format_write_ < 1) {
        the_logger.log(2, "%s", FORMATTED);
        return 0;
    }
    the_logger.log(2, "%s", NOT_FORMATTED);
    return 1;
}

// With force set the format check is skipped, and so is its limit to write mode. Returns 0 both
// when nothing had to be done and when the command succeeded.
int archutil::blank_medium(op_error& error, int force) {
    if (!force && !needs_format()) return 0;
    the_logger.log(2, "%s", BLANK_BEGIN);
    // The command is chosen by media type, so media_type_ must already have been read from the
    // drive.
    const char* command = resource_ ? resource_->get_fcmd(media_type_) : nullptr;
    if (command == nullptr) {
        error.set_message(CANNOT_BLANK);
        error.set_detail(NO_FORMAT_COMMAND);
        the_logger.log(5, "%s", NO_FORMAT_COMMAND_LOG);
        return 1;
    }
    unicmd runner;
    const run_result r = run(runner, command, false, true);
    if (r.started && r.status == 0) {
        // Blanking makes the cached drive state and device information stale; both flags force a
        // new read at the next use.
        cache_needed_ = devinfo_needed_ = true;
        the_logger.log(2, "%s", BLANKED);
        return 0;
    }
    error.set_message(CANNOT_BLANK);
    error.set_detail(FORMAT_FAILED);
    the_logger.log(5, "%s", FORMAT_FAILED_LOG);
    return 1;
}

// Chooses the dataset that position_to_dataset will go to, and must therefore run before it.
// Numbers start at 0: with three datasets on the medium, reading selects 2, the last one, and
// writing selects 3, the place after it.
int archutil::count_datasets(op_error& error) {
    if (check_media() != 0) {
        error.set_detail(DATASET_CHECK_FAILED);
        return 1;
    }
    if (!info_.medium_present) {
        error.set_detail(DATASET_NO_MEDIUM);
        return 1;
    }
    unicmd runner;
    const run_result r = run(runner, format_text(MULTI_SHOW, bin().c_str(), name_word().c_str()), true, true);
    if (!r.started) {
        error.set_detail(CANNOT_COUNT);
        return 1;
    }
    const std::optional<long> count = reply_number(runner, "VM_DATASETS");
    if (!count || *count < 0) {
        error.set_detail(COUNT_ERROR);
        return 1;
    }
    // The count was readable, but a command that ended badly is not relied on. The -1 turns a
    // later position_to_dataset into a no-op.
    if (r.status != 0) {
        dataset_ = -1;
        error.set_detail(COUNT_WAIT_FAILED);
        return 1;
    }
    if (mode_ == ARCHUTIL_READ) {
        if (*count == 0) {
            dataset_ = -1;
            error.set_detail(NO_DATASETS);
            return 1;
        }
        dataset_ = static_cast<int>(*count - 1);
    } else {
        dataset_ = static_cast<int>(*count);
        append_dataset_ = 1;
    }
    return 0;
}

// A negative number means no dataset was chosen and succeeds without moving the medium. Dataset 0
// is the start of the medium, so a rewind reaches it without the multi-dataset utility.
int archutil::position_to_dataset(op_error& error) {
    if (dataset_ < 0) return 0;
    if (dataset_ == 0) {
        if (rewind_resc() == 0) return 0;
        error.set_detail(REWIND_TO_DATASET_FAILED);
        return 1;
    }
    unicmd runner;
    const run_result r =
        run(runner, format_text(MULTI_POSITION, bin().c_str(), dataset_, name_word().c_str()), false, true);
    if (!r.started) {
        error.set_detail(format_text(POSITION_FAILED, dataset_).c_str());
        return 1;
    }
    if (r.status != 0) {
        error.set_detail(format_text(POSITION_WAIT_FAILED, dataset_).c_str());
        return 1;
    }
    return 0;
}

int archutil::rewind_resc() {
    if (resource_ == nullptr) return 1;
    const char* command = resource_->get_rewind();
    // A resource without a rewind command is not an error; the settle time below is still waited
    // for.
    if (command != nullptr && *command != '\0') {
        unicmd runner;
        const run_result r = run(runner, command, false, true);
        if (!r.started || r.status != 0) return 1;
    }
    // The pause is in seconds and holds up the caller, giving the device time before its next use.
    if (resource_->get_settle() > 0) sleep(static_cast<unsigned>(resource_->get_settle()));
    return 0;
}

// Best effort: the result of the command is dropped, so a failed unload is not reported to the
// caller.
void archutil::unload() {
    if (resource_ == nullptr) return;
    unicmd runner;
    run(runner, format_text(TAPE_UNLOAD, bin().c_str(), name_word().c_str()), false, true);
}
