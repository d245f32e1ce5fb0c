// The runner end to end: the command of a saved scheduled job's crontab
// line (vorn.action, which starts vorn.nightly) on a chosen weekday, with
// the real archiver, mail delivery and the job's files.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "catalog/dbfs.h"
#include "config/vorn_vars.h"
#include "logger/logger.h"
#include "nexus/async_nexus.h"
#include "run_fixture.h"

namespace {

using nightly_test::ARCHIVE;
using nightly_test::JOB_DIR;
using nightly_test::NightlyRun;
using nightly_test::SAMPLE;
using nightly_test::VORN;
using testing::HasSubstr;
using testing::Not;

const std::string NIGHTLY = "/usr/lib/vorn/bin/vorn.nightly";

TEST_F(NightlyRun, TheCrontabLineRunsTheMasterBackupOfTheDay)
{
    make_schedule("N,N,N,M,N,N,N", {{"VJOB_VERIFY", "BIT-LEVEL"}});
    const std::string command = crontab_command();
    EXPECT_EQ(command.rfind("/usr/lib/vorn/bin/vorn.action ", 0), 0u) << command;
    const vorntest::run_result r = on_weekday(3, command);
    EXPECT_EQ(r.status, 0) << r.out << r.err << summary_file() << progress_file();

    const std::string summary = summary_file();
    EXPECT_THAT(summary, HasSubstr("Unattended Backup"));
    for (const char* line : {"Backup Type [Status]   = Master [PASSED!]\n",
                             "Verify Type [Status]   = Level-2 (Bit) [PASSED!]\n"})
        EXPECT_THAT(summary, HasSubstr(line)) << summary;
    EXPECT_THAT(summary, Not(HasSubstr("FAIL"))) << summary;
    EXPECT_FALSE(lock_exists());
    const std::string progress = progress_file();
    for (const char* line : {"Successfully Opened Unattended Progress File", "Checking For Media List",
                             "Compressing / Purging Databases", "Removing Lock File"})
        EXPECT_THAT(progress, HasSubstr(line)) << progress;

    const vorntest::run_result listing = vorntest::run({VORN, "tvf", ARCHIVE});
    EXPECT_EQ(listing.status, 0) << listing.out << listing.err;
    for (const char* name : {"/readme.txt", "/docs/numbers.txt", "/docs/link"})
        EXPECT_THAT(listing.out, HasSubstr(" ./sample" + std::string(name) + ",")) << listing.out;

    const std::vector<std::string> mail = vorntest::wait_for_mail("root", 1);
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_THAT(mail[0], HasSubstr("\nSubject: BACKUP_PASS/VERIFY_PASS (" + host() + ":nightly_master)\n"));
    EXPECT_THAT(mail[0], HasSubstr("Verify Type [Status]   = Level-2 (Bit) [PASSED!]\n"));
}

TEST_F(NightlyRun, ADayWithoutBackupRunsNoJob)
{
    make_schedule("N,N,N,N,N,N,N", {{"VJOB_VERIFY", "NONE"}});
    const vorntest::run_result r = vorntest::sh(crontab_command());
    EXPECT_EQ(r.status, 1);
    the_logger.flush();
    EXPECT_THAT(log_text(), HasSubstr("vorn.nightly Run For No Backup?"));
    EXPECT_THAT(log_text(), HasSubstr("No Job Found -- Must Abort"));
    EXPECT_NE(access(ARCHIVE.c_str(), F_OK), 0);
    EXPECT_FALSE(lock_exists());

    // With a display mode the reason is shown; ask mode NEVER waits for no key.
    const vorntest::run_result shown = vorntest::run(
        {NIGHTLY, "-zDISPLAY_MODE=STATUS1", "-zASK_MODE=NEVER", "-H", "nightly"});
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.out, "\nError: No Job Found\n");
    // In ask mode ANY it waits for ENTER (here the end of its input).
    const vorntest::run_result waits = vorntest::run({NIGHTLY, "-zDISPLAY_MODE=STATUS1", "-H", "nightly"}, "\n");
    EXPECT_EQ(waits.out, "\nError: No Job Found\nPress [ENTER] to Exit\n");
}

