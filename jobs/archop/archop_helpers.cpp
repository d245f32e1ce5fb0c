// The small operations the leaves share: where logs and lists go and how a
// pass's log is kept, the archiver's environment record and its script, the
// date text of a reference time, the lines added to the summary, the status
// texts sent to the callback.
#include <unistd.h>

#include <cstring>

#include "archop/archop.h"
#include "archop/texts.h"
#include "base/base.h"
#include "base/strutil.h"
#include "config/pconfig.h"
#include "config/vorn_vars.h"
#include "job/vjob.h"
#include "logger/logger.h"
#include "names/namelist.h"
#include "resource/resource.h"
#include "runner/unicmd.h"
#include "summary/vorn_summary.h"

using namespace archop_text;

namespace {

// The eleventh summary message says that more follow; later ones are dropped.
constexpr int MESSAGES_MAX = 10;
// Bounds only the bracketed extra text of a message; the message text itself is not cut.
constexpr size_t EXTRA_MAX = 490;

// Reads one setting from a machine's configuration. The value goes into a string before the record
// is freed, so the result outlives the record. A missing record or key gives an empty string,
// which callers cannot tell from a setting that is empty.
std::string machine_value(const char* machine, const char* key) {
    vorn_vars* vars = vorn_vars::get_vorn_vars(machine);
    std::string value;
    if (vars != nullptr) {
        if (const char* v = vars->get_value(key)) value = v;
        pconfig::free_pconfig(vars);
    }
    return value;
}

// The domain's variables the archiver reads under names of its own.
const struct {
    const char* domain_key;
    const char* archiver_key;
    // When true, a variable that is set but empty is not passed on; otherwise an empty value is
    // passed on as it is.
    bool skip_empty;
} DERIVED[] = {
    {"VDOM_VIRTUAL_LIST", "VIRTUAL_LIST", false}, {"VDOM_RAW_SCRIPT", "RAW_SCRIPT", false},
    {"VDOM_LAST_FILE", "LAST_FILE", false},       {"VDOM_SUFFIXES", "SUFFIXES", false},
    {"VDOM_COMP_EXCL", "COMP_EXCL", false},       {"VDOM_BENOCHECK", "BENOCHECK", true},
};

}  // namespace

// With a job, the job builds the path. Without one, the path lies under the machine's VORNCAT, and
// prefix and name are joined with no separator: prefix "ab" and name "log" end in "/ablog".
std::string archop::catalog_path(const char* name, bool on_resource_machine) {
    const char* machine = list_machine(on_resource_machine);
    std::string path;
    if (job_ != nullptr) {
        job_->make_log_path(path, name, machine);
        return path;
    }
    return machine_value(machine, "VORNCAT") + "/" + catalog_prefix_ + name;
}

// Renames a pass's log after the volumes it covers: from volume 1 with the count now at 3 it
// becomes "<path>.1-3", with the count still at 1 "<path>.1". An empty path means there is no log
// to keep and counts as success.
int archop::keep_log(int first_volume, const std::string& path) {
    if (path.empty()) return 0;
    const std::string kept = volume_count_ != first_volume
                                 ? format_text("%s.%d-%d", path.c_str(), first_volume, volume_count_)
                                 : format_text("%s.%d", path.c_str(), first_volume);
    // link() refuses a name that exists, so a log kept earlier under this name has to go first.
    unlink(kept.c_str());
    if (link(path.c_str(), kept.c_str()) != 0) {
        the_logger.log(2, "%s", LOGS_NOT_KEPT);
        error_->prefix(LOGS_NOT_KEPT);
        return OP_LOG_NOT_KEPT;
    }
    // The old name goes only after the link has succeeded; when linking fails, the log stays under
    // its original path.
    unlink(path.c_str());
    return 0;
}

// Built on the first call and then shared: later calls return the same record, so values that
// derive_env sets in it are seen by every later reader. Without a configuration for the machine
// the record lacks the machine's variables.
pconfig* archop::get_env() {
    if (env_ == nullptr) {
        env_ = pconfig::get_pconfig(nullptr);
        vorn_vars* vars = vorn_vars::get_vorn_vars(machine_.c_str());
        if (vars != nullptr) {
            env_->merge(*vars, 0);
            pconfig::free_pconfig(vars);
        }
    }
    return env_;
}

void archop::derive_env() {
    pconfig* env = get_env();
    for (const auto& d : DERIVED) {
        const char* value = env->get_value(d.domain_key);
        // An absent domain variable leaves the archiver's own variable as it was.
        if (value == nullptr || (d.skip_empty && *value == '\0')) continue;
        env->set_value(d.archiver_key, value);
    }
}

int archop::write_env_script(pconfig* record) {
    const std::string path =
        format_text(ENV_SCRIPT, machine_value(machine_.c_str(), "VORNSYS").c_str(), static_cast<int>(getpid()));
    // Stored as "machine:path" before anything is written, so remove_env_script can also clear
    // away what a failed write left behind.
    env_script_ = machine_ + ":" + path;
    // The script is created afresh; a file left under its name by an earlier
    // process of the same number goes first.
    unicmd files;
    files.delete_pipe(machine_.c_str(), path);
    if (record->write_exports(env_script_.c_str()) != 0) {
        the_logger.log(2, "%s", NO_ENV_SCRIPT);
        error_->prefix(NO_ENV_SCRIPT);
        return 1;
    }
    return 0;
}

