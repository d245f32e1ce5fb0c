// The backup operation's go: the environment, the media, the command line
// of the archiver's front program, the run and what follows it.
#include "backup/vorn_bkp.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "backup/texts.h"
#include "base/base.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "config/pconfig.h"
#include "config/vorn_vars.h"
#include "filelist/filelist.h"
#include "logger/logger.h"
#include "names/namelist.h"
#include "resource/resource.h"
#include "run/run.h"
#include "runner/unicmd.h"
#include "summary/vorn_summary.h"

using namespace backup_text;

namespace {

// Status the process exits with when append_options meets a mode outside its switch. It is not one
// of the codes go() returns.
constexpr int UNKNOWN_MODE_EXIT = 44;

// A missing resource counts as no CD, so callers need no null check of their own.
bool is_cd(const resource* r) { return r != nullptr && (r->get_rtype() == RTYPE_CDROM || r->get_rtype() == RTYPE_DVD); }

// Turns a missing resource or machine name into "", so that same_host can be called without
// testing either first.
const char* machine_of(const resource* r) { return r != nullptr && r->get_machine() != nullptr ? r->get_machine() : ""; }

// Asks the named machine, not necessarily this one. Any failure of the stat counts as "does not
// exist", so an unreachable machine or a denied directory looks the same as a missing file.
bool file_exists(const std::string& machine, const std::string& path) {
    unicmd files;
    struct stat st;
    return files.stat(machine.c_str(), path, &st) == 0;
}

}  // namespace

archop* vorn_bkp::make(vdomain* domain, vorn_summary* summary) { return new vorn_bkp(domain, summary); }

void register_backup_operation() { archop::set_maker(archop::MAKE_BACKUP, vorn_bkp::make); }

// Fills in the values that go() then writes out with write_env_script, so it must run before that
// call; a value set later would not reach the script.
void vorn_bkp::set_environment(pconfig* env) {
    const char* own = env->get_value("COMP_EXCL");
    // Words already configured are kept in front. "*.gz" becomes "*.gz " followed by the rescue
    // directories; an unset or empty value adds nothing, not even a leading space.
    std::string excluded = own != nullptr && *own != '\0' ? std::string(own) + " " : "";
    env->set_value("COMP_EXCL", (excluded + RESCUE_IMAGES).c_str());

    resource* primary = resources_[0];
    // True only for an RTYPE_CDROM primary on another machine, which gets a NET_DELAY of 0;
    // everything else gets 5.
    const bool remote_cd = primary != nullptr && primary->get_rtype() == RTYPE_CDROM &&
                           !same_host(machine_of(primary), machine_);
    env->set_value("NET_DELAY", remote_cd ? "0" : "5");
    env->set_value("INCREM_TYPE", pconfig::is_true(env->get_value("VDOM_INCREM1")) ? "LEVEL1" : "LEVEL2");
    const char* log = backup_mode_ == MODE_MASTER          ? LOG_MASTER
                      : backup_mode_ == MODE_INCREMENTAL   ? LOG_INCREMENTAL
                      : backup_mode_ == MODE_DIFFERENTIAL  ? LOG_DIFFERENTIAL
                                                           : LOG_INITIALIZE;
    env->set_value("VORNFILE", catalog_path(log, false).c_str());
}

int vorn_bkp::release_after_failure(int code) {
    // Releasing the media can report errors of its own. Holding the record meanwhile keeps the
    // text of the failure that brought us here.
    error_->hold();
    release_media();
    error_->release();
    return code;
}

