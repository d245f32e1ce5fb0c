// The runner's main flow: selection, lock and progress file, the runs with
// their promotions, catalog purging, reports and the summary file.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/base.h"
#include "base/shellquote.h"
#include "base/stop_signals.h"
#include "base/strutil.h"
#include "callback.h"
#include "cfgmgr/cfgmgr.h"
#include "config/vorn_vars.h"
#include "job/vjob.h"
#include "logger/logger.h"
#include "machupd/machupd.h"
#include "nightly.h"
#include "run_lock.h"
#include "runner/unicmd.h"
#include "schjob/scheduledjob.h"
#include "terminal.h"
#include "texts.h"

using namespace nightly_text;

namespace {

// Longest line read at the final message.
constexpr size_t ENTER_LINE_MAX = 5000;

std::string base_name(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// What a run of the runner holds besides its record.
struct run_files {
    run_lock lock;
    FILE* progress = nullptr;
};

// The lock file and the progress file: 0 when both are ours, 1 otherwise
// (nothing of them left behind by this run).
int open_lock_and_progress(nightly_state& state, run_files& files)
{
    std::string lock_path, progress_path;
    if (state.job->make_log_path(lock_path, LOCK_FILE) != 0 ||
        state.job->make_log_path(progress_path, PROGRESS_FILE) != 0) {
        the_logger.log(5, JOB_DIR_NOT_MADE, state.job->get_name() != nullptr ? state.job->get_name() : "");
        return 1;
    }
    long stale_pid = 0;
    if (files.lock.take(lock_path, &stale_pid) != run_lock::TAKEN) {
        the_logger.log(5, LOCK_EXISTS, lock_path.c_str());
        return 1;
    }
    files.progress = fopen(progress_path.c_str(), "w");
    if (files.progress == nullptr) {
        the_logger.log(5, PROGRESS_NOT_OPENED, progress_path.c_str());
        files.lock.release();
        return 1;
    }
    // The last run's summary must not stand for this one should it end
    // before writing its own.
    std::string summary_path;
    if (state.job->make_log_path(summary_path, SUMMARY_FILE) == 0)
        unlink(summary_path.c_str());
    setvbuf(files.progress, nullptr, _IONBF, 0);
    the_logger.set_echo_stream(files.progress);
    the_logger.log(2, PROGRESS_OPENED);
    if (stale_pid != 0)
        the_logger.log(5, LOCK_TAKEN_OVER, lock_path.c_str(), stale_pid);
    return 0;
}

void remove_lock_file(run_files& files)
{
    the_logger.log(2, REMOVING_LOCK);
    files.lock.release();
}

// Whether the schedule allows the promotion the last run asked for; the
// summary says how to allow it when not.
bool promotion_allowed(const nightly_state& state, bool by_overwrite)
{
    const char* key = by_overwrite ? scheduledjob::KEY_PROMOTE_OVR : scheduledjob::KEY_PROMOTE_NOBKP;
    if (pconfig::is_true(state.scheduled_job->get_value(key)) != 0)
        return true;
    vorn_summary* summary = state.job->get_summary();
    summary->add_detail("%s", by_overwrite ? PROMOTE_OVR_1 : PROMOTE_NOBKP_1);
    summary->add_detail("%s", by_overwrite ? PROMOTE_OVR_2 : PROMOTE_NOBKP_2);
    return false;
}

// The runs of the job, one more for each promotion: the result of the last.
int run_job(nightly_state& state)
{
    const int start_type = state.current_type;
    int new_type = start_type;
    bool promoted = false;
    bool overwrite = false;
    std::string reason;
    for (;;) {
        vorn_summary* summary = state.job->get_summary();
        summary->set_title(TITLE);
        if (promoted) {
            summary->set_promotion(start_type, new_type, reason);
            if (overwrite)
                summary->add_notice(vorn_summary::NOTICE_OVERWRITE_PROMOTION);
        }
        reset_callback_counters();
        apply_media_list(state);
        const int result = state.job->run(nightly_cb);
        if (stop_signal() != 0 || state.scheduled_job == nullptr || result == 0 ||
            !state.job->get_promotion(&new_type))
            return result;
        const bool by_overwrite = state.job->get_promotion_overwrite() != 0;
        if (!promotion_allowed(state, by_overwrite))
            return result;
        const std::string text = format_text(PROMOTING, backup_type_name(state.current_type),
                                             backup_type_name(new_type));
        the_logger.log(2, "%s", text.c_str());
        if (state.display_mode != DISPLAY_NONE)
            printf("%s\n", text.c_str());
        overwrite = overwrite || by_overwrite;
        if (!state.job->get_promotion_reason().empty())
            reason = state.job->get_promotion_reason();
        promoted = true;
        vjob* next = state.scheduled_job->get_job_of_type(new_type);
        if (next == nullptr) {
            the_logger.log(5, NOT_IN_SCHEDULE);
            return result;
        }
        next->add_use();
        pconfig::free_pconfig(state.job);
        state.job = next;
        state.current_type = new_type;
    }
}

// The days of a purge key: a decimal number, else none (a word that is no
// number must not become "0 days", which would take every catalog).
bool days_of(const char* value, int* days_out)
{
    if (value == nullptr || *value == '\0')
        return false;
    char* end = nullptr;
    const long days = strtol(value, &end, 10);
    if (*end != '\0' || days < 0 || days > 1000000)
        return false;
    *days_out = static_cast<int>(days);
    return true;
}

void run_dbdel(const char* machine, const char* bin, const char* key, const char* value, const char* format)
{
    if (value == nullptr || *value == '\0')
        return;
    int days = 0;
    if (!days_of(value, &days)) {
        the_logger.log(5, DBDEL_NOT_DAYS, key, value);
        return;
    }
    unicmd runner;
    if (runner.run(machine, format_text(format, shell_word(std::string(bin) + "/" + DBDEL).c_str(), days),
                   nullptr, true) == 0)
        runner.wait();
}

// The subject line of the job's summary.
std::string subject_of(vjob* job)
{
    vorn_summary* summary = job->get_summary();
    return summary != nullptr ? summary->subject() : std::string();
}

// The start that found the lock held: reported, the job not run.
int aborted_start(nightly_state& state)
{
    vorn_summary* summary = state.job->get_summary();
    summary->set_title(TITLE);
    summary->next_entry();
    summary->set_operation(vorn_summary::OP_BACKUP);
    summary->set_status(1);
    summary->add_detail("%s", LOCK_DETAIL);
    summary->set_job(state.job);
    summary->add_notice(vorn_summary::NOTICE_LOCKFILE);
    state.job->send_reports();
    final_message(state, subject_of(state.job).c_str());
    return 43;
}

int run_nightly(nightly_state& state, int argc, char** argv)
{
    init_base_config(nullptr);
    catch_stop_signals();
    if (argc > 0 && argv[0] != nullptr) {
        state.program_name = base_name(argv[0]);
        the_logger.set_name(argv[0]);
    }
    const time_t now = time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr) {
        the_logger.log(5, NO_WEEKDAY);
        return 1;
    }
    state.weekday = local.tm_wday;

    const int parsed = parse_nightly_args(state, argc, argv);
    if (parsed == PARSE_NOT_STORED)
        return 1;
    if (parsed != PARSE_OK) {
        the_logger.log(5, USAGE_ERROR);
        print_usage(state);
        final_message(state, nullptr);
        return 1;
    }
    if (state.job == nullptr) {
        the_logger.log(5, NO_JOB_FOUND);
        final_message(state, NO_JOB_FOUND_SHOWN);
        return 1;
    }

    run_files files;
    if (open_lock_and_progress(state, files) != 0)
        return aborted_start(state);
    const int status = run_job(state);
    if (const int sig = stop_signal()) {
        // Catalogs wait for a run that is allowed to finish.
        the_logger.log(5, STOPPED, sig);
        state.job->get_summary()->add_detail(STOPPED, sig);
    } else {
        purge_databases(state);
    }
    state.job->send_reports();
    std::string summary_path;
    if (state.job->make_log_path(summary_path, SUMMARY_FILE) == 0) {
        vorn_summary* summary = state.job->get_summary();
        summary->set_format(nmessage::FORMAT_TEXT, 0, 0, 0, nullptr);
        summary->set_work_file(summary_path.c_str());
        summary->compose(summary_path);
    }
    remove_lock_file(files);
    final_message(state, subject_of(state.job).c_str());
    the_logger.flush();
    the_logger.set_echo_stream(nullptr);
    fclose(files.progress);
    return status;
}

}  // namespace

