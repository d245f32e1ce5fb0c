// A run of the operation: perform, its final status, the domain's scripts,
// the rescue-media and update notices, the error-text file of the exit code
// and the master-backup time stamp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <fstream>

#include "base/fdio.h"

#include "archop/archop.h"
#include "archop/texts.h"
#include "base/base.h"
#include "base/strutil.h"
#include "checklist/checklist.h"
#include "config/vorn_vars.h"
#include "logger/logger.h"
#include "resource/command_template.h"
#include "resource/resource.h"
#include "runner/unicmd.h"
#include "summary/vorn_summary.h"

using namespace archop_text;

namespace {

// A longer error-text file is cut to this many bytes in the summary.
constexpr size_t ERROR_TEXT_MAX = 20000;
constexpr long SECONDS_PER_DAY = 86400;

// The word is the third argument of the domain's script, so changing one changes what those
// scripts receive.
const char* operation_word(int kind) {
    switch (kind) {
    case OP_KIND_BACKUP: return "backup";
    case OP_KIND_VERIFY: return "verify";
    case OP_KIND_RESTORE: return "restore";
    case 32:
    case OP_KIND_LISTING: return "listing";
    default: return "unknown";
    }
}

// Null and text without leading digits both give 0, so an absent counter reads as zero.
long decimal(const char* text) { return text != nullptr ? strtol(text, nullptr, 10) : 0; }

}  // namespace

// Runs the operation once: checks machine and configuration, runs the begin script, sets up the
// changer, calls go(), gives the drives back, then runs the end script. The per-run state is reset
// first, so nothing from an earlier run of the same object leaks into this one. The result is what
// finish() returns, which may differ from that of go().
int archop::perform(op_callback callback) {
    const time_t start = time(nullptr);
    the_logger.log(2, "%s", STARTING);
    the_logger.begin_context();
    error_->set_hold(0);
    error_->clear();
    loaded_slot_.clear();
    callback_ = callback;
    if (callback != nullptr) callback_mode_ = 1;
    media_accepted_ = 0;
    first_volume_ = 1;
    pending_message_.clear();

    // Every early exit goes through here, so that the log context begun above is closed as failed
    // and the summary still gets its status.
    auto give_up = [&](int code) {
        the_logger.log(5, "%s", error_->joined().c_str());
        the_logger.end_context(1);
        return finish(code);
    };
    if (!machine_.empty()) {
        std::string why;
        if (check_machine(machine_.c_str(), &why) != 1) {
            error_->set_message(format_text(MACHINE_UNUSABLE, machine_.c_str(), why.c_str()).c_str());
            error_->set_code(OP_MACHINE_UNUSABLE);
            return give_up(OP_MACHINE_UNUSABLE);
        }
    }
    // Early exits below leave vars_ set, so a record from a previous run may still be here.
    if (vars_ != nullptr) pconfig::free_pconfig(vars_);
    vars_ = vorn_vars::get_vorn_vars(machine_.c_str());
    if (vars_ == nullptr || vars_->get_vornbin() == nullptr) {
        error_->set_message(format_text(NO_CONFIG, machine_.c_str()).c_str());
        error_->set_code(OP_PREPARATION_FAILED);
        return give_up(OP_PREPARATION_FAILED);
    }
    if (multiple_datasets_) {
        the_logger.log(4, "%s", MULTIPLE_DATASETS);
        if (summary_ != nullptr) summary_->add_notice(vorn_summary::NOTICE_MULTIPLE_DATASETS);
    }
    rescue_media_warning();
    update_check();

    // The domain counts as level 2 unless VDOM_INCREM1 is true. Preserving access times is refused
    // there for every kind except a restore.
    level2_domain_ = pconfig::is_true(get_env()->get_value("VDOM_INCREM1")) ? 0 : 1;
    if (op_kind_ != OP_KIND_RESTORE && level2_domain_ == 1 && preserve_atime_) {
        error_->set_message(PRESERVE_ATIME);
        return give_up(OP_PREPARATION_FAILED);
    }
    // The positions are fixed: 0 primary, 1 overflow, 2 changer. At this point changer_ is set
    // only if it was configured before, since config_changer runs further down.
    if (summary_ != nullptr) {
        resource* shown[3] = {resources_[0], resources_[1], changer_};
        for (int i = 0; i < 3; ++i)
            if (shown[i] != nullptr) summary_->set_device(i, shown[i]->get_id().c_str());
    }
    // A script that cannot be started or exits non-zero stops the run before the changer is
    // configured and before go().
    if (rds("begin", 0) != 0) {
        error_->set_message(START_SCRIPT_FAILED);
        return give_up(OP_START_SCRIPT_FAILED);
    }
    if (use_changer_ && config_changer() != 0) {
        error_->prefix(CHANGER_PROBLEM);
        error_->set_code(OP_CHANGER_CONFIG);
        return give_up(OP_CHANGER_CONFIG);
    }

    int result = go();

    // A listing never fails here; 15 is a warning for backups and restores.
    const bool failed = result != 0 && (((op_kind_ == OP_KIND_BACKUP || op_kind_ == OP_KIND_RESTORE) &&
                                         result != OP_WARNINGS) ||
                                        op_kind_ == OP_KIND_VERIFY);
    // This comes before the drives are given back, because rest_state is handed the same error
    // record.
    if (failed) error_->hold();

    // A drive whose settings cannot be given back fails a run that went
    // well; a run that failed keeps its own code and text.
    const char* restore_texts[SLOTS] = {PRIMARY_RESTORE_FAILED, OVERFLOW_RESTORE_FAILED};
    for (int slot = 0; slot < SLOTS; ++slot) {
        archutil* util = get_util(slot);
        // Slots without a utility are passed over, and both slots are tried even when the first
        // one fails.
        if (util == nullptr || util->rest_state(*error_) == 0) continue;
        error_->prefix(restore_texts[slot]);
        if (result == 0) {
            error_->set_code_once(OP_STATE_NOT_RESTORED);
            result = OP_STATE_NOT_RESTORED;
        }
    }
    // The end script gets the result after the drives were given back, so it sees that failure
    // too. Its own failure only adds a summary line and leaves the result as it is.
    if (rds("end", result) != 0 && summary_ != nullptr) summary_->add_detail("%s", STOP_SCRIPT_FAILED);
    add_error_text_file(result);
    // A run that ended with warnings still counts as a master backup. The stamp carries the start
    // time of the run, not its end.
    if (master_backup_ && (result == 0 || result == OP_WARNINGS)) write_master_stamp(start);

    // Freed only now, because add_error_text_file reads the text directory from this record.
    pconfig::free_pconfig(vars_);
    vars_ = nullptr;
    the_logger.log(failed ? 5 : 2, FINISHED, result);
    the_logger.end_context(failed ? 1 : 0);
    return finish(result);
}

