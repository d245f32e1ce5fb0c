// The restore operation's go: the environment, the media, the block list
// of a fast restore, the command line of the archiver's front program (with
// the fast-restore reader in front), the passes over the volumes and what
// follows them.
#include "restore/vorn_rst.h"

#include "base/base.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "config/pconfig.h"
#include "config/vorn_vars.h"
#include "filelist/filelist.h"
#include "logger/logger.h"
#include "resource/resource.h"
#include "restore/texts.h"
#include "summary/vorn_summary.h"
#include "verify/reading_run.h"

using namespace restore_text;

namespace {

// The archiver's blocking factor for the blocks the reader hands on.
constexpr int FAST_RESTORE_FACTOR = 8;

}  // namespace

// The object comes from a plain new and nothing here keeps the pointer, so ownership passes to the
// caller.
archop* vorn_rst::make(vdomain* domain, vorn_summary* summary) { return new vorn_rst(domain, summary); }

// Has to run before the factory is asked for a restore, since it is what stores the maker under
// MAKE_RESTORE.
void register_restore_operation() { archop::set_maker(archop::MAKE_RESTORE, vorn_rst::make); }

// Works in a fixed order: block list, include list, the operator's question, exclude list. Both
// flags are in-out: fast is cleared when the block list is unusable, so go() must build the reader
// and the switches only after this call. A null or empty include or exclude list is skipped.
int vorn_rst::prepare_lists(bool& fast, bool& not_found) {
    std::string why;
    // Holds why by reference, so it formats the reason that the latest build_ffr_list or ctl call
    // left there. The same text goes to the log and to the error.
    const auto refuse = [&](const char* format) {
        const std::string text = format_text(format, why.c_str());
        the_logger.log(5, "%s", text.c_str());
        error_->set_message(text.c_str());
        return OP_PREPARATION_FAILED;
    };
    // Only names from get_outside() raise not_found; the get_above() ones are just reported. The
    // flag is never lowered here, so one missing name is enough for the question.
    const auto note_lists = [&](filelist_preparer& lists) {
        add_list_to_summary(lists.get_outside(), NOT_FOUND_HEADING);
        add_list_to_summary(lists.get_above(), SPECIALIZED_HEADING);
        if (lists.get_outside()->count() > 0) not_found = true;
    };
    if (fast) {
        filelist_preparer blocks(include_list_);
        blocks.set_label(medium_labels_[0]);
        std::string path;
        const int built = blocks.build_ffr_list(*this, &why, &path);
        // Unusable is not an error: the run goes on as a normal restore, with the reason in the
        // summary. FFR_FAILED below ends the preparation instead.
        if (built == filelist_preparer::FFR_UNUSABLE) {
            the_logger.log(2, "%s", FFR_DISABLED);
            if (summary_ != nullptr) summary_->add_detail(FFR_DISABLED_BECAUSE, why.c_str());
            fast = false;
        } else if (built == filelist_preparer::FFR_FAILED) {
            return refuse(INCLUDE_FAILED);
        } else {
            if (built == filelist_preparer::FFR_WITH_SKIPS && summary_ != nullptr)
                summary_->add_detail("%s", FFR_WARNINGS);
            // go() reads this path back through get_ffr_list() for the reader's -J option.
            set_ffr_list(path.c_str());
            note_lists(blocks);
        }
    }
    if (include_list_ != nullptr && include_list_->count() > 0) {
        filelist_preparer includes(include_list_);
        includes.set_label(medium_labels_[0]);
        const int prepared = includes.ctl(1, *this, &why);
        if (prepared == filelist_preparer::FAILED) return refuse(INCLUDE_FAILED);
        if (prepared == filelist_preparer::NOTHING_TO_EXCLUDE && summary_ != nullptr)
            summary_->add_detail("%s", INCLUDE_WARNINGS);
        // In a fast restore the block list has already reported its names, and noting them again
        // would double the summary lines. After a fallback fast is false, so they are noted here.
        if (!fast) note_lists(includes);
    }
    // Asked once for both lists, and before any work on the excludes. ask_to_continue() has
    // already set the error text when it refuses.
    if (not_found && ask_to_continue() != 0) return OP_PREPARATION_FAILED;
    if (exclude_list_ != nullptr && exclude_list_->count() > 0) {
        filelist_preparer excludes(exclude_list_);
        excludes.set_label(medium_labels_[0]);
        if (excludes.ctl(2, *this, &why) == filelist_preparer::FAILED) return refuse(EXCLUDE_FAILED);
        add_list_to_summary(excludes.get_above(), EXCLUDES_SPECIALIZED);
    }
    return 0;
}