TEST_F(NightlyRun, BadCommandLines)
{
    make_schedule("M,M,M,M,M,M,M", {{"VJOB_VERIFY", "NONE"}});
    // The legacy forms read it before they judge their options.
    vorn_vars* local = vorn_vars::get_vorn_vars(nullptr);
    const std::string cfg_dir = local->get_vorncfg();
    pconfig::free_pconfig(local);
    ASSERT_EQ(vorntest::sh("mkdir -p " + cfg_dir + " && : > " + cfg_dir + "/cfg.cron").status, 0);
    struct {
        std::vector<std::string> words;
        std::string err;  // a part of standard error
    } cases[] = {
        {{"-q"}, "vorn.nightly: error: unknown option '-q'!\n"},
        {{"-H"}, "vorn.nightly: error: option '-H' needs a word!\n"},
        {{}, "vorn.nightly: usage:\nvorn.nightly -H scheduledjob_id\n"},
        {{"-H", "nosuch"}, "vorn.nightly: error: unknown scheduled job 'nosuch'\n"},
        {{"-J", "nosuch"}, "vorn.nightly: error: unknown Vornsafe job 'nosuch'\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> line = {NIGHTLY};
        line.insert(line.end(), c.words.begin(), c.words.end());
        const vorntest::run_result r = vorntest::run(line);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(c.words);
        EXPECT_THAT(r.err, HasSubstr(c.err)) << testing::PrintToString(c.words);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_NE(access(ARCHIVE.c_str(), F_OK), 0);
    EXPECT_FALSE(lock_exists());
    // Under its other names the program is another tool, chosen before
    // any of the runner's words are read.
    struct {
        const char* name;
        const char* replies;
        const char* err;
    } tools[] = {
        {"vorn.cfgmgr", "", "Usage: vorn.cfgmgr import config_archive\n"},
        {"vorn.machupd", "Q\n", "Exiting with no action taken....\n"},
    };
    for (const auto& tool : tools) {
        const vorntest::run_result r = vorntest::run({std::string("/usr/lib/vorn/bin/") + tool.name}, tool.replies);
        EXPECT_EQ(r.status, 1) << tool.name;
        EXPECT_THAT(r.err, HasSubstr(tool.err)) << tool.name;
        EXPECT_FALSE(lock_exists());
    }
}

// Another run of the same job holds the lock: this one is reported and
// ends with 43, the lock left as it is.
TEST_F(NightlyRun, AHeldLockStopsTheRun)
{
    const pid_t first = start_held_run();
    ASSERT_GT(first, 0) << progress_file();
    const std::string lock = vorntest::read_file(JOB_DIR + "/schedule.lck");
    EXPECT_THAT(lock, testing::MatchesRegex("[0-9]+\n"));

    const vorntest::run_result second = vorntest::run({NIGHTLY, "-H", "nightly"});
    EXPECT_EQ(second.status, 43);
    EXPECT_EQ(vorntest::read_file(JOB_DIR + "/schedule.lck"), lock);
    const std::vector<std::string> mail = vorntest::wait_for_mail("root", 1);
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_THAT(mail[0], HasSubstr("\nSubject: BACKUP_FAIL (" + host() + ":nightly_master)\n"));
    EXPECT_THAT(mail[0], HasSubstr("Lock File Existed!  Backup Aborted!\n"));
    EXPECT_THAT(mail[0], HasSubstr("Lockfile Found - Aborting"));

    vorntest::write_file("/tmp/go", "");
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << progress_file();
    EXPECT_FALSE(lock_exists());
    EXPECT_EQ(vorntest::wait_for_mail("root", 2).size(), 2u);
}

// A run killed before its end leaves no summary file, neither its own nor
// the last run's, which would tell of a backup that is not this one.
TEST_F(NightlyRun, ARunKilledBeforeItsSummaryLeavesNoOldSummary)
{
    make_schedule("M,M,M,M,M,M,M", {{"VJOB_VERIFY", "NONE"}});
    ASSERT_EQ(vorntest::sh(crontab_command()).status, 0);
    ASSERT_THAT(summary_file(), HasSubstr("Master [PASSED!]"));

    const pid_t run = start_held_run();
    ASSERT_GT(run, 0) << progress_file();
    EXPECT_EQ(summary_file(), "");
    const long nightly = atol(vorntest::read_file(JOB_DIR + "/schedule.lck").c_str());
    ASSERT_GT(nightly, 0);
    ASSERT_EQ(kill(static_cast<pid_t>(nightly), SIGKILL), 0);
    vorntest::write_file("/tmp/go", "");
    waitpid(run, nullptr, 0);
    EXPECT_EQ(summary_file(), "");
}

TEST_F(NightlyRun, TheLockOfARunThatDiedIsTakenOverOtherLocksAreNot)
{
    make_schedule("M,M,M,M,M,M,M", {{"VJOB_VERIFY", "NONE"}});
    ASSERT_EQ(vorntest::sh("mkdir -p " + JOB_DIR).status, 0);
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    struct {
        std::string lock;
        int status;
    } cases[] = {
        {std::to_string(gone) + "\n", 0},          // its run died
        {"", 43},                                  // made by hand
        {std::to_string(getpid()) + "\n", 43},     // its process lives
        {"12abc\n", 43},
    };
    for (const auto& c : cases) {
        vorntest::write_file(JOB_DIR + "/schedule.lck", c.lock);
        const vorntest::run_result r = vorntest::run({NIGHTLY, "-H", "nightly"});
        EXPECT_EQ(r.status, c.status) << "lock '" << c.lock << "'" << r.err;
        if (c.status == 0) {
            EXPECT_FALSE(lock_exists());
            EXPECT_THAT(progress_file(), HasSubstr("Was Left By Process " + std::to_string(gone) + ", Which Has Ended"));
        } else {
            EXPECT_EQ(vorntest::read_file(JOB_DIR + "/schedule.lck"), c.lock);
        }
    }
}

TEST_F(NightlyRun, AProgressFileThatCannotBeOpenedLeavesNoLock)
{
    make_schedule("M,M,M,M,M,M,M", {{"VJOB_VERIFY", "NONE"}});
    ASSERT_EQ(vorntest::sh("mkdir -p " + JOB_DIR + "/vorn_progress.log").status, 0);
    const vorntest::run_result r = vorntest::run({NIGHTLY, "-H", "nightly"});
    EXPECT_EQ(r.status, 43);
    EXPECT_FALSE(lock_exists());
    EXPECT_NE(access(ARCHIVE.c_str(), F_OK), 0);
    the_logger.flush();
    EXPECT_THAT(log_text(), HasSubstr("Progress File " + JOB_DIR + "/vorn_progress.log Cannot Be Opened!"));
    // The next run, with the progress file mended, is not held up.
    ASSERT_EQ(vorntest::sh("rmdir " + JOB_DIR + "/vorn_progress.log").status, 0);
    EXPECT_EQ(vorntest::run({NIGHTLY, "-H", "nightly"}).status, 0);
}

// An incremental on a sequence without master: promoted when the schedule
// allows it, else stopped with the two lines that say where to allow it.
TEST_F(NightlyRun, AMissingMasterPromotesTheIncrementalWhenTheScheduleAllowsIt)
{
    // A file far older than any run: a master has it, an incremental would not.
    ASSERT_EQ(vorntest::sh("touch -d 2001-02-03 " + SAMPLE + "/docs/numbers.txt").status, 0);
    make_schedule("I,I,I,I,I,I,I", {{"VJOB_VERIFY", "NONE"}}, {{"SCHJ_PROMOTE_NOBKP", "NO"}});
    const vorntest::run_result refused = vorntest::sh(crontab_command());
    EXPECT_EQ(refused.status, 53) << "the run's own result";
    std::string summary = summary_file();
    EXPECT_THAT(summary, HasSubstr("To Enable Automatic Missing Backup Promotion, Change the Setting in the \n"
                                   "Advanced Scheduling Section of the Scheduler!\n"))
        << summary;
    EXPECT_NE(access(ARCHIVE.c_str(), F_OK), 0) << "no archive written";
    EXPECT_FALSE(lock_exists());

    make_schedule("I,I,I,I,I,I,I", {{"VJOB_VERIFY", "NONE"}}, {{"SCHJ_PROMOTE_NOBKP", "YES"}});
    const vorntest::run_result promoted = vorntest::sh(crontab_command());
    EXPECT_EQ(promoted.status, 0) << summary_file() << progress_file();
    EXPECT_THAT(progress_file(), HasSubstr("Automatically Promoting Incremental To Master"));
    summary = summary_file();
    for (const char* line : {"Promote From Type      = Incremental\n", "Promote To Type        = Master\n",
                             "Job Name               = " , "Backup Type [Status]   = Master [PASSED!]\n"})
        EXPECT_THAT(summary, HasSubstr(line)) << summary;
    EXPECT_THAT(summary, HasSubstr(":nightly_master\n"));
    EXPECT_THAT(summary, Not(HasSubstr("Overwrite Promotion")));
    EXPECT_THAT(record("vsequence/sample"), testing::ContainsRegex("VSEQ_BKP_MASTER_ARCHID=N[0-9]+\n"));
    // The master's since-time, not the incremental's: the old file is in.
    const vorntest::run_result listing = vorntest::run({VORN, "tvf", ARCHIVE});
    EXPECT_THAT(listing.out, HasSubstr(" ./sample/docs/numbers.txt,")) << listing.out;
}

// A differential whose sequence holds a damaged master date would select
// by a time no file is newer than: it is stopped, or promoted to a master
// when the schedule allows missing-backup promotions, and the summary of
// either run names the damaged date.
TEST_F(NightlyRun, ADamagedMasterDatePromotesTheDifferential)
{
    make_schedule("M,M,M,M,M,M,M", {{"VJOB_VERIFY", "NONE"}});
    ASSERT_EQ(vorntest::sh(crontab_command()).status, 0) << summary_file();
    ASSERT_EQ(vorntest::sh("sed -i 's/^VSEQ_BKP_MASTER_DATE=.*/VSEQ_BKP_MASTER_DATE=99999999999999999999/' " +
                           vorntest::user_record_file("vsequence/sample"))
                  .status,
              0);
    const char* damaged = "Sequence Date VSEQ_BKP_MASTER_DATE='99999999999999999999' Is Damaged (Not A Past Time)\n";

    make_schedule("D,D,D,D,D,D,D", {{"VJOB_VERIFY", "NONE"}}, {{"SCHJ_PROMOTE_NOBKP", "NO"}});
    EXPECT_NE(vorntest::sh(crontab_command()).status, 0);
    std::string summary = summary_file();
    EXPECT_THAT(summary, HasSubstr(damaged)) << summary;
    EXPECT_THAT(summary, HasSubstr("To Enable Automatic Missing Backup Promotion, Change the Setting in the \n"))
        << summary;

    make_schedule("D,D,D,D,D,D,D", {{"VJOB_VERIFY", "NONE"}}, {{"SCHJ_PROMOTE_NOBKP", "YES"}});
    EXPECT_EQ(vorntest::sh(crontab_command()).status, 0) << summary_file() << progress_file();
    EXPECT_THAT(progress_file(), HasSubstr("Automatically Promoting Differential To Master"));
    summary = summary_file();
    for (const char* line : {damaged, "Promote From Type      = Differential\n", "Promote To Type        = Master\n",
                             "Backup Type [Status]   = Master [PASSED!]\n"})
        EXPECT_THAT(summary, HasSubstr(line)) << summary;
    EXPECT_THAT(record("vsequence/sample"), testing::ContainsRegex("VSEQ_BKP_MASTER_DATE='?[0-9]{10}'?\n"));
}

// After a master on the only medium, an incremental would overwrite the
// master it depends on: promoted to a master when the schedule allows
// overwrite promotions, else stopped with the two lines about them.
TEST_F(NightlyRun, AnIncrementalOverItsMasterIsPromotedWhenTheScheduleAllowsIt)
{
    make_schedule("M,M,M,M,M,M,M", {{"VJOB_VERIFY", "NONE"}});
    ASSERT_EQ(vorntest::sh(crontab_command()).status, 0) << summary_file();
    ASSERT_EQ(vorntest::sh("echo changed >> " + SAMPLE + "/readme.txt && touch -d 2001-02-03 " + SAMPLE +
                           "/docs/numbers.txt").status,
              0);

    make_schedule("I,I,I,I,I,I,I", {{"VJOB_VERIFY", "NONE"}}, {{"SCHJ_PROMOTE_OVR", "NO"}});
    EXPECT_NE(vorntest::sh(crontab_command()).status, 0);
    std::string summary = summary_file();
    EXPECT_THAT(summary, HasSubstr("To Enable Automatic Overwrite Promotion, Change the Setting in the Advanced\n"
                                   "Scheduling Section of the Scheduler!\n"))
        << summary << progress_file();
    EXPECT_THAT(progress_file(), Not(HasSubstr("Automatically Promoting")));

    make_schedule("I,I,I,I,I,I,I", {{"VJOB_VERIFY", "NONE"}}, {{"SCHJ_PROMOTE_OVR", "YES"}});
    EXPECT_EQ(vorntest::sh(crontab_command()).status, 0) << summary_file() << progress_file();
    EXPECT_THAT(progress_file(), HasSubstr("Automatically Promoting Incremental To Master"));
    summary = summary_file();
    for (const char* line : {"Promote From Type      = Incremental\n", "Promote To Type        = Master\n",
                             "Overwrite Promotion    = Yes\n", "Backup Type [Status]   = Master [PASSED!]\n"})
        EXPECT_THAT(summary, HasSubstr(line)) << summary;
    const vorntest::run_result listing = vorntest::run({VORN, "tvf", ARCHIVE});
    EXPECT_THAT(listing.out, HasSubstr(" ./sample/docs/numbers.txt,")) << listing.out;
}

// After the run the catalogs of the resource's machine are purged (DBDELT
// days) and compressed (DBCOMT days) by the catalog tool.
TEST_F(NightlyRun, OldCatalogsArePurgedAndTheOthersCompressed)
{
    make_schedule("M,M,M,M,M,M,M", {{"VJOB_VERIFY", "NONE"}, {"VJOB_INDEX", "YES"}});
    vorntest::write_file(vorntest::user_record_file("defaults/default"), "DBDELT=5\nDBCOMT=0\n");
    const std::string dbf = "/usr/lib/vorn/database";
    ASSERT_EQ(vorntest::sh("mkdir -p " + dbf + " && printf 'QCDF old catalog' > " + dbf + "/old && touch -d '-10 days' " +
                           dbf + "/old && echo notes > " + dbf + "/notes && touch -d '-10 days' " + dbf + "/notes")
                  .status,
              0);
    {
        dbfs_handle h;
        ASSERT_EQ(dbfs_create(dbf + "/fresh", 5, 6, 8, h), 0);
        const char data[8] = "entry";
        ASSERT_EQ(dbfs_put(h, "/tmp/sample/readme.txt", data, 1), 0);
        // Enough of them for the compressor to make it smaller.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(dbfs_put(h, "/tmp/sample/more/file" + std::to_string(i), data, 1), 0);
        ASSERT_EQ(dbfs_close(h), 0);
    }
    ASSERT_EQ(vorntest::sh("touch -d '-1 hour' " + dbf + "/fresh").status, 0);
    const vorntest::run_result r = vorntest::sh(crontab_command());
    EXPECT_EQ(r.status, 0) << summary_file();
    EXPECT_NE(access((dbf + "/old").c_str(), F_OK), 0) << "older than DBDELT days";
    EXPECT_EQ(vorntest::read_file(dbf + "/notes"), "notes\n") << "no catalog";
    EXPECT_EQ(dbfs_is_compressed(dbf + "/fresh"), 1);
    dbfs_handle h;
    ASSERT_EQ(dbfs_open(dbf + "/fresh", h), 0) << "the compressed catalog still opens";
    char data[8] = {};
    EXPECT_EQ(dbfs_get(h, "/tmp/sample/readme.txt", data), 0);
    EXPECT_STREQ(data, "entry");
}

// A test operator for the job's status channel: answers every new-medium
// request of the run (loads: the full volume is put aside as volumeN and a
// fresh medium is "loaded") until the file /tmp/run-over appears; exits
// with the number of requests answered, 100 when the channel made an
// answer fail.
pid_t start_operator(bool loads)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    alarm(400);
    int answered = 0;
    while (access("/tmp/run-over", F_OK) != 0) {
        const std::string channel = vorntest::read_file(vorntest::user_record_file("asyncn/nightly"));
        const size_t volume_at = channel.find("Please Insert Volume ");
        if (channel.find("ASYNCN_NOTIFYRQ=YES\n") != std::string::npos &&
            channel.find("ASYNCN_NOTIFYVL=\n") != std::string::npos && volume_at != std::string::npos &&
            access("/usr/lib/vorn/system/pipes/nightly.wpipe", F_OK) == 0) {
            const int volume = atoi(channel.c_str() + volume_at + strlen("Please Insert Volume "));
            if (loads && rename(ARCHIVE.c_str(), ("/tmp/backup/volume" + std::to_string(volume - 1)).c_str()) != 0)
                _exit(101);
            async_nexus* n = async_nexus::get_async_nexus("nightly");
            if (n->answer(loads) != 0)
                _exit(100);
            pconfig::free_pconfig(n);
            ++answered;
        }
        usleep(100000);
    }
    _exit(answered);
}

// In ask mode BG (what the crontab line runs) a backup that needs more
// volumes mails each request and waits for the operator's answer in the
// job's status channel.
TEST_F(NightlyRun, TheOperatorAnswersANewMediumRequestThroughTheStatusChannel)
{
    fill_more_than_a_volume();
    make_schedule("M,M,M,M,M,M,M", {{"VJOB_VERIFY", "NONE"}, {"MAILFAIL", "ops"}});
    size_t mails = 0;
    for (const bool loads : {true, false}) {
        vorntest::sh("rm -f /tmp/backup/* /tmp/run-over");
        const pid_t operator_pid = start_operator(loads);
        ASSERT_GT(operator_pid, 0);
        const vorntest::run_result r = vorntest::sh(crontab_command());
        vorntest::write_file("/tmp/run-over", "");
        int status = 0;
        waitpid(operator_pid, &status, 0);
        const int answered = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const std::string progress = progress_file();
        if (loads) {
            EXPECT_GE(answered, 1) << progress;
            EXPECT_LT(answered, 100) << progress;
            EXPECT_EQ(r.status, 0) << summary_file() << progress;
            EXPECT_THAT(progress, HasSubstr("User Loaded Medium - Continuing"));
            EXPECT_EQ(access("/tmp/backup/volume1", F_OK), 0);
            EXPECT_EQ(access(ARCHIVE.c_str(), F_OK), 0);
        } else {
            EXPECT_EQ(answered, 1) << progress;
            EXPECT_NE(r.status, 0);
            EXPECT_THAT(progress, HasSubstr("User Did NOT Load Medium"));
            EXPECT_THAT(summary_file(), HasSubstr("FAILED"));
        }
        EXPECT_THAT(progress, HasSubstr("Notifying User For Intervention"));
        EXPECT_THAT(progress, HasSubstr("Waiting For User Intervention"));
        EXPECT_FALSE(lock_exists());
        // Each request went to MAILTO, then the summary.
        if (answered <= 0 || answered >= 100)
            continue;
        mails += static_cast<size_t>(answered) + 1;
        const std::vector<std::string> mail = vorntest::wait_for_mail("root", mails);
        ASSERT_EQ(mail.size(), mails);
        const std::string& request = mail[mails - 1 - static_cast<size_t>(answered)];
        EXPECT_THAT(request, HasSubstr("\nSubject: Vornsafe: NEW MEDIUM REQUEST\n"));
        EXPECT_THAT(request, HasSubstr("Please Insert Volume 2 into " + host().substr(0, host().find('.')) +
                                       ":other!file0 and Continue\n"));
        EXPECT_THAT(mail.back(), HasSubstr(loads ? "\nSubject: BACKUP_PASS" : "\nSubject: BACKUP_FAIL"));
    }
    // The failure reports (a backup without verify counts as one) also went
    // to MAILFAIL, the requests did not.
    const std::vector<std::string> ops = vorntest::wait_for_mail("ops", 2);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_THAT(ops[0], HasSubstr("\nSubject: BACKUP_PASS"));
    EXPECT_THAT(ops[1], HasSubstr("\nSubject: BACKUP_FAIL"));
}

// Names, kinds, modes, owners, sizes, modification times, link targets and
// contents of the tree under dir, one line each (directories without their
// times, which the restore of a later archive of the chain changes).
std::string describe_tree(const std::string& dir)
{
    return vorntest::sh("cd " + dir + " && find . -mindepth 1 | LC_ALL=C sort | while read -r f; do "
                        "if [ -d \"$f\" ]; then stat -c '%n %F %a %u:%g' \"$f\"; "
                        "else stat -c '%n %F %a %u:%g %s %Y' \"$f\"; fi; "
                        "if [ -L \"$f\" ]; then readlink \"$f\"; elif [ -f \"$f\" ]; then cksum < \"$f\"; fi; done")
        .out;
}

// A week of the crontab line, each run on its day (the medium of the day
// put aside afterwards, as an operator would): a master on Sunday,
// incrementals from Monday to Thursday, a differential on Friday, with
// files added and changed between them. The chain restores Friday's tree:
// the master with every later archive in order, and the master with the
// differential alone.
TEST_F(NightlyRun, AWeekOfRunsRestoresTheLastDaysTree)
{
    make_schedule("M,I,I,I,I,D,N", {{"VJOB_VERIFY", "NONE"}});
    const std::string command = crontab_command();
    // Sunday of the coming week; every run and change a day after the last.
    const int sunday = days_to(0);
    const time_t start = time(nullptr);
    const auto fake_time = [&](int day, int hours) {
        return std::to_string(start + (static_cast<time_t>(sunday + day) * 24 + hours) * 3600);
    };
    const char* changes[] = {
        nullptr,
        "echo monday >> sample/readme.txt && mkdir sample/new && echo one > sample/new/one.txt",
        "seq 1 100 > sample/docs/numbers.txt && printf 'two\\n' > sample/new/two.txt && chmod 0600 sample/new/two.txt",
        "ln -s new/one.txt sample/one-link && head -c 70000 /dev/urandom > sample/docs/data.bin",
        "echo thursday > sample/new/one.txt",
        "echo friday >> sample/docs/numbers.txt && mkdir -p sample/deep/er && echo deep > sample/deep/er/f.txt",
    };
    for (int day = 0; day < 6; ++day) {
        if (changes[day] != nullptr) {
            // Made an hour before the day's run, at that time.
            const vorntest::run_result changed = vorntest::sh(
                "cd /tmp && " + std::string(changes[day]) + " && find sample -cnewer /tmp/day-start " +
                "! -type d -exec touch -h -d @" + fake_time(day, -1) + " {} +");
            ASSERT_EQ(changed.status, 0) << changed.err;
        }
        ASSERT_EQ(vorntest::sh("touch /tmp/day-start").status, 0);
        const vorntest::run_result r = in_days(sunday + day, command);
        ASSERT_EQ(r.status, 0) << "day " << day << "\n" << summary_file() << progress_file();
        ASSERT_EQ(vorntest::sh("mv " + ARCHIVE + " /tmp/backup/day" + std::to_string(day)).status, 0);
    }
    EXPECT_THAT(summary_file(), HasSubstr("Backup Type [Status]   = Differ [PASSED!]\n")) << summary_file();
    const std::string expected = describe_tree(SAMPLE);

    struct {
        const char* name;
        std::vector<int> days;
    } chains[] = {{"every day", {0, 1, 2, 3, 4, 5}}, {"master and differential", {0, 5}}};
    for (const auto& chain : chains) {
        ASSERT_EQ(vorntest::sh("rm -rf /tmp/restored && mkdir /tmp/restored").status, 0);
        for (int day : chain.days) {
            const vorntest::run_result restored =
                vorntest::run({VORN, "xvf", "/tmp/backup/day" + std::to_string(day), "-zWHERE=/tmp/restored"});
            ASSERT_EQ(restored.status, 0) << chain.name << " day " << day << restored.out << restored.err;
        }
        EXPECT_EQ(describe_tree("/tmp/restored/sample"), expected) << chain.name;
    }
    // Each day's archive holds what changed since its reference: Thursday's
    // incremental has Thursday's file alone, Friday's differential all of
    // the week's changes.
    const vorntest::run_result thursday = vorntest::run({VORN, "tvf", "/tmp/backup/day4"});
    EXPECT_THAT(thursday.out, HasSubstr(" ./sample/new/one.txt,"));
    EXPECT_THAT(thursday.out, Not(HasSubstr("numbers.txt"))) << thursday.out;
    const vorntest::run_result friday = vorntest::run({VORN, "tvf", "/tmp/backup/day5"});
    for (const char* name : {"readme.txt", "numbers.txt", "two.txt", "one-link", "data.bin", "f.txt"})
        EXPECT_THAT(friday.out, HasSubstr(name)) << friday.out;
}

// Reports that cannot leave, or a damaged record of the day's job: the
// run ends with its documented status and says what happened.
TEST_F(NightlyRun, NoMailProgramOrADamagedJobRecord)
{
    make_schedule("M,M,M,M,M,M,M", {{"VJOB_VERIFY", "NONE"}});
    // The recipient's mail program is not installed: the backup still
    // passes, the summary file is written and the lock goes.
    ASSERT_EQ(vorntest::sh("sed -i 's#/usr/bin/mail#/usr/bin/no-such-mail#' " +
                           vorntest::user_record_file("notifier/root")).status,
              0);
    const vorntest::run_result no_mail = vorntest::sh(crontab_command());
    EXPECT_EQ(no_mail.status, 0) << progress_file();
    EXPECT_THAT(summary_file(), HasSubstr("Backup Type [Status]   = Master [PASSED!]\n"));
    EXPECT_THAT(progress_file(), HasSubstr("Command For 'root' Exited With Status 127"));
    EXPECT_FALSE(lock_exists());

    // The master job's record is no record file: it reads as a job without
    // sequence, whose run fails and says so; nothing is archived.
    vorntest::write_file(vorntest::user_record_file("vjob/nightly_master"), "\x01\x02 garbage ((\n=\n");
    ASSERT_EQ(vorntest::sh("rm -f " + ARCHIVE).status, 0);
    const vorntest::run_result damaged = vorntest::run({NIGHTLY, "-zDISPLAY_MODE=STATUS1", "-zASK_MODE=NEVER",
                                                        "-H", "nightly"});
    EXPECT_EQ(damaged.status, 1) << damaged.out << damaged.err;
    EXPECT_THAT(damaged.out, HasSubstr("\nBACKUP_FAIL")) << damaged.err;
    the_logger.flush();
    EXPECT_THAT(log_text(), HasSubstr("Job Missing Sequence"));
    EXPECT_NE(access(ARCHIVE.c_str(), F_OK), 0);
    EXPECT_NE(vorntest::sh("ls /usr/lib/vorn/lists/*/schedule.lck 2>/dev/null").status, 0) << "no lock left";
}

// The real cron daemon of the sandbox starts the crontab line of a saved
// scheduled job: vorn.action runs vorn.nightly, which backs the tree up.
TEST_F(NightlyRun, CronRunsTheScheduledJobWhenItIsDue)
{
    // Only this test's lines: none of the machine's own cron jobs run here.
    ASSERT_EQ(vorntest::sh(": > /etc/crontab && rm -f /etc/cron.d/* /var/spool/cron/crontabs/*").status, 0);
    make_schedule("M,M,M,M,M,M,M", {{"VJOB_VERIFY", "NONE"}});
    // Due in the next minute, or one of the two after it should this one
    // be over before cron reads the line.
    const std::string minutes = vorntest::next_minutes(3);
    scheduledjob* s = scheduledjob::get_scheduledjob("nightly");
    s->set_schent_value(sched_ent::KEY_MINUTE, minutes.c_str());
    for (const char* key : {sched_ent::KEY_HOUR, sched_ent::KEY_MDAY, sched_ent::KEY_MONTH, sched_ent::KEY_WDAY})
        s->set_schent_value(key, "*");
    ASSERT_EQ(s->save(), 0);
    pconfig::free_pconfig(s);

    const pid_t cron = vorntest::start_cron();
    ASSERT_GT(cron, 0);
    // The summary file is written just before the lock goes.
    bool done = false;
    for (int i = 0; i < 250 && !done; ++i) {
        done = summary_file().find("[End of Summary]") != std::string::npos && !lock_exists();
        if (!done)
            sleep(1);
        ASSERT_EQ(waitpid(cron, nullptr, WNOHANG), 0) << "cron ended";
    }
    kill(cron, SIGTERM);
    waitpid(cron, nullptr, 0);
    ASSERT_TRUE(done) << progress_file();
    EXPECT_THAT(summary_file(), HasSubstr("Backup Type [Status]   = Master [PASSED!]\n"));
    const vorntest::run_result listing = vorntest::run({VORN, "tvf", ARCHIVE});
    EXPECT_THAT(listing.out, HasSubstr(" ./sample/docs/numbers.txt,")) << listing.out;
    const std::vector<std::string> mail = vorntest::wait_for_mail("root", 1);
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_THAT(mail[0], HasSubstr("\nSubject: BACKUP_PASS (" + host() + ":nightly_master)\n"));
}

}  // namespace