// Closes a run for good and bad ends alike: keeps the error text, copies the error record into the
// summary and settles the exit code. The status text is kept even when there is no summary.
int archop::finish(int code) {
    const std::string text = error_->joined();
    status_text_ = text;
    if (summary_ != nullptr) {
        if (error_->get_message() != nullptr) summary_->add_detail("%s", error_->get_message());
        if (error_->get_detail() != nullptr) summary_->add_detail("%s", error_->get_detail());
        if (error_->get_notice() != 0) summary_->add_notice(error_->get_notice());
    }
    // A code in the error record wins over the argument: finish(0) with code 7 recorded returns 7.
    // The log and the summary below therefore use the settled code.
    if (error_->get_code() != 0) code = error_->get_code();
    if (code != 0 && !text.empty()) the_logger.log(5, "%s", text.c_str());
    if (summary_ != nullptr) {
        summary_->add_detail(EXIT_STATUS, code);
        summary_->set_status(code);
    }
    return code;
}

// Runs the domain's script as "<script> -begin <domain> backup 0", with "end" and the run's result
// in the later call. Having no script counts as success. The real exit status is only logged and
// traced; callers get 0 or 1.
int archop::rds(const char* word, int code) {
    const char* script = get_env()->get_value("VDOM_DOMAIN_SCRIPT");
    if (script == nullptr || *script == '\0') return 0;
    const std::string domain_word = domain_name_.empty() ? "unnamed" : domain_name_;
    const std::string text = format_text(RUNNING_SCRIPT, word);
    the_logger.log(2, "%s", text.c_str());
    the_logger.begin_context();
    notify(EVENT_STATUS, text.c_str());

    // The script is the administrator's command line; what the operation
    // adds are single words.
    const std::string command = std::string(script) + " -" + word + " " + shell_word(domain_word) + " " +
                                operation_word(op_kind_) + " " + std::to_string(code);
    unicmd runner;
    runner.set_use_rsh(1);
    vtrace(TRACE_ARCHOP, TRACE_SCRIPT_RUN, command.c_str());
    // Preset to a failure, so a script that could not be started is treated like one that exited
    // non-zero.
    int status = OP_START_SCRIPT_FAILED;
    if (runner.run(machine_.c_str(), command, nullptr, true) == 0) {
        vtrace(TRACE_ARCHOP, "%s", TRACE_SCRIPT_WAIT);
        status = runner.wait();
    }
    vtrace(TRACE_ARCHOP, TRACE_SCRIPT_RESULT, status);
    the_logger.log(status != 0 ? 5 : 2, SCRIPT_EXITED, status);
    the_logger.end_context(status != 0 ? 1 : 0);
    return status != 0 ? 1 : 0;
}

