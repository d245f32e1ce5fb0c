// Turning legacy crontab lines into domains, sequences and scheduled jobs.
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "base/base.h"
#include "base/fdio.h"
#include "base/strutil.h"
#include "config/get_vars.h"
#include "config/vorn_vars.h"
#include "legacy_schedules.h"
#include "messages.h"
#include "records/system_sequence.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "runner/unicmd.h"
#include "schedule/crontab_text.h"
#include "schedule/scheduler.h"
#include "schjob/scheduledjob.h"

namespace {

constexpr const char* MEDIA_LISTS = "st0;st1;st2;st3;st4;st5;st6";

// One run of the conversion.
struct conversion {
    std::string machine;
    std::string config_dir;  // VORNCFG of the machine
    int converted = 0;
    int autoloader = 0;
    int overflow = 0;
    // Counts lines that could not be converted and jobs that could not be saved; a single one
    // makes convert_legacy_schedules return nonzero.
    int failures = 0;
    // Jobs filled in but not yet saved. convert_legacy_schedules saves them once the old lines are
    // gone, and frees them whether saved or not.
    std::vector<scheduledjob*> made;
};

// The resource a machine and resource pair of a legacy configuration file
// names, as machine:resource; empty for none (machine missing or "NONE",
// resource missing or empty). "localhost" is the converted machine.
std::string resource_of(const conversion& run, const char* machine, const char* resource)
{
    std::string host = machine != nullptr ? machine : "NONE";
    if (host == "NONE" || resource == nullptr || *resource == '\0')
        return "";
    // On machine alpha, "localhost" with "tape0" becomes "alpha:tape0".
    if (host == "localhost")
        host = run.machine;
    return host.empty() ? "" : host + ":" + resource;
}

void set_resources(conversion& run, scheduledjob* job, const std::string& config_file)
{
    const std::string path = run.config_dir + "/" + config_file;
    // chmod reaches only this machine's files, so the path of a remote machine is left alone.
    if (is_remote_host(run.machine) == 0)
        chmod(path.c_str(), 0755);
    get_vars settings;
    settings.set_machine(is_remote_host(run.machine) != 0 ? run.machine : "");
    settings.set_file(path);
    settings.get_variables();
    const std::string first = resource_of(run, settings.get_variable("CF_RESMACH1"), settings.get_variable("CF_RESOURCE1"));
    const std::string second = resource_of(run, settings.get_variable("CF_RESMACH2"), settings.get_variable("CF_RESOURCE2"));
    const std::string changer = resource_of(run, settings.get_variable("CF_CHGMACH"), settings.get_variable("CF_CHGRESOURCE"));
    job->set_job_value("VJOB_RESOURCE1", first.c_str());
    job->set_job_value("VJOB_RESOURCE2", second.c_str());
    // Set here but not cleared, so one line with a second resource is enough to report it for the
    // whole run; autoloader works the same way.
    if (!second.empty())
        run.overflow = 1;
    job->set_job_value("VJOB_USE_CHANGER", changer.empty() ? "NO" : "YES");
    if (!changer.empty())
        run.autoloader = 1;
    job->set_job_value("VJOB_JML_TYPE", "WEEKDAY");
    job->set_job_value("VJOB_JMEDIALIST", MEDIA_LISTS);
}

// The sequence the line's backups go to, with its domain when the line
// names a directory; nullptr when they could not be saved.
vsequence* sequence_for(conversion& run, const legacy_schedule& schedule)
{
    // With no directory named, the line uses the machine's system sequence, and no domain or
    // sequence is saved.
    if (schedule.include == ".")
        return vsequence::get_vsequence(system_sequence_id(run.machine).c_str());
    // The name nightly on machine alpha gives the domain "alpha:vdomain/nightly_domain" and the
    // sequence "alpha:vsequence/onsite_nightly".
    vdomain* domain = vdomain::get_vdomain(
        format_text("%s:vdomain/%s_domain", run.machine.c_str(), schedule.name.c_str()).c_str());
    domain->set_value(vdomain::KEY_INCLUDE, schedule.include.c_str());
    domain->set_value(vdomain::KEY_EXCL_F, "/etc/vorn.exclude");
    domain->set_value(vdomain::KEY_ROOTDIR, "/");
    domain->set_value(vdomain::KEY_VIRTUAL_LIST, "/etc/vorn.virtual");
    domain->set_value(vdomain::KEY_RAW_LIST, "/etc/vorn.raw");
    domain->set_value("VDOM_RAW_SCRIPT", "/usr/lib/vorn/bin/vorn.rawscript");
    vsequence* sequence = vsequence::get_vsequence(
        format_text("%s:vsequence/onsite_%s", run.machine.c_str(), schedule.name.c_str()).c_str());
    sequence->set_vdomain(domain);
    // The domain is saved first because the sequence refers to it; when that fails, && skips the
    // sequence, so none is stored that points to an unsaved domain.
    const bool saved = domain->save() == 0 && sequence->save() == 0;
    pconfig::free_pconfig(domain);
    if (!saved) {
        fprintf(stderr, msg::LEGACY_SAVE_FAILED, sequence->get_id() != nullptr ? sequence->get_id() : "");
        pconfig::free_pconfig(sequence);
        return nullptr;
    }
    // The caller takes over the sequence and must free it, as it does the system sequence.
    return sequence;
}

// Runs as the scheduler's callback for a legacy line. It returns nothing, so a line that fails is
// printed and counted in run.failures, while a good one adds an unsaved job to run.made.
void convert_legacy_schedule(conversion& run, const std::string& line, const std::string& command)
{
    legacy_schedule schedule;
    if (!parse_legacy_line(line, command, schedule)) {
        fprintf(stderr, msg::LEGACY_BAD_LINE, line.c_str());
        ++run.failures;
        return;
    }
    vsequence* sequence = sequence_for(run, schedule);
    if (sequence == nullptr) {
        ++run.failures;
        return;
    }
    scheduledjob* job =
        scheduledjob::get_scheduledjob(format_text("%s:schj/%s", run.machine.c_str(), schedule.name.c_str()).c_str());
    const char* sequence_id = sequence->get_id();
    job->set_job_value("VJOB_VSEQUENCE", sequence_id != nullptr ? sequence_id : "");
    job->set_job_value("VJOB_BACKUP", schedule.backup.c_str());
    job->set_job_value("VJOB_VERIFY", schedule.verify.c_str());
    job->set_job_value("VJOB_INDEX", schedule.index ? "YES" : "NO");
    job->set_job_value("VJOB_BOOTABLE", "NO");
    job->set_job_value("VJOB_START_SCRIPT", "/etc/vorn.start");
    job->set_job_value("VJOB_PASS_SCRIPT", "/etc/vorn.passed");
    job->set_job_value("VJOB_FAIL_SCRIPT", "/etc/vorn.failed");
    job->set_job_value("MAILTO", schedule.mail_recipients.c_str());
    // The opposite of simple: -i, -I or a vorn.backup command makes the schedule advanced.
    job->set_value("SCHJ_ADVANCED", schedule.simple ? "NO" : "YES");
    set_resources(run, job, schedule.config_file);
    job->set_schent_value("SCHENT_MINUTE", schedule.minute.c_str());
    job->set_schent_value("SCHENT_HOUR", schedule.hour.c_str());
    job->set_schent_value("SCHENT_MDAY", schedule.month_day.c_str());
    job->set_schent_value("SCHENT_MONTH", schedule.month.c_str());
    // This field and SCHJ_BTYPES both come from the line's weekday. With "*" for weekday and day
    // of the month and letter M, this is "0,1,2,3,4,5,6" and the types are "M,M,M,M,M,M,M".
    job->set_schent_value("SCHENT_WDAY", legacy_weekday_field(schedule).c_str());
    job->set_value("SCHJ_BTYPES", legacy_backup_types(schedule).c_str());
    job->set_schent_value("SCHENT_ENABLED", "YES");
    run.made.push_back(job);
    // Freed only now because sequence_id, used above, was obtained from it.
    pconfig::free_pconfig(sequence);
    ++run.converted;
}

// Writes the crontab into the kept copy on its machine: true when done.
bool keep_crontab(const conversion& run, const std::string& text, std::string& path_out)
{
    // Set before the file is opened, so the caller's message can name the path on failure too.
    path_out = run.config_dir + "/" + LEGACY_CRONTAB_COPY;
    unicmd files;
    const char* on = is_remote_host(run.machine) != 0 ? run.machine.c_str() : nullptr;
    const int fd = files.Open(on, path_out, UNICMD_WRITE | UNICMD_TRUNCATE, 0600);
    if (fd < 0)
        return false;
    const bool written = write_all(fd, text.data(), text.size());
    // Close stands first so that it runs even after a failed write. A failing close counts as not
    // kept, since write errors can surface there.
    return files.Close(fd) == 0 && written;
}

}  // namespace

