// The verify and listing operation's go: the environment, the media, the
// command line of the archiver's front program (with the indexer in front
// when asked), the passes over the volumes and what follows them.
#include "verify/vorn_lst.h"

#include <cstdio>
#include <cstdlib>

#include "archcat/archive_database.h"
#include "base/base.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "config/pconfig.h"
#include "config/vorn_vars.h"
#include "filelist/filelist.h"
#include "logger/logger.h"
#include "resource/resource.h"
#include "summary/vorn_summary.h"
#include "verify/reading_run.h"
#include "verify/texts.h"

using namespace verify_text;

namespace {

// Carries out a listing, a verify or an indexing run from start to finish. go() checks the
// resources and media, writes the environment script, builds one shell command and hands it to
// run_passes. The label read from the medium steers the log names, the directory and the catalog
// lookup, so nothing that depends on it may run before validate_media. When indexing is on, the
// indexer reads the device and pipes the stream to the archiver, and the final exit code is
// corrected for failures the pipeline hides. Errors before the passes leave through
// give_up_preparation.
constexpr int UNKNOWN_MODE_EXIT = 44;
// The archiver's blocking factor for a stream the indexer passes on.
constexpr int INDEXED_STREAM_FACTOR = 30;
// Pipeline codes above this one come from a signal or a shell that could
// not start a program.
constexpr int PIPELINE_FAILED_ABOVE = 126;
// Stands for both index failures go() detects: a catalog that is absent after a clean run, and a
// pipeline code above 126.
constexpr int INDEX_PIPELINE_FAILED = 61;

}  // namespace

archop* vorn_lst::make(vdomain* domain, vorn_summary* summary) { return new vorn_lst(domain, summary); }

void register_listing_operation() { archop::set_maker(archop::MAKE_LISTING, vorn_lst::make); }

// Needs the label of the validated medium, and has to run before write_env_script so that the
// script receives these values. Listing and index-only runs set no changed-files path here.
void vorn_lst::set_log_names(pconfig* env) {
    if (list_mode_ == LIST || list_mode_ == INDEX_ONLY) {
        log_path_ = catalog_path(LISTING_LOG, false);
        env->set_value("VORNFILE", log_path_.c_str());
        return;
    }
    const int kind = label_kind_index(medium_labels_[0]);
    log_path_ = catalog_path(VERIFY_LOGS[kind], false);
    const size_t slash = log_path_.rfind('/');
    // "/logs/a.log" gives "/logs", "/a.log" gives "/" rather than an empty string, and a bare
    // "a.log" gives the current directory.
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : log_path_.substr(0, slash);
    changed_path_ = format_text(CHANGED_PATH, directory.c_str(), CHANGED_FILES[kind]);
    env->set_value("VORNFILE", log_path_.c_str());
    env->set_value("CHANGEDIR", directory.c_str());
    env->set_value("CHANGEFILE", CHANGED_FILES[kind]);
    the_logger.log(2, LOG_NAMES, log_path_.c_str(), directory.c_str(), CHANGED_FILES[kind]);
}

bool vorn_lst::indexing_stays_on() {
    bool on = make_index_ != 0;
    // Puts the reason in both the log and the summary, so the user learns why no index was made
    // although one was asked for.
    const auto turn_off = [&](const char* why) {
        on = false;
        the_logger.log(2, "%s", why);
        if (summary_ != nullptr) summary_->add_detail("%s", why);
    };
    if (on && resources_[1] != nullptr)
        turn_off(NO_INDEX_OVERFLOW);
    else if (on && expected_volumes_ > 1)
        turn_off(NO_INDEX_VOLUMES);
    // These checks run whether or not indexing was asked for, so they must not move under the
    // condition.
    check_tapealert(0, BEFORE_VERIFY);
    if (resources_[1] != nullptr) check_tapealert(1, BEFORE_VERIFY);
    if (resources_[0]->get_locth() < 0) {
        if (on && summary_ != nullptr) summary_->add_detail("%s", NO_INDEX_LOCATE);
        on = false;
    }
    // Left until every test has passed, because the indexer will then be the one to open the
    // device.
    if (on) set_device_access();
    return on;
}

