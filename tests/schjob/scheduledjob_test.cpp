// Scheduled jobs: a saved schedule's members and its one crontab line, the
// command the line leads to, and what a stored schedule keeps.
#include <sys/wait.h>
#include <unistd.h>

#include "schedule_fixture.h"
#include "schjob/scheduledjob.h"

namespace {

using schedule_test::RUNNER;
using schedule_test::Schedule;

// A scheduledjob ties together a schedule entry, an action and three jobs, and one save() writes
// their records and the crontab line. The tests change members through the schedule, save it, and
// then read the record files and the crontab back as text. One test follows the whole chain by
// running the command of the crontab line, which leads through the action to the job runner.
// Another puts the action on a second machine, and a forked child loads a stored schedule anew.
const std::string FOREIGN = "MAILTO=\"\"\n17 3 * * * /usr/bin/backup-etc --quiet\n";

// Gives the text of a stored record. The tests below take an empty result to mean that there is
// none.
std::string record(const std::string& group_name)
{
    return vorntest::read_file(vorntest::user_record_file(group_name));
}

// The added line end ties the match to the end of a line, so "SCHJ_VOLUTION=NO" is not met by a
// longer value that begins with NO.
bool holds(const std::string& text, const std::string& line)
{
    return text.find(line + "\n") != std::string::npos;
}

TEST_F(Schedule, SavedScheduleHasItsMembersAndOneCrontabLine)
{
    install(FOREIGN);
    scheduledjob* s = scheduledjob::get_scheduledjob("nightly");
    // The members exist as soon as the schedule is made, before the first save.
    EXPECT_EQ(s->get_master_job()->get_value(vjob::KEY_BACKUP), std::string("MASTER"));
    s->set_schent_value(sched_ent::KEY_ENABLED, "YES");
    ASSERT_EQ(s->save(), 0);
    // Fields that were not set come from the defaults: 23:00 on weekdays 1 to 5.
    const std::string line = "00\t23\t*\t*\t1,2,3,4,5\t" + std::string(RUNNER) + " " + host() + ":schent/nightly " +
                             host() + ":action/nightly\n";
    EXPECT_EQ(crontab(), FOREIGN + line);
    // A second save must find the line of the first one and leave a single line.
    ASSERT_EQ(s->save(), 0);
    EXPECT_EQ(crontab(), FOREIGN + line);

    const std::string schj = record("schj/nightly");
    // Members on this machine are stored without a machine name. SCHJ_BTYPES has one letter per
    // day from Sunday on, so N,M,M,M,M,M,N matches weekdays 1 to 5 of the crontab line.
    for (const char* want : {"SCHJ_SCHENT=schent/nightly", "SCHJ_MJOB=vjob/nightly_master",
                             "SCHJ_DJOB=vjob/nightly_differ", "SCHJ_IJOB=vjob/nightly_increm",
                             "SCHJ_ACTION=action/nightly", "SCHJ_BTYPES=N,M,M,M,M,M,N", "SCHJ_PROMOTE_OVR=NO",
                             "SCHJ_PROMOTE_NOBKP=YES", "SCHJ_VOLUTION=NO",
                             "PCONFIG_DESC=\"Unattended Backup Job\""})
        EXPECT_TRUE(holds(schj, want)) << want << "\n" << schj;
    struct {
        const char* name;
        const char* backup;
        const char* desc;
    } jobs[] = {{"nightly_master", "MASTER", "(Master) Unattended Backup Job"},
                {"nightly_differ", "DIFFERENTIAL", "(Differ) Unattended Backup Job"},
                {"nightly_increm", "INCREMENTAL", "(Increm) Unattended Backup Job"}};
    // The three jobs differ in backup type and description prefix and share the rest. The pager id
    // comes from the time of the schedule: hour 23 and minute 00 give 2300. The display name
    // carries the schedule's status, so it too has to be written anew when the time changes.
    for (const auto& j : jobs) {
        const std::string file = record(std::string("vjob/") + j.name);
        for (const std::string& want :
             {std::string("VJOB_BACKUP=") + j.backup, std::string("PCONFIG_DESC=\"") + j.desc + "\"",
              std::string("VJOB_ALTNAME=nightly"), std::string("VJOB_PAGER_ID=2300"),
              std::string("VJOB_VERIFY=BIT-LEVEL"), std::string("VJOB_INDEX=YES"), std::string("VJOB_BOOTABLE=NO"),
              std::string("MAILTO=root"), std::string("PCONFIG_DISPNAME=\"nightly: Unattended Backup Job "
                                                      "(Enabled, 23:00)\"")})
            EXPECT_TRUE(holds(file, want)) << j.name << ": " << want << "\n" << file;
    }
    EXPECT_TRUE(holds(record("action/nightly"),
                      "ACTION_EXE=\"/usr/lib/vorn/bin/vorn.nightly -H schj/nightly >/dev/null 2>&1\""))
        << record("action/nightly");
    // Unlike the schedule's own record, the entry names its action together with the machine.
    EXPECT_TRUE(holds(record("schent/nightly"), "SCHENT_ACTION=" + host() + ":action/nightly"))
        << record("schent/nightly");
    EXPECT_STREQ(s->get_dispname(), "nightly: Unattended Backup Job (Enabled, 23:00)");
    // The recipient's notifier is made.
    EXPECT_NE(record("notifier/root"), "");

    // Disabling through the schedule has to reach the entry's line at the next save.
    s->set_schent_value(sched_ent::KEY_ENABLED, "NO");
    ASSERT_EQ(s->save(), 0);
    EXPECT_EQ(crontab(), FOREIGN);
    // Enabled again so that destroy() also has a crontab line to take out.
    s->set_schent_value(sched_ent::KEY_ENABLED, "YES");
    ASSERT_EQ(s->save(), 0);
    EXPECT_EQ(s->destroy(), 0);
    EXPECT_EQ(crontab(), FOREIGN);
    // destroy() covers the members too; a record left behind would be picked up by a later
    // schedule of the same name.
    for (const char* gone : {"schj/nightly", "schent/nightly", "action/nightly", "vjob/nightly_master",
                             "vjob/nightly_differ", "vjob/nightly_increm"})
        EXPECT_EQ(record(gone), "") << gone;
    pconfig::free_pconfig(s);
}

TEST_F(Schedule, StoredScheduleIsLoadedWithItsMembersAndKeepsItsValues)
{
    scheduledjob* s = scheduledjob::get_scheduledjob("nightly");
    s->set_value(scheduledjob::KEY_BTYPES, "D,M,I,I,I,I,N");
    s->set_schent_value(sched_ent::KEY_HOUR, "6");
    // An empty minute counts as 00 in the pager id: with hour 6 the child expects "0600".
    s->set_schent_value(sched_ent::KEY_MINUTE, "");
    // No recipient is left, which is why the child expects has_report_targets() to be false.
    s->set_job_value(vjob::KEY_MAILTO, "");
    ASSERT_EQ(s->save(), 0);
    pconfig::free_pconfig(s);
    pid_t child = fork();
    if (child == 0) {
        scheduledjob* again = scheduledjob::get_scheduledjob("nightly");
        // The conditions are joined into one result because the parent sees just the exit status.
        // Day 7 is past the last weekday and gives '\0'. Job type 2 is the incremental job. The
        // schedule was not enabled, so its entry must not count as being in the crontab.
        const bool ok = again->is_persistent() != 0 && again->get_day_letter(0) == 'D' &&
                        again->get_day_letter(1) == 'M' && again->get_day_letter(6) == 'N' &&
                        again->get_day_letter(7) == '\0' &&
                        std::string(again->get_job_of_type(2)->get_value(vjob::KEY_BACKUP)) == "INCREMENTAL" &&
                        std::string(again->get_job_value(vjob::KEY_PAGER_ID)) == "0600" &&
                        std::string(again->get_schent_value(sched_ent::KEY_HOUR)) == "6" &&
                        !again->has_report_targets() && again->get_sched_ent()->is_in_crontab() == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
}

TEST_F(Schedule, DefaultWeekdaysAreMastersMondayToFriday)
{
    // A null name gives a new schedule with default values.
    scheduledjob* s = scheduledjob::get_scheduledjob(nullptr);
    const char expected[] = {'N', 'M', 'M', 'M', 'M', 'M', 'N'};
    for (int day = 0; day < 7; ++day)
        EXPECT_EQ(s->get_day_letter(day), expected[day]) << day;
    EXPECT_TRUE(s->has_report_targets());
    // Job types end at 2; the next number gives null and not some other job.
    EXPECT_EQ(s->get_job_of_type(3), nullptr);
    pconfig::free_pconfig(s);
}

TEST_F(Schedule, ScheduleOfAnyNameReachesTheJobRunnerAsOneArgument)
{
    // A job runner that writes down its arguments.
    vorntest::write_file("/usr/lib/vorn/bin/vorn.nightly",
                         "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > /tmp/runner-args\n", 0755);
    // The name passes through two shells, that of the crontab line and that of the action's
    // command, and has to survive the quoting of both.
    const std::string name = "Daily 'full' 100% $(touch pwned)";
    scheduledjob* s = scheduledjob::get_scheduledjob(name.c_str());
    s->set_schent_value(sched_ent::KEY_ENABLED, "YES");
    ASSERT_EQ(s->save(), 0);
    // The command of the line, as cron hands it to the shell ("\%" is a
    // '%' there).
    std::string command = crontab();
    // Drops the time fields, leaving what starts with the runner's path.
    command = command.substr(command.find(RUNNER));
    // Erasing the backslash leaves "at" on the percent sign, where the next search goes on:
    // "100\%" becomes "100%".
    for (size_t at = command.find("\\%"); at != std::string::npos; at = command.find("\\%", at))
        command.erase(at, 1);
    // The "touch pwned" in the name uses a relative path, so the working directory decides where
    // the file would appear. The last check looks for it in /tmp.
    ASSERT_EQ(chdir("/tmp"), 0);
    const vorntest::run_result r = vorntest::sh(command);
    EXPECT_EQ(r.status, 0) << command << r.err;
    // Two arguments, the second with its spaces, quotes and "$(" unchanged. The script writes to a
    // file because the action's command sends its output to /dev/null.
    EXPECT_EQ(vorntest::read_file("/tmp/runner-args"), "[-H]\n[schj/" + name + "]\n");
    EXPECT_NE(access("/tmp/pwned", F_OK), 0);
    pconfig::free_pconfig(s);
}

TEST_F(Schedule, ActionOfAnotherMachineNamesTheScheduleWithItsMachine)
{
    vorntest::start_host("beta");
    // The other machine needs its record directories and a configuration naming them before an
    // action can be stored there.
    ASSERT_EQ(vorntest::on_host("beta", std::string("mkdir -p /etc/default ") + vorntest::SYSTEM_RECORDS + " " +
                                            vorntest::USER_RECORDS + "/action && printf 'VORN_SYS_PCONF=" +
                                            vorntest::SYSTEM_RECORDS + "\\nVORN_USER_PCONF=" + vorntest::USER_RECORDS +
                                            "\\n' > /etc/default/vorn.cfg")
                  .status,
              0);
    scheduledjob* s = scheduledjob::get_scheduledjob("nightly");
    // Just the action moves; the schedule and its other members stay here.
    s->get_action()->set_value(pconfig::KEY_MACH, "beta");
    ASSERT_EQ(s->save(), 0);
    // A runner started on beta has to find a schedule stored on this machine, so the argument now
    // has the host name in front. For a local action it is plain "schj/nightly".
    EXPECT_STREQ(s->get_action()->get_value(action::KEY_EXE),
                 ("/usr/lib/vorn/bin/vorn.nightly -H " + host() + ":schj/nightly >/dev/null 2>&1").c_str());
    EXPECT_NE(vorntest::on_host("beta", "cat " + vorntest::user_record_file("action/nightly")).out.find("ACTION_EXE="),
              std::string::npos);
    // The reference back carries the machine as well, or the action would be looked for among the
    // local records.
    EXPECT_TRUE(holds(record("schj/nightly"), "SCHJ_ACTION=beta:action/nightly")) << record("schj/nightly");
    pconfig::free_pconfig(s);
}

}  // namespace