int convert_legacy_schedules(const std::string& machine, int& converted, int& autoloader, int& overflow)
{
    converted = autoloader = overflow = 0;
    conversion run;
    run.machine = machine;
    vorn_vars* vars = vorn_vars::get_vorn_vars(machine.c_str());
    run.config_dir = vars->get_vorncfg() != nullptr ? vars->get_vorncfg() : "/usr/lib/vorn/config";
    pconfig::free_pconfig(vars);

    unix_scheduler scheduler(machine);
    std::string crontab;
    if (scheduler.read_crontab(crontab) != 0)
        return 1;
    int legacy_lines = 0;
    take_old_lines(crontab, [&legacy_lines](const std::string&, const std::string&) { ++legacy_lines; });
    // Returning before keep_crontab protects the copy from an earlier run: once the legacy lines
    // are gone, another run must not overwrite it with the converted crontab.
    if (legacy_lines == 0)
        return 0;
    std::string kept;
    // No record has been made and the crontab is not yet rewritten, so giving up here leaves the
    // old schedules running.
    if (!keep_crontab(run, crontab, kept)) {
        fprintf(stderr, msg::LEGACY_CRONTAB_UNKEPT, kept.c_str());
        return 1;
    }
    fprintf(stderr, msg::LEGACY_CRONTAB_KEPT, kept.c_str());

    // The callback saves domains and sequences at once, but the jobs wait for the loop below,
    // because saving one puts its own lines into the crontab.
    const int result = scheduler.convert_old_entries(
        [&run](const std::string& line, const std::string& command) { convert_legacy_schedule(run, line, command); });
    for (scheduledjob* job : run.made) {
        // With the old lines still in place, new ones would run each backup twice.
        if (result == 0 && job->save() != 0) {
            fprintf(stderr, msg::LEGACY_SAVE_FAILED, job->get_id() != nullptr ? job->get_id() : "");
            ++run.failures;
            // What was saved of it goes again, so that no crontab line starts
            // a schedule that is not there; the kept crontab still holds it.
            job->destroy();
        }
        pconfig::free_pconfig(job);
    }
    // Counts lines turned into jobs, including one whose save failed above. With three lines, one
    // of them unreadable, converted is 2 and the return value 1.
    converted = result == 0 ? run.converted : 0;
    autoloader = run.autoloader;
    overflow = run.overflow;
    // A scheduler error is passed on as it is; failures give 1 only when the crontab was
    // rewritten.
    return result != 0 ? result : run.failures != 0 ? 1 : 0;
}