int vorn_lst::append_options(std::string& command, std::string& indexer, bool indexing) {
    device_info primary;
    get_util(0)->get_devinfo(primary);
    // While indexing, the archiver reads a pipe, which cannot seek, so the indexer counts as the
    // reader in between and -n is left out.
    const bool seekable = reading_seekable(*this, indexing);
    switch (list_mode_) {
    case LIST: command += "-t"; break;
    case VERIFY: command += "-T"; break;
    case BIT_VERIFY: command += "-TT"; break;
    case INDEX_ONLY:
        // With indexing on, the indexer runs alone and the archiver's command is not used. With it
        // turned off, an index-only run has nothing left to do and fails.
        if (indexing) break;
        error_->set_message(NO_ACTION);
        the_logger.log(5, "%s", NO_ACTION_LOG);
        return OP_PREPARATION_FAILED;
    default:
        fprintf(stderr, UNKNOWN_MODE, list_mode_);
        // Ends the whole process, not just this operation.
        exit(UNKNOWN_MODE_EXIT);
    }
    if (list_mode_ != INDEX_ONLY) {
        // The V joins the mode letter directly, as in "-tV ", which is why the cases above add no
        // blank. With the catalog disabled the blank alone closes the option.
        command += catalog_disabled_ ? " " : "V ";
        if (seekable) command += "-n ";
        if (preserve_atime_) command += "-a ";
    }
    if (indexing) {
        // The device belongs to the indexer and the archiver reads standard input. Their blocking
        // differs: with a primary blocking of 64 the indexer gets "-b 64" and the archiver "-b
        // 30".
        append_device(indexer, 0, true);
        command += "-f - ";
        indexer += "-b " + std::to_string(primary.blocking) + " ";
        command += "-b " + std::to_string(INDEXED_STREAM_FACTOR) + " ";
    } else {
        append_device(command, 0, false);
        if (resources_[1] != nullptr) append_device(command, 1, false);
        command += "-b " + std::to_string(primary.blocking) + " ";
    }
    return 0;
}

// Include files and names apply to listings only; both exclusion lists apply to verifies too. An
// index-only run does not come here.
int vorn_lst::append_lists(std::string& command) {
    if (list_mode_ == LIST && include_list_ != nullptr && include_list_->count() > 0) {
        std::string why;
        filelist_preparer includes(include_list_);
        includes.set_label(medium_labels_[0]);
        const int prepared = includes.ctl(1, *this, &why);
        // Failure stops the operation and keeps the reason as its error, while NOTHING_TO_EXCLUDE
        // merely adds a warning to the summary.
        if (prepared == filelist_preparer::FAILED) {
            const std::string text = format_text(INCLUDE_FAILED, why.c_str());
            the_logger.log(5, "%s", text.c_str());
            error_->set_message(text.c_str());
            return OP_PREPARATION_FAILED;
        }
        if (prepared == filelist_preparer::NOTHING_TO_EXCLUDE && summary_ != nullptr)
            summary_->add_detail("%s", INCLUDE_WARNINGS);
        // Read after ctl(), which prepares the list these results come from.
        add_list_to_summary(includes.get_outside(), NOT_FOUND_HEADING);
        add_list_to_summary(includes.get_above(), SPECIALIZED_HEADING);
        if (append_list(command, "F", WORDS_INCLUDE_FILES, 1, false, false) != 0) {
            the_logger.log(5, "%s", APPEND_F_FAILED);
            return OP_PREPARATION_FAILED;
        }
    }
    if (append_list(command, "X", WORDS_EXCLUDE_FILES, 1, false, false) != 0) {
        the_logger.log(5, "%s", APPEND_X_FAILED);
        return OP_PREPARATION_FAILED;
    }
    if (append_list(command, "E", WORDS_EXCLUSIONS, 0, false, false) != 0) {
        the_logger.log(5, "%s", APPEND_E_FAILED);
        return OP_PREPARATION_FAILED;
    }
    // Names come after all options, each quoted as its own shell word.
    if (list_mode_ == LIST)
        for (const std::string& name : get_words(WORDS_NAMES)) command += shell_word(name) + " ";
    return 0;
}

bool vorn_lst::catalog_found() {
    const resource* primary = resources_[0];
    database* catalog = archive_database::open_for_label(
        medium_labels_[0], primary != nullptr && primary->get_machine() != nullptr ? primary->get_machine() : nullptr);
    if (catalog == nullptr) return false;
    // Whether it can be opened is the whole answer, so the catalog is released at once.
    catalog->release();
    return true;
}

