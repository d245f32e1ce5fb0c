// A scheduled job over a sample tree, backed up into a file resource, and
// the means to run it as cron does: the command of its crontab line, on a
// weekday chosen through faketime.
#pragma once

#include <unistd.h>

#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "devstate_fixture.h"
#include "mailprint.h"
#include "nightly_fixture.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "schjob/scheduledjob.h"

namespace nightly_test {

inline const std::string SAMPLE = "/tmp/sample";
inline const std::string ARCHIVE = "/tmp/backup/archive.vorn";
inline const std::string JOB_DIR = "/usr/lib/vorn/lists/nightly";
inline const std::string VORN = "/usr/lib/vorn/bin/vorn";

class NightlyRun : public Nightly {
protected:
    void SetUp() override
    {
        Nightly::SetUp();
        // What an installation makes: the temporary directories of the
        // suite (the pipe directory is made by the first run, private).
        ASSERT_EQ(vorntest::sh("mkdir -p /usr/lib/vorn/system/tmp /usr/lib/vorn/tmp").status, 0);
        vorntest::start_mail({"root", "ops"});
        ASSERT_EQ(vorntest::sh("rm -rf " + SAMPLE + " && mkdir -p " + SAMPLE + "/docs /tmp/backup && "
                               "printf 'first file\\n' > " + SAMPLE + "/readme.txt && "
                               "seq 1 5000 > " + SAMPLE + "/docs/numbers.txt && "
                               "ln -s ../readme.txt " + SAMPLE + "/docs/link")
                      .status,
                  0);
        devtest::device_fixture("file0", "VT_MEDIA=1\nVT_WPROT=0\n");
        devtest::register_resource("other", "file0", {"-dnode", ARCHIVE, "-iface", "0"});
        vdomain* domain = vdomain::get_vdomain((host() + ":vdomain/sample").c_str());
        domain->set_value(vdomain::KEY_ROOTDIR, "/");
        domain->set_value(vdomain::KEY_INCLUDE, SAMPLE.c_str());
        // Differential and incremental backups compare modification times,
        // which faketime can set (a change time is always the real one).
        domain->set_value("VDOM_INCREM1", "YES");
        ASSERT_EQ(domain->save(), 0);
        vsequence* sequence = vsequence::get_vsequence((host() + ":vsequence/sample").c_str());
        sequence->set_vdomain(domain);
        ASSERT_EQ(sequence->save(), 0);
        pconfig::free_pconfig(sequence);
        pconfig::free_pconfig(domain);
    }

    // The stored scheduled job "nightly" with these backup types, its
    // entry in the crontab; values are set in all three jobs.
    void make_schedule(const char* btypes, const std::vector<std::pair<const char*, const char*>>& values = {},
                       const std::vector<std::pair<const char*, const char*>>& schedule_values = {})
    {
        scheduledjob* s = scheduledjob::get_scheduledjob("nightly");
        s->set_value(scheduledjob::KEY_BTYPES, btypes);
        for (const auto& [key, value] : schedule_values)
            s->set_value(key, value);
        s->set_job_value(vjob::KEY_VSEQUENCE, "vsequence/sample");
        s->set_job_value(vjob::KEY_RESOURCE1, (host() + ":other!file0").c_str());
        s->set_job_value(vjob::KEY_MAILTO, "root");
        for (const auto& [key, value] : values)
            s->set_job_value(key, value);
        s->set_schent_value(sched_ent::KEY_ENABLED, "YES");
        ASSERT_EQ(s->save(), 0);
        pconfig::free_pconfig(s);
    }

    // Two files of random bytes, more than one volume of the resource holds
    // (300 KB, uncompressed): a backup needs a second volume.
    void fill_more_than_a_volume()
    {
        ASSERT_EQ(vorntest::sh("head -c 200000 /dev/urandom > " + SAMPLE + "/docs/one.bin && "
                               "head -c 200000 /dev/urandom > " + SAMPLE + "/docs/two.bin")
                      .status,
                  0);
        devtest::register_resource("other", "file0",
                                   {"-dnode", ARCHIVE, "-iface", "0", "-volsz", "300", "-compr", "0"});
    }

    // The command of the crontab line of the schedule.
    static std::string crontab_command()
    {
        const std::string table = vorntest::sh("crontab -l").out;
        const size_t line = table.find("schent/nightly");
        const size_t begin = table.rfind('\n', line);
        const size_t end = table.find('\n', line);
        std::string text = table.substr(begin == std::string::npos ? 0 : begin + 1, end - begin - 1);
        size_t at = 0;
        for (int field = 0; field < 5 && at != std::string::npos; ++field)
            at = text.find('\t', at) + 1;
        return text.substr(at);
    }

    // Starts the crontab line of a master-backup schedule in a child whose
    // job waits in its start script until /tmp/go appears: the child's
    // process id once the script runs, or -1 when it did not start.
    pid_t start_held_run()
    {
        make_schedule("M,M,M,M,M,M,M",
                      {{"VJOB_VERIFY", "NONE"},
                       {"VJOB_START_SCRIPT", "touch /tmp/started; while [ ! -e /tmp/go ]; do sleep 0.1; done"}});
        const pid_t run = fork();
        if (run == 0)
            _exit(vorntest::sh(crontab_command()).status);
        for (int i = 0; i < 1200 && access("/tmp/started", F_OK) != 0; ++i)
            usleep(100000);
        return access("/tmp/started", F_OK) == 0 ? run : -1;
    }

    // Days from today to the next weekday (0 = Sunday), 0 for today.
    static int days_to(int weekday)
    {
        const time_t now = time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        return (weekday - local.tm_wday + 7) % 7;
    }

    // Runs a shell line as if it were that many days later (earlier when
    // negative). Only the clock moves: the times of files are seen as they
    // are, so the archiver stores and compares their real times. Programs
    // built with the address sanitizer accept the preloaded clock library
    // before their runtime.
    static vorntest::run_result in_days(int days, const std::string& line)
    {
        return vorntest::sh("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 "
                            "NO_FAKE_STAT=1 faketime -f '" + std::string(days >= 0 ? "+" : "") +
                            std::to_string(days) + "d' " + line);
    }
    // Runs a shell line as if it were the given weekday (that many days
    // ahead, or back by whole weeks: back > 0 moves it back back weeks).
    static vorntest::run_result on_weekday(int weekday, const std::string& line, int back = 0)
    {
        return in_days(days_to(weekday) - 7 * back, line);
    }

    static std::string summary_file() { return vorntest::read_file(JOB_DIR + "/vorn_summary.log"); }
    static std::string progress_file() { return vorntest::read_file(JOB_DIR + "/vorn_progress.log"); }
    static bool lock_exists() { return vorntest::sh("test -e " + JOB_DIR + "/schedule.lck").status == 0; }
};

}  // namespace nightly_test
