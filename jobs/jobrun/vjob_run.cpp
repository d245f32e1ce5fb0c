// The job run: its steps in order, the backup and verify operations, the
// resources they get and the job's scripts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archop/archop.h"
#include "base/strutil.h"
#include "config/record_lookup.h"
#include "job/job_texts.h"
#include "job/vjob.h"
#include "jobrun/operations.h"
#include "logger/logger.h"
#include "nexus/async_nexus.h"
#include "records/vsequence.h"
#include "resource/resource.h"
#include "runner/unicmd.h"
#include "summary/vorn_summary.h"

using namespace job_text;

namespace {

// Characters kept of the answer to the verify prompt; the buffer has one more for the terminating
// NUL.
constexpr size_t PROMPT_ANSWER_MAX = 500;
// The exit status reported for a script that could not be started.
constexpr int SCRIPT_NOT_STARTED = 127;

// An exact, case-sensitive match; an unset (null) value matches no word.
bool is_word(const char* value, const char* word) { return value != nullptr && strcmp(value, word) == 0; }

}  // namespace

// Start script, backup, verify, then the pass or fail script. The || chain stops at the first
// failure, so a failed backup is never verified, and a failed start script runs neither the
// operations nor the fail script. The steps return only pass or fail; the code that tells why is
// left in result_, which is why it is zeroed first. Past the sequence and domain check, every path
// ends in set_final_status.
int vjob::run(op_callback callback)
{
    register_operation_classes();
    result_ = 0;
    the_logger.log(2, BEGINNING, get_dispname());
    the_logger.begin_context();

    vsequence* sequence = get_vsequence();
    if (sequence != nullptr && domain_ == nullptr)
        hold_record(domain_, sequence->get_vdomain());
    if (sequence == nullptr || domain_ == nullptr) {
        const char* missing = sequence == nullptr ? MISSING_SEQUENCE : MISSING_DOMAIN;
        the_logger.log(5, "%s", missing);
        the_logger.end_context(1);
        // Never a run that did nothing reported as passed: the job's result
        // and its summary say why it did not run.
        result_ = 1;
        summary_->next_entry();
        summary_->set_operation(vorn_summary::OP_BACKUP);
        summary_->add_detail("%s", missing);
        summary_->set_status(result_);
        return result_;
    }

    // Published before the start script, so that a long script already shows the job as
    // initializing.
    if (async_nexus* nexus = get_nexus()) {
        nexus->set_value(KEY_DISPNAME, get_dispname());
        nexus->publish_status(INITIALIZING);
        pconfig::free_pconfig(nexus);
    }
    summary_->set_job(this);

    if (run_script(KEY_START_SCRIPT) != 0) {
        the_logger.log(5, "%s", START_SCRIPT_FAILED);
        result_ = 40;
        the_logger.end_context(1);
        summary_->add_notice(vorn_summary::NOTICE_START_SCRIPT);
    } else if (do_backup(callback) != 0 || do_verify(callback) != 0) {
        the_logger.log(5, "%s", OPERATION_FAILED);
        if (run_script(KEY_FAIL_SCRIPT) != 0)
            the_logger.log(5, "%s", FAIL_SCRIPT_FAILED);
        the_logger.end_context(1);
    } else {
        // Reached only when the verify passed too or was skipped, so a backup that failed its
        // verify is not recorded. The record is saved before the pass script runs: a failing
        // script turns the result to 40 but does not take the backup back.
        if (!vjob_step_skipped(get_value(KEY_BACKUP))) {
            sequence->record_backup(label_);
            sequence->save();
        }
        if (run_script(KEY_PASS_SCRIPT) != 0) {
            the_logger.log(5, "%s", PASS_SCRIPT_FAILED);
            the_logger.end_context(1);
            result_ = 40;
        } else {
            the_logger.log(2, "%s", COMPLETED_LOG);
            the_logger.end_context(0);
        }
    }
    set_final_status(result_);
    return result_;
}

// An operation the factory could not make (an unknown word, settings it
// refused) is a failed step: the run must not pass with nothing done.
static int operation_not_made(vjob& job, const char* word)
{
    the_logger.log(5, NO_OPERATION, word);
    // A code already set is kept, as it may tell more than the general one.
    if (job.get_result() == 0)
        job.set_result(OP_PREPARATION_FAILED);
    if (vorn_summary* summary = job.get_summary()) {
        summary->add_detail(NO_OPERATION, word);
        summary->set_status(job.get_result());
    }
    return 1;
}