int vorn_lst::go() {
    const time_t started = time(nullptr);
    the_logger.log(2, "%s", CONFIGURING);
    the_logger.begin_context();
    notify(EVENT_RUN_BEGINS, nullptr);
    init_base_config();

    pconfig* env = get_env();
    set_switch_vol_cmd(env);
    set_remote_commands(env);
    if (check_resource(0) != 0 || check_resource(1) != 0) return give_up_preparation(RESOURCE_VALIDATION_FAILED);
    if (validate_media() != 0) return give_up_preparation(VALIDATION_FAILED);
    set_log_names(env);

    std::string directory = "/";
    // A verify compares against files on disk, so its directory matters: root_ comes first, then
    // the directory in the label, then "/". The other modes stay at "/".
    if (list_mode_ != LIST && list_mode_ != INDEX_ONLY) {
        if (root_)
            directory = *root_;
        else if (!medium_labels_[0].directory.empty())
            directory = medium_labels_[0].directory;
    }
    // Has to follow everything that changes env, above all the log names.
    if (write_env_script(env) != 0) return give_up_preparation(NO_ENV_SCRIPT);

    std::string command = front_command(vars_, env_script_path(), directory, callback_ != nullptr);
    std::string indexer = shell_word(format_text(INDEXER, vorn_bin(vars_).c_str())) + " ";
    if (list_mode_ != INDEX_ONLY) indexer += "-pr ";

    // Decided once and used for the options, the shape of the command and the exit code, which
    // must agree.
    const bool indexing = indexing_stays_on();
    if (const int code = append_options(command, indexer, indexing); code != 0) return give_up_preparation(nullptr, code);
    if (list_mode_ != INDEX_ONLY)
        if (const int code = append_lists(command); code != 0) return give_up_preparation(nullptr, code);

    std::string final_command;
    // Three shapes are possible: the archiver alone, "indexer |(archiver)", or the indexer alone
    // for an index-only run. Trailing blanks left by the option builders are removed afterwards.
    if (!indexing)
        final_command = command;
    else if (list_mode_ != INDEX_ONLY)
        final_command = indexer + "|(" + command + ")";
    else
        final_command = indexer + (callback_ != nullptr ? "-i " : "");
    while (!final_command.empty() && final_command.back() == ' ') final_command.pop_back();

    // Comes after the command is complete, so a bad option or list is found before the media are
    // prepared.
    if (prepare_media() != 0) return give_up_preparation(PREPARATION_FAILED);

    pass_rules rules;
    rules.media_event = list_mode_ == LIST ? OP_KIND_LISTING : OP_KIND_VERIFY;
    rules.log_path = log_path_;
    rules.changed_path = changed_path_;
    bool succeeded_once = false;
    int code = run_passes(*this, final_command, rules, succeeded_once);

    if (summary_ != nullptr) {
        // Measured from the start of go(), so it also covers preparation and waits for new media,
        // unlike the time of each volume.
        const elapsed t(started);
        summary_->add_detail(TOTAL_TIME, list_mode_ == LIST ? LISTING_WORD : VERIFY_WORD, t.hours, t.minutes,
                             t.seconds);
    }
    // The shell gives the pipeline the archiver's status, so an indexer that
    // failed would go unseen and the catalog a later restore counts on
    // would be missing: the catalog itself tells.
    if (code == 0 && indexing && !catalog_found()) {
        code = INDEX_PIPELINE_FAILED;
        the_logger.log(5, "%s", NO_CATALOG);
        if (summary_ != nullptr) summary_->add_detail("%s", NO_CATALOG);
    }
    // A shell that cannot find a program returns 127, which becomes 61 with a hint in the summary.
    // The 61 set just above is below the limit and gets no hint. Without indexing such a code is
    // returned unchanged.
    if (code > PIPELINE_FAILED_ABOVE && indexing) {
        code = INDEX_PIPELINE_FAILED;
        if (summary_ != nullptr) summary_->add_detail("%s", INDEX_HINT);
    }
    // Built after both corrections, so the message shows the same code that go() returns.
    if (code != 0) error_->set_message(format_text(FAILED_WITH, code).c_str());
    check_tapealert(0, AFTER_VERIFY);
    if (resources_[1] != nullptr) check_tapealert(1, AFTER_VERIFY);
    the_logger.log(5, "%s", code == 0 ? SUCCEEDED : FAILED);
    the_logger.end_context(code != 0 ? 1 : 0);
    return code;
}