// Answers count from 0: 0 is Abort, 1 is Continue. The restore goes on only when the delivery
// returns 0 and the answer is 1; a failed delivery counts as a cancel even though the preset is
// Continue.
int vorn_rst::ask_to_continue() {
    op_question question;
    question.text = NOT_FOUND_QUESTION;
    question.first = ABORT;
    question.second = CONTINUE;
    question.preset = 1;
    question.answer = 1;
    op_event event;
    event.code = OP_KIND_RESTORE;
    // The event only points to the local question, so the receiver must write its answer before
    // deliver_event returns.
    event.question = &question;
    event.operation = this;
    const int result = deliver_event(&event);
    if (result == 0 && question.answer == 1) return 0;
    the_logger.log(5, "%s", CANCELLED);
    error_->set_message(CANCELLED);
    return OP_PREPARATION_FAILED;
}

// Each piece ends with a blank so that the next can simply be added. fast must be the value left
// by prepare_lists, as it decides which of the two commands gets the device.
void vorn_rst::append_options(std::string& command, std::string& reader, bool fast) {
    const bool seekable = reading_seekable(*this, fast);
    if (list_only_) {
        command += "-tV ";
        if (summary_ != nullptr) summary_->add_notice(vorn_summary::NOTICE_LISTING_ONLY);
    } else {
        command += "-xV ";
    }
    if (seekable) command += "-n ";
    if (fast) {
        // The reader opens the device and the archiver takes its input from the pipe through "-f
        // -". Only a normal restore passes a second device.
        append_device(reader, 0, true);
        command += "-f - ";
    } else {
        append_device(command, 0, false);
        if (resources_[1] != nullptr) append_device(command, 1, false);
    }
    if (extraction_mtime_) command += "-m ";
    if (update_newer_) command += "-U ";
    // The value -1 means no group was given, so group 0 still yields "-G 0".
    if (group_ != -1) command += "-G " + std::to_string(group_) + " ";
    if (!destructive_) command += "-N ";
    if (flat_) command += "-zFLAT ";
    if (strip_slash_) command += "-A ";
    if (preserve_atime_) command += "-a ";
    if (reference_time_ != 0) command += shell_word("-zDATE=" + trim_copy(date_text(reference_time_))) + " ";
}

// Handles the lists in table order and stops at the first failure, whose own text goes to the log
// and the error. The command is then incomplete, and go() gives up without running it.
int vorn_rst::append_lists(std::string& command) {
    add_mount_exclusions();
    const struct {
        const char* letters;
        int list;
        int machine_mode;
        const char* failure;
    } options[] = {
        {"F", WORDS_INCLUDE_FILES, 1, APPEND_F_FAILED},
        {"X", WORDS_EXCLUDE_FILES, 1, APPEND_X_FAILED},
        {"E", WORDS_EXCLUSIONS, 0, APPEND_E_FAILED},
    };
    for (const auto& o : options) {
        if (append_list(command, o.letters, o.list, o.machine_mode, false, false) != 0) {
            the_logger.log(5, "%s", o.failure);
            error_->set_message(o.failure);
            return OP_PREPARATION_FAILED;
        }
    }
    return 0;
}