void archop::rescue_media_warning() {
    if (summary_ == nullptr || vars_ == nullptr) return;
    if (!vars_->has_rescue_support() || !pconfig::is_true(vars_->get_value("WARN_RECOVERY"))) return;
    unicmd files;
    struct stat st;
    // The mark of new media takes precedence and asks for a test. Only when both marks are absent
    // is the user told to make media; the good mark alone gives no notice.
    if (files.stat(machine_.c_str(), NEW_RESCUE_MARK, &st) == 0)
        summary_->add_notice(vorn_summary::NOTICE_TEST_RESCUE);
    else if (files.stat(machine_.c_str(), GOOD_RESCUE_MARK, &st) != 0)
        summary_->add_notice(vorn_summary::NOTICE_MAKE_RESCUE);
    // Independent of the marks: media that passed their test are still reported when the files
    // they were made from no longer match.
    checklist* made_from = checklist::get_checklist_for(RESCUE_CHECKLIST, machine_.c_str());
    std::string why;
    if (made_from != nullptr && made_from->check_files(why) != 0) {
        summary_->add_notice(vorn_summary::NOTICE_RESCUE_OUT_OF_DATE);
        summary_->add_detail("%s", why.c_str());
    }
    pconfig::free_pconfig(made_from);
}

// Turns the machine's update-check record into summary notices. Nothing is reported when there is
// no record or the check is not enabled.
void archop::update_check() {
    if (summary_ == nullptr) return;
    pconfig* record = pconfig::get_pconfig(format_text(UPDATE_CHECK_RECORD, machine_.c_str()).c_str());
    if (record == nullptr) return;
    if (pconfig::is_true(record->get_value("AUCHK_ENABLED"))) {
        const long failures = decimal(record->get_value("AUCHK_NUM_FAIL"));
        const long first = decimal(record->get_value("AUCHK_FIRST_FAIL"));
        if (pconfig::is_true(record->get_value("AUCHK_UPD_FOUND")))
            summary_->add_notice(vorn_summary::NOTICE_UPDATE_AVAILABLE);
        if (failures != 0 || first != 0) {
            const long limit = decimal(record->get_value("UPDATE_NUM_FAIL"));
            const long days = decimal(record->get_value("UPDATE_TIME_FAIL"));
            const long now = static_cast<long>(time(nullptr));
            // Both limits must be reached. With limits of 3 failures and 7 days, a third failure
            // counts once the first lies 604800 seconds back; the text then says 7 days, as 604801
            // / 86400 rounds down to 7.
            if (failures >= limit && now - first >= days * SECONDS_PER_DAY) {
                summary_->add_notice(vorn_summary::NOTICE_UPDATE_CHECK_FAILED);
                summary_->add_detail(UPDATE_FAILED, static_cast<int>(failures),
                                     static_cast<int>((now - first + 1) / SECONDS_PER_DAY));
            }
        }
    }
    pconfig::free_pconfig(record);
}

// Adds the prepared explanation for an exit code: a backup ending with 2 looks for "berror.2" in
// the text directory. A missing or empty file, or a kind without a file name, adds nothing.
void archop::add_error_text_file(int result) {
    if (summary_ == nullptr || vars_ == nullptr || vars_->get_vorntext() == nullptr) return;
    const char* format = op_kind_ == OP_KIND_BACKUP    ? BACKUP_ERROR_FILE
                         : op_kind_ == OP_KIND_VERIFY  ? VERIFY_ERROR_FILE
                         : op_kind_ == OP_KIND_RESTORE ? RESTORE_ERROR_FILE
                         : op_kind_ == OP_KIND_LISTING ? LISTING_ERROR_FILE
                                                       : nullptr;
    if (format == nullptr) return;
    std::ifstream in(format_text(format, vars_->get_vorntext(), result), std::ios::binary);
    if (!in) return;
    std::string text(ERROR_TEXT_MAX, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early, so the string is cut to the bytes that
    // really arrived.
    text.resize(static_cast<size_t>(in.gcount()));
    if (!text.empty()) summary_->add_detail("%s", text.c_str());
}

// Replaces the stamp file on the operation's machine. A file that cannot be opened is passed over
// silently, so the result of the backup does not depend on it.
void archop::write_master_stamp(time_t start) {
    char text[200];
    struct tm local;
    localtime_r(&start, &local);
    const size_t n = strftime(text, sizeof text, MASTER_STAMP, &local);
    unicmd files;
    const int fd = files.Open(machine_.c_str(), MASTER_STAMP_FILE, UNICMD_WRITE | UNICMD_TRUNCATE, 0755);
    if (fd < 0) return;
    write_all(fd, text, n);
    files.Close(fd);
    // utime works on this machine's file system; for a remote machine it would change the times of
    // a local file of the same name.
    if (!is_remote_host(machine_)) {
        struct utimbuf times = {start, start};
        utime(MASTER_STAMP_FILE, &times);
    }
}
