// Converting the legacy lines of the sandbox's real crontab into domains,
// sequences and scheduled jobs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/base.h"
#include "installer_fixture.h"
#include "legacy_schedules.h"
#include "local_records.h"
#include "testsupport.h"

namespace {

using installer_test::in_child;

// Both the cfg files that describe a line's resources and crontab.legacy, the copy of the old
// crontab, are looked for here; SetUp points VORNCFG at it.
const std::string CONFIG_DIR = "/usr/lib/vorn/config";
// Three lines no conversion may touch: a comment, a variable and a job that runs something other
// than /etc/vorn. Tests compare the crontab as a whole, so a changed byte or a moved line here
// fails them.
const std::string FOREIGN = "# backups of the previous release\nMAILTO=\"\"\n17 3 * * * /usr/bin/backup-etc --quiet\n";

// What one conversion reported. Each -1 marks a value that never arrived, so it can't be mistaken
// for a count of 0.
struct result {
    int status = -1, converted = -1, autoloader = -1, overflow = -1;
};

// Each case installs a crontab, and cfg files where it needs them, calls convert() and then checks
// three places: the new crontab, the saved copy and the records. Conversions run in child
// processes, so the test process sees their work only through files and exit statuses.
class LegacyConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorntest::set_up_local_records(
            {"schent", "action", "schj", "vjob", "notifier", "defaults", "vsequence", "vdomain", "asyncn"});
        // The old settings are read and written back with VORNCFG added at the end, because
        // write_file is given the whole text of the file.
        vorntest::write_file("/etc/default/vorn.cfg",
                             vorntest::read_file("/etc/default/vorn.cfg") + "VORNCFG=" + CONFIG_DIR + "\n");
        // crontab -r fails when there is no crontab to remove, which is a normal start here; the
        // closing true keeps that from failing the set-up.
        ASSERT_EQ(vorntest::sh("mkdir -p " + CONFIG_DIR + " && crontab -r 2>/dev/null; true").status, 0);
        // Asked for after the records and settings are in place, and in a child, so the name is
        // the one a conversion run under the same settings gets.
        host_ = in_child_text([] { return get_local_host_name(); });
    }
    // convert_legacy_schedules for the local host in a process of its own;
    // the counters come back through a file.
    static result convert()
    {
        // The exit status is the only value in_child passes back, so the status of the conversion
        // takes that way and the three counters need another.
        const int status = in_child([] {
            int converted = -1, autoloader = -1, overflow = -1;
            const int status = convert_legacy_schedules(get_local_host_name(), converted, autoloader, overflow);
            // The child has its own copy of memory; variables set there would stay unchanged in
            // the test process.
            vorntest::write_file("/tmp/counters", std::to_string(converted) + " " + std::to_string(autoloader) + " " +
                                                      std::to_string(overflow) + "\n");
            return status;
        });
        result r;
        r.status = status;
        // sscanf stops at the first number it can't read and leaves the remaining counters at -1.
        sscanf(vorntest::read_file("/tmp/counters").c_str(), "%d %d %d", &r.converted, &r.autoloader, &r.overflow);
        return r;
    }
    // Takes a plain function pointer, so a lambda passed here must not capture anything. The text
    // travels through a file, as the counters do.
    static std::string in_child_text(std::string (*body)())
    {
        in_child([body] {
            vorntest::write_file("/tmp/child-text", body());
            return 0;
        });
        return vorntest::read_file("/tmp/child-text");
    }
    // ASSERT_EQ needs a function returning void, and a failure leaves only this helper: the test
    // is marked failed but carries on.
    static void install_crontab(const std::string& text) { ASSERT_EQ(vorntest::sh("crontab -", text).status, 0); }
    static std::string crontab() { return vorntest::sh("crontab -l").out; }
    // Tells an empty value from a missing one: a key assigned nothing gives "", a key the file
    // does not assign gives "(unset)".
    static std::string value(const std::string& group_name, const std::string& key)
    {
        return installer_test::record_value(vorntest::user_record_file(group_name), key);
    }
    // Anything stat can reach counts, directories included, and any failure of stat reads as
    // absent.
    static bool exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    // The crontab line a converted schedule writes.
    std::string action_line(const std::string& fields, const std::string& name) const
    {
        // Nothing is put between fields and the command, so fields has to end with its own tab, as
        // in "0\t2\t*\t*\t7\t". The schedule and its action share one name.
        return fields + "/usr/lib/vorn/bin/vorn.action " + host_ + ":schent/" + name + " " + host_ + ":action/" + name +
               "\n";
    }

    // The local host name as the conversion sees it; it prefixes the record references in the
    // crontab, the jobs and their resources.
    std::string host_;
};