// Appends in a fixed order: the key letters as one word, then compression, blocking, devices and
// the remaining switches. Each piece ends with a space so that the next can follow directly. The
// caller must have checked the primary resource, which is used here without a null test.
int vorn_bkp::append_options(std::string& command) {
    device_info primary;
    get_util(0)->get_devinfo(primary);
    device_info overflow;
    archutil* overflow_util = get_util(1);
    if (overflow_util != nullptr) overflow_util->get_devinfo(overflow);
    // Both devices must be seekable, and the primary must be on this machine. Without an overflow
    // resource only the primary counts. The result decides -P, -n and -S below, so the three stay
    // consistent with each other.
    const bool seekable = primary.seekable && (overflow_util == nullptr || overflow.seekable) &&
                          same_host(machine_of(resources_[0]), machine_);
    const bool soft = primary.soft_compression != 0;

    switch (backup_mode_) {
    case MODE_MASTER:
    case MODE_INCREMENTAL:
    case MODE_DIFFERENTIAL: command += soft ? "-cDl" : "-CDl"; break;
    case MODE_INITIALIZE: command += "-C"; break;
    default:
        fprintf(stderr, UNKNOWN_MODE, backup_mode_);
        exit(UNKNOWN_MODE_EXIT);
    }
    // Must come before the space is added, because V joins the key letters: "-cDl" becomes
    // "-cDlV". A medium being initialized takes no V.
    if (backup_mode_ != MODE_INITIALIZE && !catalog_disabled_) command += "V";
    command += " ";
    if (soft) {
        // Written only together with software compression, and only when the devices are not
        // seekable.
        if (!seekable) command += "-P ";
        command += "-L " + std::to_string(compress_limit_) + " ";
        if (compress_executables_) command += "-Z ";
    }
    command += "-b " + std::to_string(primary.blocking) + " ";
    if (seekable) command += "-n ";
    if (append_device(command, 0, false) != 0) {
        fail(APPEND_RESOURCE_FAILED);
        return 1;
    }
    // The result is ignored on purpose: append_device returns 1 and adds nothing when there is no
    // overflow resource, which is a normal setup.
    if (backup_mode_ != MODE_INITIALIZE) append_device(command, 1, false);
    if (extents_with_file_) {
        // -e is given only when the primary is the sole resource. With an overflow resource the
        // request is dropped, and the summary says so rather than the backup failing.
        if (resources_[1] == nullptr)
            command += "-e ";
        else if (summary_ != nullptr)
            summary_->add_detail("%s", NO_EXTENT_ALONE);
    }
    if (follow_symlinks_) command += "-h ";
    if (preserve_atime_) command += "-a ";
    // A missing overflow resource counts as being here, so it does not prevent -S.
    const bool overflow_here = resources_[1] == nullptr || same_host(machine_of(resources_[1]), machine_);
    // -S needs double buffering on the primary, both resources on this machine and a device that
    // is not seekable. ZBUFFERS is looked at only in this case.
    if (resources_[0]->get_dbuf() && same_host(machine_of(resources_[0]), machine_) && !seekable && overflow_here) {
        command += "-S ";
        const char* buffers = vars_ != nullptr ? vars_->get_value("ZBUFFERS") : nullptr;
        if (buffers != nullptr && *buffers != '\0') {
            // The value may still carry its opening quote, which atoi would read as 0. "8" in
            // quotes gives 8, since atoi stops at the closing quote; 0 or text without a number
            // gives 1.
            int n = atoi(*buffers == '"' ? buffers + 1 : buffers);
            command += "-zBUFFERS=" + std::to_string(n == 0 ? 1 : n) + " ";
        }
    }
    if (read_lock_ == LOCK_UNENFORCED) command += "-R ";
    if (read_lock_ == LOCK_ENFORCED) command += "-RR ";
    return 0;
}

// Tests each literal name on the backup's machine and sorts the outcome by three counts. Wildcard
// names cannot be tested with a stat, so they are only counted. A missing include list, or one
// without names, passes as PATHS_FOUND.
int vorn_bkp::check_include_paths() {
    if (include_list_ == nullptr) return PATHS_FOUND;
    namelist* names = include_list_->to_unixlist(nullptr);
    if (names == nullptr) return PATHS_FOUND;
    int missing = 0, names_checked = 0, wildcards = 0;
    for (int i = 0; const char* name = names->get(i); ++i) {
        if (names->get_pattern() != nullptr && !names->get_pattern()->is_literal(name, nullptr)) {
            ++wildcards;
            continue;
        }
        ++names_checked;
        std::string path;
        // The test needs the name as it stands on disk, so pattern escapes are resolved first.
        // Without a pattern, or when the conversion fails, the name is used as written.
        if (names->get_pattern() == nullptr || names->get_pattern()->to_literal(name, nullptr, &path) != 0) path = name;
        if (file_exists(machine_, path)) continue;
        if (summary_ != nullptr) summary_->add_detail(PATH_MISSING, path.c_str());
        the_logger.log(5, PATH_MISSING, path.c_str());
        ++missing;
    }
    if (missing == 0) return PATHS_FOUND;
    // Refusal needs certainty that nothing would be found. One of three plain names missing gives
    // 1 < 3, so the run goes on; two of two missing also goes on if the list holds a wildcard,
    // which may still match. Only two of two without a wildcard falls through to NO_PATH_FOUND.
    if (missing < names_checked || wildcards > 0) return SOME_PATHS_MISSING;
    const std::string text = format_text(INCLUDE_FAILED, PATHS_MISSING);
    the_logger.log(5, "%s", text.c_str());
    error_->set_message(text.c_str());
    return NO_PATH_FOUND;
}