// Checks the resources and media, writes the environment script, builds the command, and only then
// prepares the media and runs the passes. Failures up to that point leave through
// give_up_preparation; it gets nullptr where the helper has already set the error text.
int vorn_rst::go() {
    const time_t started = time(nullptr);
    the_logger.log(2, "%s", CONFIGURING);
    the_logger.begin_context();
    pconfig* env = get_env();
    set_switch_vol_cmd(env);
    set_remote_commands(env);
    notify(EVENT_RUN_BEGINS, nullptr);
    init_base_config();
    bool fast = fast_restore_ != 0;

    if (check_resource(0) != 0 || check_resource(1) != 0) return give_up_preparation(RESOURCE_VALIDATION_FAILED);
    check_tapealert(0, BEFORE_RESTORE);
    if (resources_[1] != nullptr) check_tapealert(1, BEFORE_RESTORE);
    if (validate_media() != 0) return give_up_preparation(VALIDATION_FAILED);
    // The log is chosen by the label of the first medium, so this has to follow validate_media.
    // The order of RESTORE_LOGS must match the numbers label_kind_index returns.
    const std::string log_path = catalog_path(RESTORE_LOGS[label_kind_index(medium_labels_[0])], false);
    env->set_value("VORNFILE", log_path.c_str());
    // VORNFILE is set just before, because the script is written from env at this point.
    if (write_env_script(env) != 0) return give_up_preparation(NO_ENV_SCRIPT);

    // Decided before prepare_lists, so no block list is built for a device with a negative
    // threshold such as -1.
    if (fast && resources_[0]->get_locth() < 0) {
        fast = false;
        if (summary_ != nullptr) summary_->add_detail("%s", NO_FFR_LOCATE);
    }
    // The root is lowest in rank: it stands only when neither the operation's root nor the label
    // names a directory.
    std::string directory = "/";
    if (root_)
        directory = *root_;
    else if (!medium_labels_[0].directory.empty())
        directory = medium_labels_[0].directory;
    std::string command = front_command(vars_, env_script_path(), directory, callback_ != nullptr);

    bool not_found = false;
    if (const int code = prepare_lists(fast, not_found); code != 0) return give_up_preparation(nullptr, code);

    std::string reader;
    if (fast) {
        set_device_access();
        reader = shell_word(format_text(READER, vorn_bin(vars_).c_str())) + " -J " +
                 shell_word(get_ffr_list() != nullptr ? get_ffr_list() : "") + " ";
    }
    append_options(command, reader, fast);
    if (const int code = append_lists(command); code != 0) return give_up_preparation(nullptr, code);
    device_info primary;
    get_util(0)->get_devinfo(primary);
    // The device's factor belongs to whichever program reads the medium. With a blocking of 64, a
    // fast restore gives the reader "-b 64" and the archiver "-b 8"; a normal one gives the
    // archiver "-b 64".
    if (fast) {
        reader += "-b " + std::to_string(primary.blocking) + " ";
        command += "-b " + std::to_string(FAST_RESTORE_FACTOR) + " ";
    } else {
        command += "-b " + std::to_string(primary.blocking) + " ";
    }
    if (symlink_adjust_) command += shell_word("-zSYMLINK_ADJ=" + *symlink_adjust_) + " ";
    for (const std::string& name : get_words(WORDS_NAMES)) command += shell_word(name) + " ";
    // For a fast restore this gives "reader | archiver"; the reader string already ends with the
    // blank before the bar.
    std::string final_command = fast ? reader + "| " + command : command;
    while (!final_command.empty() && final_command.back() == ' ') final_command.pop_back();

    if (prepare_media() != 0) return give_up_preparation(PREPARATION_FAILED);

    pass_rules rules;
    rules.media_event = OP_KIND_RESTORE;
    rules.restore = true;
    rules.log_path = log_path;
    bool succeeded_once = false;
    int code = run_passes(*this, final_command, rules, succeeded_once);

    if (summary_ != nullptr) {
        const elapsed t(started);
        summary_->add_detail(TOTAL_TIME, t.hours, t.minutes, t.seconds);
    }
    // Passes that end with 0 without one having succeeded count as a warning, so the caller does
    // not get a plain 0.
    if (code == 0 && !succeeded_once) code = OP_WARNINGS;
    if (code == OP_WARNINGS)
        error_->set_message(format_text(NOT_FOUND_ERROR, code).c_str());
    else if (code != 0)
        error_->set_message(format_text(FAILED_WITH, code).c_str());
    check_tapealert(0, AFTER_RESTORE);
    if (resources_[1] != nullptr) check_tapealert(1, AFTER_RESTORE);
    the_logger.end_context(code != 0 ? 1 : 0);
    // Covers the run the operator let continue: the passes ended well, yet names were missing, so
    // 0 becomes OP_WARNINGS. Another code is kept with its own message.
    if (code == 0 && not_found) {
        code = OP_WARNINGS;
        error_->set_message(NOT_FOUND);
    }
    return code;
}