// Follows one ordinary line through every record it produces: the crontab entry, the job schedule,
// three jobs and the schedule entry.
TEST_F(LegacyConversion, DailyLineWithItsResources)
{
    const std::string before = FOREIGN + "30 23 * * 1,2,3,4,5 /etc/vorn.nightly -M -c daily -n root\n";
    install_crontab(before);
    // The first resource is on localhost and must come out under the real host name. The second
    // has the machine NONE, so its tape1 must not be used. The changer lines lead to
    // VJOB_USE_CHANGER=YES and an autoloader count of 1.
    vorntest::write_file(CONFIG_DIR + "/cfg.daily",
                         "CF_RESMACH1=localhost\nCF_RESOURCE1=tape0\nCF_RESMACH2=NONE\nCF_RESOURCE2=tape1\n"
                         "CF_CHGMACH=localhost\nCF_CHGRESOURCE=changer0\n",
                         0600);
    const result r = convert();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.converted, 1);
    EXPECT_EQ(r.autoloader, 1);
    EXPECT_EQ(r.overflow, 0);

    // The foreign lines stay in front unchanged, and the converted line keeps its times, now
    // separated by tabs.
    EXPECT_EQ(crontab(), FOREIGN + action_line("30\t23\t*\t*\t1,2,3,4,5\t", "daily"));
    EXPECT_EQ(vorntest::read_file(CONFIG_DIR + "/crontab.legacy"), before) << "the crontab as it was";

    // Seven letters, Sunday first: weekdays 1 to 5 fill places two to six with M, and Sunday and
    // Saturday get N.
    EXPECT_EQ(value("schj/daily", "SCHJ_BTYPES"), "N,M,M,M,M,M,N");
    EXPECT_EQ(value("schj/daily", "SCHJ_ADVANCED"), "NO");
    // One legacy line yields a master, a differential and an incremental job, which share all the
    // settings checked in this loop.
    for (const char* job : {"vjob/daily_master", "vjob/daily_differ", "vjob/daily_increm"}) {
        EXPECT_EQ(value(job, "VJOB_VERIFY"), "LEVEL1") << job;
        EXPECT_EQ(value(job, "MAILTO"), "root") << job;
        EXPECT_EQ(value(job, "VJOB_RESOURCE1"), host_ + ":tape0") << job;
        // Empty and not "(unset)": the key is written even when its slot has no resource.
        EXPECT_EQ(value(job, "VJOB_RESOURCE2"), "") << job;
        EXPECT_EQ(value(job, "VJOB_USE_CHANGER"), "YES") << job;
        // A line without -b gets the system sequence; compare onsite_homes in the next test.
        EXPECT_EQ(value(job, "VJOB_VSEQUENCE"), host_ + ":vsequence/onsite_system") << job;
        EXPECT_EQ(value(job, "VJOB_JMEDIALIST"), "st0;st1;st2;st3;st4;st5;st6") << job;
        EXPECT_EQ(value(job, "VJOB_INDEX"), "NO") << job;
    }
    EXPECT_EQ(value("vjob/daily_master", "VJOB_BACKUP"), "MASTER");
    // The five time fields arrive one by one, with the weekday list as the crontab had it.
    struct {
        const char* key;
        const char* value;
    } entry[] = {{"SCHENT_MINUTE", "30"}, {"SCHENT_HOUR", "23"}, {"SCHENT_MDAY", "*"},
                 {"SCHENT_MONTH", "*"},   {"SCHENT_WDAY", "1,2,3,4,5"}, {"SCHENT_ENABLED", "YES"}};
    for (const auto& e : entry)
        EXPECT_EQ(value("schent/daily", e.key), e.value) << e.key;
    EXPECT_FALSE(exists(vorntest::user_record_file("vdomain/daily_domain"))) << "no directory, no domain";
}