// Checks the include paths first, then prepares the include and exclude lists. The word lists read
// further down are used only after both preparers and add_mount_exclusions have run, so keep that
// order. For a failed preparation the reason ends up in the error record as well as the log.
int vorn_bkp::append_lists(std::string& command, std::string& placeholder) {
    std::string why;
    const int paths = check_include_paths();
    if (paths == NO_PATH_FOUND) return 1;
    // Remembered for the end of go(), which turns a clean exit code into OP_WARNINGS.
    if (paths == SOME_PATHS_MISSING) paths_missing_ = 1;
    filelist_preparer includes(include_list_);
    includes.set_label(medium_labels_[0]);
    const int included = includes.ctl(0, *this, &why);
    if (included == filelist_preparer::FAILED) {
        const std::string text = format_text(INCLUDE_FAILED, why.c_str());
        the_logger.log(5, "%s", text.c_str());
        error_->set_message(text.c_str());
        return 1;
    }
    if (included == filelist_preparer::NOTHING_TO_EXCLUDE && summary_ != nullptr)
        summary_->add_detail("%s", INCLUDE_WARNINGS);
    add_list_to_summary(includes.get_outside(), NOT_FOUND_HEADING);
    add_list_to_summary(includes.get_above(), SPECIALIZED_HEADING);

    // An absent or empty exclude list is normal and skips the preparer altogether.
    if (exclude_list_ != nullptr && exclude_list_->count() > 0) {
        filelist_preparer excludes(exclude_list_);
        excludes.set_label(medium_labels_[0]);
        if (excludes.ctl(2, *this, &why) == filelist_preparer::FAILED) {
            const std::string text = format_text(EXCLUDE_FAILED, why.c_str());
            the_logger.log(5, "%s", text.c_str());
            error_->set_message(text.c_str());
            return 1;
        }
        add_list_to_summary(excludes.get_above(), EXCLUDES_SPECIALIZED);
    }
    add_mount_exclusions();

    const std::vector<std::string>& wild = get_words(WORDS_INCLUDE_WILD);
    if (!wild.empty()) {
        // Only the first wildcard word is used, and everything up to its first colon is cut off:
        // "host:/tmp/wild" gives "-W /tmp/wild ". A word without a colon is taken whole.
        const size_t colon = wild.front().find(':');
        placeholder = "-W " + shell_word(colon == std::string::npos ? wild.front() : wild.front().substr(colon + 1)) + " ";
    } else {
        // The front program expects something in this position, so "-N none" fills it when there
        // is no wildcard list.
        placeholder = "-N none ";
    }

    const struct {
        const char* letters;
        int list;
        int machine_mode;
        bool joined;
        const char* failure;
    } options[] = {
        {"F", WORDS_INCLUDE_FILES, 1, false, APPEND_F_FAILED},
        {"X", WORDS_EXCLUDE_FILES, 1, false, APPEND_X_FAILED},
        {"E", WORDS_EXCLUSIONS, 0, false, APPEND_E_FAILED},
        {"zDEV=", WORDS_RAW_DEVICES, 0, true, APPEND_DEV_FAILED},
    };
    // Options are appended in table order, and the first failure ends the loop. The command may
    // then be partly extended, which does no harm because go() gives it up.
    for (const auto& o : options) {
        if (append_list(command, o.letters, o.list, o.machine_mode, false, o.joined) != 0) {
            the_logger.log(5, "%s", o.failure);
            return 1;
        }
    }
    return 0;
}