// Cuts at the first colon: "host:/a/b" gives "/a/b". A text without a colon is returned whole.
std::string archop::env_script_path() const {
    const size_t colon = env_script_.find(':');
    return colon == std::string::npos ? env_script_ : env_script_.substr(colon + 1);
}

// Clearing the name at the end makes a second call do nothing. The machine comes from the stored
// name, so a later change of machine_ does not misdirect the removal.
void archop::remove_env_script() {
    if (env_script_.empty()) return;
    const size_t colon = env_script_.find(':');
    const std::string machine = colon == std::string::npos ? machine_ : env_script_.substr(0, colon);
    unicmd files;
    files.delete_pipe(machine.c_str(), env_script_path());
    env_script_.clear();
}

// Local time, with a trailing blank that belongs to the result: 5 March 2024, 09:07 gives
// "03/05/24-09:07 ", or "03/05/2024-09:07 " with four-digit years.
std::string archop::date_text(time_t t) const {
    struct tm local;
    localtime_r(&t, &local);
    const std::string year = four_digit_year_ ? std::to_string(local.tm_year + 1900)
                                              : format_text("%02d", (local.tm_year + 1900) % 100);
    return format_text("%02d/%02d/%s-%02d:%02d ", local.tm_mon + 1, local.tm_mday, year.c_str(), local.tm_hour,
                       local.tm_min);
}

// Returns 0 when a line was added, 1 when it was dropped or there is no summary. Counts 0 to 9 add
// the message itself, count 10 adds the closing note in its place, and from 11 on nothing is
// added.
int archop::add_message(const char* text, const char* extra) {
    if (summary_ == nullptr || message_count_ > MESSAGES_MAX) return 1;
    if (message_count_ == MESSAGES_MAX) {
        summary_->add_detail("%s", MORE_MESSAGES);
        ++message_count_;
        return 0;
    }
    std::string line = text != nullptr ? text : "";
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (extra != nullptr && *extra != '\0') line += " (" + std::string(extra).substr(0, EXTRA_MAX) + ")";
    summary_->add_detail("%s", line.c_str());
    ++message_count_;
    return 0;
}

// The heading is written only when the list has entries, though empty entries are skipped
// afterwards.
void archop::add_list_to_summary(stringlist* list, const char* heading) {
    if (summary_ == nullptr || list == nullptr || list->count() == 0) return;
    if (heading != nullptr) summary_->add_detail("%s", heading);
    for (int i = 0; i < list->count(); ++i) {
        const char* entry = list->get(i);
        if (entry != nullptr && *entry != '\0') summary_->add_detail("%s", entry);
    }
}

void archop::log_error(int level) {
    const std::string text = error_->joined();
    if (!text.empty()) the_logger.log(level, "%s", text.c_str());
}

void archop::fail(const char* text) {
    the_logger.log(2, "%s", text);
    error_->prefix(text);
}

// Without a callback the text goes to the progress stream, if there is one, and the answer is 0,
// "go on". With one, its result is passed back unchanged. A value of -1 stands for "no value", so
// -1 itself cannot be sent.
int archop::notify(int code, const char* text, int value) {
    if (callback_ == nullptr) {
        if (text != nullptr && progress_ != nullptr) {
            fprintf(progress_, "%s\n", text);
            fflush(progress_);
        }
        return 0;
    }
    op_event event;
    op_message message;
    event.code = code;
    if (value != -1) {
        event.value = value;
        event.has_value = 1;
    }
    if (text != nullptr) {
        // strncpy adds no terminator to a text of 4999 characters or more; the last byte of the
        // zeroed array, which is not written here, ends it.
        strncpy(message.text, text, op_message::TEXT_MAX);
        event.message = &message;
    }
    event.operation = this;
    return callback_(&event);
}

bool archop::include_list_covers_root() {
    if (include_list_ == nullptr) return false;
    namelist* names = include_list_->to_unixlist(nullptr);
    if (names == nullptr) return false;
    const unixlist* unix_names = dynamic_cast<const unixlist*>(names);
    const bool at_root = unix_names != nullptr && unix_names->get_root() != nullptr &&
                         std::string(unix_names->get_root()) == "/";
    for (int i = 0; i < names->count(); ++i) {
        const std::string name = names->get(i) ? names->get(i) : "";
        // "." means the whole file system only when the list is relative to "/"; under another
        // root it is just that directory.
        if (name == "/" || (at_root && name == ".")) return true;
    }
    return false;
}

void archop::remember_list_file(const std::string& machine, const std::string& path) {
    list_files_.emplace_back(machine, path);
}

void archop::remove_list_files() {
    unicmd files;
    for (const auto& [machine, path] : list_files_) files.delete_pipe(machine.c_str(), path);
    list_files_.clear();
}

// Ends the current log context as failed, so one must have been begun. The code is handed back for
// the caller to return directly.
int archop::give_up_preparation(const char* text, int code) {
    if (text != nullptr) the_logger.log(5, "%s", text);
    the_logger.end_context(1);
    return code;
}