// Four lines that differ in weekday form, verify option and command, converted in one run, so
// settings leaking from one line into the next would show.
TEST_F(LegacyConversion, WeekdaysMonthlyLinesAndDomains)
{
    install_crontab(
        "0 2 * * 1-5 /etc/vorn.nightly -M -c workdays\n"
        "0 2 * * 7 /etc/vorn.nightly -m -c sundays\n"
        "0 3 1 * * /etc/vorn.nightly -MB -c monthly\n"
        "0 4 * 6 6 /etc/vorn.backup -i -b /home -c homes -x\n");
    // The mirror image of cfg.daily: here the first machine is NONE and the second is localhost,
    // so only the second resource may be used.
    vorntest::write_file(CONFIG_DIR + "/cfg.homes", "CF_RESMACH1=NONE\nCF_RESOURCE1=tape0\nCF_RESMACH2=localhost\n"
                                                    "CF_RESOURCE2=tape1\n");
    const result r = convert();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.converted, 4);
    EXPECT_EQ(r.autoloader, 0);
    EXPECT_EQ(r.overflow, 1);
    // Line order is kept, and 1-5 and 7 stay as written; only the record's day letters spell them
    // out.
    EXPECT_EQ(crontab(), action_line("0\t2\t*\t*\t1-5\t", "workdays") + action_line("0\t2\t*\t*\t7\t", "sundays") +
                             action_line("0\t3\t1\t*\t*\t", "monthly") + action_line("0\t4\t*\t6\t6\t", "homes"));
    // The 7 is cron's other number for Sunday, so sundays has its M in the first place. The
    // monthly line names no weekday and may fall on any, so all seven places get M. The homes line
    // runs on Saturdays with -i, which gives a D in the last place.
    struct {
        const char* name;
        const char* types;
        const char* advanced;
        const char* verify;
    } cases[] = {
        {"workdays", "N,M,M,M,M,M,N", "NO", "LEVEL1"},
        {"sundays", "M,N,N,N,N,N,N", "NO", "NONE"},
        {"monthly", "M,M,M,M,M,M,M", "NO", "BIT-LEVEL"},
        {"homes", "N,N,N,N,N,N,D", "YES", "NONE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value(std::string("schj/") + c.name, "SCHJ_BTYPES"), c.types) << c.name;
        EXPECT_EQ(value(std::string("schj/") + c.name, "SCHJ_ADVANCED"), c.advanced) << c.name;
        EXPECT_EQ(value(std::string("vjob/") + c.name + "_master", "VJOB_VERIFY"), c.verify) << c.name;
    }
    EXPECT_EQ(value("vdomain/homes_domain", "VDOM_INCLUDE"), "/home");
    EXPECT_EQ(value("vdomain/homes_domain", "VDOM_EXCL_F"), "/etc/vorn.exclude");
    EXPECT_EQ(value("vdomain/homes_domain", "VDOM_RAW_SCRIPT"), "/usr/lib/vorn/bin/vorn.rawscript");
    // The sequence names its domain without a host, while the job names its sequence with one.
    EXPECT_EQ(value("vsequence/onsite_homes", "VSEQ_VDOMAIN"), "vdomain/homes_domain");
    EXPECT_EQ(value("vjob/homes_master", "VJOB_VSEQUENCE"), host_ + ":vsequence/onsite_homes");
    // The slots are not closed up: with the first one unused, tape1 stays in the second.
    EXPECT_EQ(value("vjob/homes_master", "VJOB_RESOURCE1"), "");
    EXPECT_EQ(value("vjob/homes_master", "VJOB_RESOURCE2"), host_ + ":tape1");
    // Comes from the -x at the end of the line; the daily line had none and got NO.
    EXPECT_EQ(value("vjob/homes_master", "VJOB_INDEX"), "YES");
    EXPECT_EQ(value("schent/homes", "SCHENT_MONTH"), "6");
}

// Many lines in one run: each must get its own schedule, and the order must survive.
TEST_F(LegacyConversion, SixtyLinesAreSixtySchedules)
{
    std::string lines, expected;
    for (int i = 0; i < 60; ++i) {
        lines += std::to_string(i) + " 1 * * * /etc/vorn.nightly -M -c job" + std::to_string(i) + "\n";
        expected += action_line(std::to_string(i) + "\t1\t*\t*\t0,1,2,3,4,5,6\t", "job" + std::to_string(i));
    }
    install_crontab(lines);
    const result r = convert();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.converted, 60);
    EXPECT_EQ(crontab(), expected);
    EXPECT_TRUE(exists(vorntest::user_record_file("schj/job59")));
}