// Decides separately for tape and CD. A missing boot image refuses the backup if support is
// switched off in the configuration; otherwise the backup goes on as a non-bootable one, with a
// notice and image_skipped set. Paths are appended to images as quoted words, each followed by a
// space.
int vorn_bkp::choose_boot_images(std::string& images, int& image_skipped) {
    const char* vorndir = vars_->get_vorndir() != nullptr ? vars_->get_vorndir() : "";
    const char* opsys = vars_->get_cfg_opsys();
    // Sets the log line, the error text and the error code together and returns the code, so that
    // each refusal is one return statement. The log text may differ from the one shown to the
    // user.
    const auto refuse = [&](const char* log_text, const std::string& text) {
        the_logger.log(5, "%s", log_text);
        error_->set_message(text.c_str());
        error_->set_code(OP_PREPARATION_FAILED);
        return OP_PREPARATION_FAILED;
    };
    bool tape = backup_mode_ != MODE_INITIALIZE && obdr_bootable();
    if (tape) {
        device_info info;
        get_util(0)->get_devinfo(info);
        // Asked before the image files are looked at: a drive that cannot write such tapes is
        // refused whatever images exist.
        if (!info.writes_obdr) return refuse(NO_OBDR_HARDWARE, NO_OBDR_TEXT);
        const std::string boot = format_text(OBDR_BOOT_IMAGE, vorndir);
        const std::string misc = format_text(OBDR_MISC_IMAGE, vorndir);
        if (!file_exists(machine_, boot)) {
            if (vars_->has_obdr_support() == vorn_vars::SWITCH_OFF) {
                const std::string text = format_text(NO_BOOTABLE_TAPES, opsys);
                return refuse(text.c_str(), text);
            }
            if (summary_ != nullptr) summary_->add_notice(vorn_summary::NOTICE_NOT_BOOTABLE);
            // Both copies of the label must say so, and it must happen here, because go() writes
            // label_ to the label file after this method returns.
            label_.bootable = medium_labels_[0].bootable = 0;
            image_skipped = 1;
            tape = false;
        } else if (!file_exists(machine_, misc)) {
            // Unlike a missing boot image this is always a refusal: the tape needs both images,
            // boot first and misc second.
            return refuse(NO_MISC_IMAGE, NO_MISC_IMAGE_TEXT);
        } else {
            images += shell_word(boot) + " " + shell_word(misc) + " ";
        }
    }
    bool cd = cd_bootable();
    if (cd) {
        const std::string image = format_text(CD_BOOT_IMAGE, vorndir);
        if (!file_exists(machine_, image)) {
            if (vars_->has_cdr_support() == vorn_vars::SWITCH_OFF) {
                const std::string text = format_text(NO_BOOTABLE_CD, opsys);
                return refuse(text.c_str(), text);
            }
            if (summary_ != nullptr) summary_->add_notice(vorn_summary::NOTICE_NOT_BOOTABLE);
            label_.bootable = medium_labels_[0].bootable = 0;
            image_skipped = 1;
            cd = false;
        } else {
            images += shell_word(image) + " ";
        }
    }
    // tape and cd were cleared above when their image was skipped, so the summary announces only
    // what is really being made.
    if (summary_ != nullptr) {
        if (tape) summary_->add_detail("%s", BOOTABLE_TAPE);
        if (cd) summary_->add_detail("%s", BOOTABLE_CD);
    }
    return 0;
}