int purge_databases(nightly_state& state)
{
    the_logger.log(2, PURGING);
    if (state.display_mode != DISPLAY_NONE) {
        printf("%s", PURGING_SHOWN);
        fflush(stdout);
    }
    const char* resource = state.job != nullptr ? state.job->get_value(vjob::KEY_RESOURCE1) : nullptr;
    if (resource == nullptr || *resource == '\0')
        return 1;
    std::string machine, rest;
    if (split_at_char(resource, machine, rest, ':') != 0)
        machine = get_local_host_name();
    vorn_vars* vars = vorn_vars::get_vorn_vars(machine.c_str());
    const char* bin = vars != nullptr ? vars->get_vornbin() : nullptr;
    if (bin != nullptr) {
        run_dbdel(machine.c_str(), bin, KEY_DBDELT, vars->get_value(KEY_DBDELT), DBDEL_PURGE);
        run_dbdel(machine.c_str(), bin, KEY_DBCOMT, vars->get_value(KEY_DBCOMT), DBDEL_COMPRESS);
    }
    pconfig::free_pconfig(vars);
    return 0;
}

void final_message(const nightly_state& state, const char* text)
{
    if (state.display_mode == DISPLAY_NONE)
        return;
    if (text != nullptr)
        printf(FINAL_LINE, text);
    if (state.ask_mode == ASK_ANY) {
        printf("%s", PRESS_ENTER);
        fflush(stdout);
        std::string line;
        read_terminal_line(line, ENTER_LINE_MAX);
    }
    fflush(stdout);
}

int nightly_main(int argc, char** argv)
{
    const std::string name = argc > 0 && argv[0] != nullptr ? base_name(argv[0]) : std::string();
    // The host-rename and configuration-archive tools end the process
    // themselves.
    if (name == NAME_MACHUPD)
        machupd_main(argc > 1 ? argv[1] : nullptr);
    if (name == NAME_CFGMGR)
        cfgmgr_main(argc, argv);
    const int status = run_nightly(the_nightly, argc, argv);
    release_nightly_state(the_nightly);
    // A stopped run, cleaned up and reported, ends as the signal would have
    // ended it, so that its starter sees how.
    if (const int sig = stop_signal()) {
        fflush(nullptr);
        signal(sig, SIG_DFL);
        raise(sig);
    }
    return status;
}