namespace {

// A file resource on a file system that fills up during the backup: no
// further volume can go there, so the run ends at once on the write error
// (the crontab line's ask mode would otherwise mail a new-medium request
// and wait for ever), with the summary naming the file system and its mail;
// none of its programs stays behind.
TEST_F(NightlyRun, AFullFileSystemUnderAFileResourceEndsTheRun)
{
    ASSERT_EQ(vorntest::sh("head -c 2000000 /dev/urandom > " + SAMPLE + "/docs/big.bin && mkdir -p /tmp/full && "
                           "mount -t tmpfs -o size=256k tmpfs /tmp/full")
                  .status,
              0);
    devtest::device_fixture("full0", "VT_MEDIA=1\nVT_WPROT=0\n");
    devtest::register_resource("other", "full0", {"-dnode", "/tmp/full/archive.vorn", "-iface", "0"});
    const std::string resource = host() + ":other!full0";
    make_schedule("M,M,M,M,M,M,M", {{"VJOB_VERIFY", "NONE"}, {vjob::KEY_RESOURCE1, resource.c_str()}});
    // A guard only: the run ends as soon as the file system is full.
    const vorntest::run_result r = vorntest::sh("timeout 240 " + crontab_command());
    const std::string summary = summary_file();
    EXPECT_NE(r.status, 124) << "the run did not end\n" << progress_file();
    EXPECT_NE(r.status, 0) << summary;
    EXPECT_THAT(summary, HasSubstr("The file system /tmp/full holding /tmp/full/archive.vorn is FULL"));
    EXPECT_THAT(summary, HasSubstr("Backup Type [Status]   = Master [FAILED"));
    EXPECT_THAT(progress_file(), Not(HasSubstr("Waiting For User Intervention")));
    EXPECT_FALSE(lock_exists());
    const std::vector<std::string> mail = vorntest::wait_for_mail("root", 1);
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_THAT(mail[0], HasSubstr("\nSubject: BACKUP_FAIL"));
    EXPECT_THAT(mail[0], HasSubstr("is FULL"));
    const std::string left = vorntest::sh("ps -eo args | grep -E '^(vorn|[^ ]*/(Vorn.xpmd|vorn[.a-z]*)) ' || true").out;
    EXPECT_EQ(left, "");
    vorntest::sh("umount /tmp/full");
}

}  // namespace