// Runs in three phases. Up to prepare_media a failure simply gives up; from there until the
// archiver starts, a failure must go through give_back so that the media are released; after the
// run, cleanup goes on whatever the exit code, and the code is settled step by step.
int vorn_bkp::go() {
    notify(EVENT_RUN_BEGINS, nullptr);
    the_logger.log(2, "%s", CONFIGURING);
    the_logger.begin_context();
    init_base_config();

    pconfig* env = get_env();
    set_switch_vol_cmd(env);
    set_remote_commands(env);
    if (check_resource(0) != 0 || check_resource(1) != 0) return give_up_preparation(RESOURCE_VALIDATION_FAILED);
    // The results of the TapeAlert checks are ignored: they inform the user and do not stop a
    // backup.
    check_tapealert(0, BEFORE_BACKUP);
    check_tapealert(1, BEFORE_BACKUP);
    set_environment(env);
    if (write_env_script(env) != 0) return give_up_preparation(NO_ENV_SCRIPT);
    if (validate_media() != 0) return give_up_preparation(VALIDATION_FAILED);
    if (prepare_media() != 0) return give_up_preparation(nullptr);
    // From here on the media are the backup's: every failure releases them.
    const auto give_back = [&](const char* text, int code = OP_PREPARATION_FAILED) {
        if (text != nullptr) the_logger.log(5, "%s", text);
        release_after_failure(code);
        the_logger.end_context(1);
        return code;
    };
    // The first check after the media were prepared, hence give_back and not give_up_preparation.
    if (reference_refused()) return give_back(VALIDATION_FAILED);

    const char* bin = vars_ != nullptr && vars_->get_vornbin() != nullptr ? vars_->get_vornbin() : "";
    // Kept apart from command because the placeholder must stand between them, yet its text is
    // known only once append_lists has run.
    const std::string head = shell_word(format_text(FRONT_PROGRAM, bin)) + " " + shell_word(env_script_path()) + " ";
    std::string placeholder;
    std::string command = shell_word(medium_labels_[0].directory) + " ";
    if (callback_ != nullptr) command += "-zBG ";
    if (const char* addsw = vars_ != nullptr ? vars_->get_value("addsw") : nullptr) {
        // A missing dash is added: "v" becomes "-v", while "-v" stays. The whole value is quoted
        // as one word, so several switches in it are not split.
        if (*addsw != '\0') command += shell_word(std::string(*addsw == '-' ? "" : "-") + addsw) + " ";
    }
    if (check_bootable() != 0) return give_back(PRE_BACKUP_FAILED);
    if (append_options(command) != 0) return give_back(nullptr);

    if (backup_mode_ == MODE_INITIALIZE) {
        placeholder = "-N none ";
    } else if (append_lists(command, placeholder) != 0) {
        return give_back(nullptr);
    }

    std::string images;
    int image_skipped = 0;
    if (const int code = choose_boot_images(images, image_skipped); code != 0) return give_back(nullptr, code);

    std::string label_path;
    // Comes after choose_boot_images, which may still clear the label's bootable mark.
    if (write_label_file(0, label_, label_path, nullptr) != 0) {
        error_->set_code(OP_PREPARATION_FAILED);
        return give_back(LABEL_FAILED);
    }
    const bool with_reference =
        (backup_mode_ == MODE_INCREMENTAL || backup_mode_ == MODE_DIFFERENTIAL) && reference_time_ != 0;
    if (with_reference) command += shell_word("-zDATE=" + trim_copy(date_text(reference_time_))) + " ";
    command += shell_word(label_path) + " " + images;
    if (backup_mode_ != MODE_INITIALIZE)
        for (const std::string& name : get_words(WORDS_NAMES)) command += shell_word(name) + " ";
    command = head + placeholder + command;
    while (!command.empty() && command.back() == ' ') command.pop_back();

    // Placed after the last check that can refuse the backup, so that a refused run does not
    // forget archives that are still on the media.
    forget_overwritten();
    the_logger.log(2, "%s", STARTING);
    int code = run_operation(this, command.c_str());
    the_logger.log(2, RETURNED, code);
    if (code != 0 && code != OP_WARNINGS) error_->set_message(format_text(FAILED_WITH, code).c_str());

    // A label file that stays behind only replaces a code of 0; warnings or a failure of the
    // archiver keep their own code.
    if (remove_label_file(label_path, nullptr) != 0 && code == 0) code = OP_LABEL_NOT_REMOVED;
    remove_list_files();
    // CD and DVD resources get no second TapeAlert check.
    if (!is_cd(resources_[0])) {
        check_tapealert(0, AFTER_BACKUP);
        check_tapealert(1, AFTER_BACKUP);
    }
    // As in release_after_failure, errors met while releasing must not replace the text of the
    // run. After a clean run the record stays open, so that a failed release can report itself.
    if (code != 0) error_->hold();
    const int released = release_media();
    if (code != 0) error_->release();
    if (released != 0 && code == 0) code = OP_STATE_NOT_RESTORED;
    // Applied last and only to 0, so a real failure is never softened to a warning.
    if (code == 0 && (image_skipped || paths_missing_)) code = OP_WARNINGS;
    if (code != 0 && code != OP_WARNINGS) {
        the_logger.log(5, "%s", released != 0 ? CLEANUP_FAILED : BACKUP_FAILED);
        the_logger.end_context(1);
        return code;
    }
    the_logger.end_context(0);
    return code;
}