// A name with a slash would lead out of its directory once joined to a path, so its line is
// refused while the other line is still converted.
TEST_F(LegacyConversion, NameOutsideTheNameSetIsNeverAPath)
{
    ASSERT_EQ(vorntest::sh("mkdir -p '" + CONFIG_DIR + "/cfg..' && echo CF_RESMACH1=x > '" + CONFIG_DIR +
                           "/cfg../x' && chmod 600 '" + CONFIG_DIR + "/cfg../x'")
                  .status,
              0);
    // The refused line comes first, so the count of 1 also shows that a refusal does not end the
    // run.
    install_crontab("0 1 * * * /etc/vorn.nightly -M -c ../x\n0 2 * * * /etc/vorn.nightly -M -c fine\n");
    const result r = convert();
    // One refused line is enough for a nonzero status, even though another schedule was converted.
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.converted, 1);
    EXPECT_TRUE(exists(vorntest::user_record_file("schj/fine")));
    struct stat st;
    ASSERT_EQ(stat((CONFIG_DIR + "/cfg../x").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file the name points at is left alone";
    // A record path such as schj/../x would end as an x directly in the record directory; the
    // recursive listing finds such a name at any depth.
    EXPECT_EQ(vorntest::sh(std::string("ls -R ") + vorntest::USER_RECORDS + " | grep -c '^x$'").out, "0\n");
    // The refused line can still be read in the copy.
    EXPECT_NE(vorntest::read_file(CONFIG_DIR + "/crontab.legacy").find("-c ../x"), std::string::npos);
}

// A file standing where a directory is needed makes the save fail whatever the user's permissions,
// root included.
TEST_F(LegacyConversion, ScheduleThatCannotBeSavedMakesTheResultNonzero)
{
    // The group directory of the scheduled jobs is a plain file.
    ASSERT_EQ(vorntest::sh(std::string("rm -rf ") + vorntest::USER_RECORDS + "/schj && touch " +
                           vorntest::USER_RECORDS + "/schj")
                  .status,
              0);
    install_crontab("30 23 * * 1-5 /etc/vorn.nightly -M -c daily\n");
    const result r = convert();
    EXPECT_NE(r.status, 0);
    // The copy exists although the save failed, so the old line is not lost.
    EXPECT_NE(vorntest::read_file(CONFIG_DIR + "/crontab.legacy").find("-c daily"), std::string::npos);
    EXPECT_EQ(crontab().find("vorn.action"), std::string::npos) << "no line starts the schedule that is missing";
    // No schedule entry may be left behind that refers to a job schedule which was never stored.
    EXPECT_FALSE(exists(vorntest::user_record_file("schent/daily")));
}

// Three runs in one sandbox: nothing to convert, a copy that can't be written, and a crontab that
// can't be read. The last two must fail and leave the crontab as it was.
TEST_F(LegacyConversion, NothingChangesWhenTheCrontabCannotBeReadOrKept)
{
    // Without legacy lines nothing is written, not even the copy.
    install_crontab(FOREIGN);
    result r = convert();
    // Having nothing to convert is a success, not an error.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.converted, 0);
    EXPECT_EQ(crontab(), FOREIGN);
    EXPECT_FALSE(exists(CONFIG_DIR + "/crontab.legacy"));

    const std::string legacy = FOREIGN + "30 23 * * 1-5 /etc/vorn.nightly -M -c daily\n";
    install_crontab(legacy);
    // The copy cannot be written: the configuration directory is a file.
    ASSERT_EQ(vorntest::sh("rm -rf " + CONFIG_DIR + " && touch " + CONFIG_DIR).status, 0);
    r = convert();
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.converted, 0);
    // Without a copy the old lines would be lost for good, so the conversion has to stop before it
    // changes the crontab or writes records.
    EXPECT_EQ(crontab(), legacy);
    EXPECT_FALSE(exists(vorntest::user_record_file("schj/daily")));

    // `crontab -l` fails for another reason than a missing crontab.
    ASSERT_EQ(vorntest::sh("rm -f " + CONFIG_DIR + " && mkdir -p " + CONFIG_DIR + " && cp /usr/bin/crontab /tmp/crontab.real")
                  .status,
              0);
    // Only -l fails; every other call goes on to the real program. A conversion that took the
    // failure for an empty crontab could therefore still install a new one, and the last check
    // would notice.
    vorntest::write_file("/usr/bin/crontab",
                         "#!/bin/sh\n[ \"$1\" = -l ] && { echo 'crontab: cannot read the spool' >&2; exit 1; }\n"
                         "exec /tmp/crontab.real \"$@\"\n",
                         0755);
    r = convert();
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.converted, 0);
    EXPECT_FALSE(exists(CONFIG_DIR + "/crontab.legacy"));
    EXPECT_FALSE(exists(vorntest::user_record_file("schj/daily")));
    // Read with the real program, since the replacement refuses -l. The text is still the one
    // installed before the second run.
    EXPECT_EQ(vorntest::sh("/tmp/crontab.real -l").out, legacy);
}

}  // namespace