// Returns 0 when the step is skipped or passed. OP_WARNINGS passes as well and leaves result_
// alone, so a backup with warnings still goes on to the verify; another nonzero status is put in
// result_ and returns 1.
int vjob::do_backup(op_callback callback)
{
    if (vjob_step_skipped(get_value(KEY_BACKUP)))
        return 0;
    set_value(KEY_OPERATION, BACKUP);
    set_value(KEY_MEDIA_LOADED, NO);
    archop* operation = archop::make(this, summary_.get());
    if (operation == nullptr)
        return operation_not_made(*this, BACKUP);
    operation->set_progress(console_);
    if (operation_flag_)
        operation->set_interactive();
    set_resources(operation);
    const int status = operation->perform(callback);
    // Without a promotion the type goes back to -1, so that one from an earlier run does not
    // linger.
    int type = -1, overwrite = 0;
    if (operation->get_promotion(&type, &overwrite) != 0)
        set_promotion(type, overwrite, operation->get_promotion_reason());
    else
        promotion_type_ = -1;
    // The volume count and the label must be taken before the operation is deleted: do_verify
    // compares the count and passes on the label, and run() records the label in the sequence.
    set_value(KEY_EXPECT_VOLS, std::to_string(operation->get_volume_count()).c_str());
    operation->get_label(label_);
    delete operation;
    if (status == 0 || status == OP_WARNINGS)
        return 0;
    result_ = status;
    return 1;
}

// Unlike the backup, a verify passes on status 0 alone; OP_WARNINGS fails the step here.
int vjob::do_verify(op_callback callback)
{
    if (vjob_step_skipped(get_value(KEY_VERIFY)))
        return 0;
    // With no callback to ask through, the run stops at the console until a line is entered. What
    // is typed is not looked at, and at end of input the run goes on at once.
    if (callback == nullptr) {
        FILE* console = console_ != nullptr ? console_ : stdout;
        fputs(VERIFY_PROMPT, console);
        fflush(console);
        char answer[PROMPT_ANSWER_MAX + 1];
        if (fgets(answer, sizeof answer, stdin) == nullptr)
            answer[0] = '\0';
    }
    set_value(KEY_OPERATION, VERIFY);
    // One volume is expected for each resource. has_secondary_ still holds what the last
    // set_resources call left, since this operation gets its resources further down. With one
    // resource, a count of "1" gives YES; "2" gives NO, as does a missing count.
    const int expected = has_secondary_ ? 2 : 1;
    const char* volumes = get_value(KEY_EXPECT_VOLS);
    set_value(KEY_MEDIA_LOADED, volumes != nullptr && atoi(volumes) == expected ? YES : NO);
    archop* operation = archop::make(this, summary_.get());
    if (operation == nullptr)
        return operation_not_made(*this, VERIFY);
    operation->set_progress(console_);
    if (operation_flag_)
        operation->set_interactive();
    operation->set_first_label(&label_);
    set_resources(operation);
    const int status = operation->perform(callback);
    // ALWAYS applies after a failed verify too, PASS only at status 0. The call needs the
    // operation, so it comes before the delete.
    const char* eject = get_value(KEY_EJECT_DONE);
    if (is_word(eject, ALWAYS) || (is_word(eject, PASS) && status == 0))
        operation->em();
    delete operation;
    if (status == 0)
        return 0;
    result_ = status;
    return 1;
}

// Slot 0 is the first resource, slot 1 the second. An unset, empty or NONE value returns 0 just as
// a resource that was taken does, so 0 alone does not prove that the slot is filled.
int vjob::set_resource_from_key(archop* operation, const char* key, int slot)
{
    if (slot < 0 || slot > 1)
        return 1;
    const char* value = get_value(key);
    if (value == nullptr || *value == '\0' || strcmp(value, NONE) == 0)
        return 0;
    // A value with a colon is used as it stands. Otherwise the job's machine goes in front:
    // "tape0" on machine "alpha" becomes "alpha:tape0", or "localhost:tape0" when the job has no
    // machine.
    const std::string id = strchr(value, ':') != nullptr
                               ? std::string(value)
                               : format_text("%s:%s", get_machine() != nullptr ? get_machine() : "localhost", value);
    resource* r = resource::get_resource(id);
    const int refused = operation->set_resource(r, slot);
    r->release();
    return refused != 0 ? 1 : 0;
}

void vjob::set_resources(archop* operation)
{
    set_resource_from_key(operation, KEY_RESOURCE1, 0);
    has_secondary_ = 0;
    const char* overflow = get_value(KEY_RESOURCE2);
    // The value is tested here as well because set_resource_from_key also returns 0 when there is
    // nothing to set; has_secondary_ may become 1 only when a second resource was really taken.
    if (overflow != nullptr && *overflow != '\0' && strcmp(overflow, NONE) != 0 &&
        set_resource_from_key(operation, KEY_RESOURCE2, 1) == 0)
        has_secondary_ = 1;
}

// A script that is not configured counts as passed. Otherwise returns what the wait gave, or 127
// when the command could not be started, so a caller need only test for nonzero.
int vjob::run_script(const char* key)
{
    const char* command = get_value(key);
    if (command == nullptr || *command == '\0')
        return 0;
    unicmd runner;
    runner.set_use_rsh(1);
    int status = SCRIPT_NOT_STARTED;
    if (runner.run(get_machine(), command, nullptr, true) == 0)
        status = runner.wait();
    if (status != 0)
        the_logger.log(2, SCRIPT_RETURNED, command, status);
    return status;
}
