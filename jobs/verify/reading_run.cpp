// The command head and the passes of the reading operations.
#include "verify/reading_run.h"

#include "archop/archop.h"
#include "base/base.h"
#include "label/label.h"
#include "resource/resource.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "config/vorn_vars.h"
#include "logger/logger.h"
#include "run/run.h"
#include "summary/vorn_summary.h"
#include "verify/texts.h"

using namespace verify_text;

// Builds the start of the archiver's command line and runs the finished command over the volumes
// of an archive. front_command quotes the program, script and directory and leaves a trailing
// blank so that callers can append options. run_passes then repeats the same command, releasing
// the media after each pass and asking for a new medium while more volumes are expected. A failed
// pass ends the loop, while a failed log copy is remembered and returned at the end.
int label_kind_index(const archive_label& label) {
    switch (label.kind) {
    case LABEL_MASTER: return 0;
    case LABEL_DIFFERENTIAL: return 1;
    case LABEL_INCREMENTAL: return 2;
    default: return 3;
    }
}

bool reading_seekable(archop& op, bool through_reader) {
    device_info primary;
    op.get_util(0)->get_devinfo(primary);
    device_info overflow;
    archutil* overflow_util = op.get_util(1);
    if (overflow_util != nullptr) overflow_util->get_devinfo(overflow);
    // A missing resource or machine name becomes "", and same_host decides what that means.
    const resource* r = op.get_resource(0);
    const char* machine = r != nullptr && r->get_machine() != nullptr ? r->get_machine() : "";
    return primary.seekable && !through_reader && (overflow_util == nullptr || overflow.seekable) &&
           same_host(machine, op.get_machine());
}

std::string vorn_bin(const vorn_vars* vars) {
    const char* bin = vars != nullptr ? vars->get_vornbin() : nullptr;
    return bin != nullptr ? bin : "";
}

std::string front_command(const vorn_vars* vars, const std::string& script, const std::string& directory,
                          bool with_callback) {
    std::string command = shell_word(format_text(FRONT_PROGRAM, vorn_bin(vars).c_str())) + " " + shell_word(script) +
                          " -N none " + shell_word(directory) + " ";
    if (with_callback) command += "-zBG ";
    if (const char* addsw = vars != nullptr ? vars->get_value("addsw") : nullptr) {
        // A switch given without its dash gets one, so "v" becomes "-v". The whole value is quoted
        // as one word, so it cannot hold several switches.
        if (*addsw != '\0') command += shell_word(std::string(*addsw == '-' ? "" : "-") + addsw) + " ";
    }
    return command;
}

elapsed::elapsed(time_t since) {
    time_t t = time(nullptr) - since;
    // A clock set back during the run would give a negative time; it is shown as zero. Hours are
    // not wrapped into days: 90000 seconds give 25 hours.
    if (t < 0) t = 0;
    hours = static_cast<long>(t / 3600);
    minutes = static_cast<long>(t / 60 % 60);
    seconds = static_cast<long>(t % 60);
}

int run_passes(archop& op, const std::string& command, const pass_rules& rules, bool& succeeded_once) {
    succeeded_once = false;
    vorn_summary* summary = op.get_summary();
    int code = 0;
    // A log that could not be kept fails the run, but only once every
    // volume was read: the files matter more than the log of one volume.
    int log_code = 0;
    const auto keep = [&](int first_volume, const std::string& path) {
        const int kept = op.keep_log(first_volume, path);
        // Only the first failure is remembered, so a later success or another error does not
        // replace it.
        if (log_code == 0) log_code = kept;
    };
    for (int pass = 1;; ++pass) {
        // Read before the run because volumes may change inside it; keep_log needs the number this
        // pass started with.
        const int first_volume = op.get_volume_count();
        const time_t started = time(nullptr);
        the_logger.log(2, "%s", STARTING);
        code = run_operation(&op, command.c_str());
        the_logger.log(2, RETURNED, code);
        if (summary != nullptr) {
            const elapsed t(started);
            summary->add_detail(VOLUME_TIME, first_volume, t.hours, t.minutes, t.seconds);
        }
        // The media are released after a failed pass too, and the pass's own code is not
        // overwritten.
        if (op.release_media() != 0 && code == 0) code = 1;
        // A further volume is only fetched when the job said how many
        // there are: without that, volume changes happen inside the run.
        const bool more = op.get_expected_volumes() > op.get_volume_count();
        // Tested before warnings are turned into 0 below, so a restore pass that ended in warnings
        // does not count as a success.
        if (code == 0) succeeded_once = true;
        // Applies between volumes only: warnings from the last one stay in the result.
        if (rules.restore && more && code == OP_WARNINGS) code = 0;
        if (code != 0) break;
        // A run of a single pass leaves its log under the plain path; per-volume copies start once
        // another volume is expected.
        if (!more && pass == 1) break;
        keep(first_volume, rules.log_path);
        if (!rules.restore && !rules.changed_path.empty()) keep(first_volume, rules.changed_path);
        if (!more) break;
        if (op.get_new_media(rules.media_event) != 0) {
            the_logger.log(5, "%s", NO_NEW_MEDIA);
            op.get_error().set_message(NO_NEW_MEDIA);
            code = 1;
            break;
        }
    }
    return code == 0 ? log_code : code;
}
