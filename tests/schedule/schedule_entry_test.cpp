// Schedule entries in the real crontab of the sandbox: the entry's one
// line beside lines of others, taken out when disabled, moved or
// destroyed; fields and crontabs that must leave the crontab as it is.
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "schedule/scheduler.h"
#include "schedule_fixture.h"

namespace {

using schedule_test::Schedule;

// Each test saves, changes or destroys a sched_ent and compares the text that "crontab -l" then
// gives with the expected text, so a lost, doubled or altered line shows up. FOREIGN is the shared
// background that a save must hand back byte for byte; two of its lines mention the runner, one
// inside a comment and one with a tab after the runner's path. make_entry() just fills an object,
// and the crontab is touched when save(), destroy() or the scheduler is called. Tests that need a
// second process fork, and the child reports through its exit status.
const std::string FOREIGN = "MAILTO=\"\"\n"
                            "# 00 23 * * * /usr/lib/vorn/bin/vorn.action alpha:schent/nightly alpha:action/nightly\n"
                            "17 3 * * * /usr/bin/backup-etc --quiet\n"
                            "5 4 * * * /usr/lib/vorn/bin/vorn.action\talpha:schent/nightly alpha:action/nightly\n"
                            "\n";

TEST_F(Schedule, EnabledEntryHasExactlyOneLineBesideForeignLines)
{
    // Foreign lines go in first, so the entry's line is expected after them.
    install(FOREIGN);
    sched_ent* e = make_entry("nightly");
    EXPECT_EQ(e->save(), 0);
    EXPECT_EQ(crontab(), FOREIGN + line_of("nightly"));
    EXPECT_EQ(e->is_in_crontab(), 1);
    // Saving an unchanged entry must replace its own line; an append would leave two.
    EXPECT_EQ(e->save(), 0);
    EXPECT_EQ(crontab(), FOREIGN + line_of("nightly"));

    // Disabling takes effect at save(): the line goes, while the object stays usable for the next
    // step.
    e->set_value(sched_ent::KEY_ENABLED, "NO");
    EXPECT_EQ(e->save(), 0);
    EXPECT_EQ(crontab(), FOREIGN);

    e->set_value(sched_ent::KEY_ENABLED, "yes");
    EXPECT_EQ(e->save(), 0);
    // The entry is enabled again first, so that destroy() has both a line and a stored record to
    // remove. The object itself still has to be freed afterwards.
    EXPECT_EQ(e->destroy(), 0);
    EXPECT_EQ(crontab(), FOREIGN);
    EXPECT_EQ(vorntest::read_file(vorntest::user_record_file("schent/nightly")), "");
    pconfig::free_pconfig(e);
}

TEST_F(Schedule, StoredEnabledEntryIsTakenToBeInTheCrontab)
{
    sched_ent* e = make_entry("nightly");
    ASSERT_EQ(e->save(), 0);
    // Freeing the object leaves both the record and the crontab line in place, which is what the
    // child relies on.
    pconfig::free_pconfig(e);
    // Another process (a new object read from the file) destroys it.
    pid_t child = fork();
    if (child == 0) {
        sched_ent* again = sched_ent::get_sched_ent("nightly");
        // destroy() runs only if the loaded entry already counts as being in the crontab. _exit()
        // ends the child without running the test program's exit handlers a second time.
        _exit(again->is_in_crontab() == 1 && again->destroy() == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A raw status of 0 means a normal exit with code 0; a child killed by a signal fails here
    // too.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(crontab(), "");
}

TEST_F(Schedule, RenamedEntryOrNewActionMovesTheLine)
{
    sched_ent* e = make_entry("nightly");
    ASSERT_EQ(e->save(), 0);
    // Name and action both change before one save(). The whole crontab is compared, so a leftover
    // line of "nightly" would fail the test as well.
    e->set_value(pconfig::KEY_NAME, "weekly");
    e->set_value(sched_ent::KEY_ACTION, (host() + ":action/weekly").c_str());
    EXPECT_EQ(e->save(), 0);
    EXPECT_EQ(crontab(), line_of("weekly"));
    pconfig::free_pconfig(e);
}

TEST_F(Schedule, UnsetFieldsAreZeroAndStatusText)
{
    // Built without make_entry(), because day, month and weekday have to be unset here.
    sched_ent* e = sched_ent::get_sched_ent("nightly");
    e->set_value(sched_ent::KEY_ENABLED, "1");
    e->set_value(sched_ent::KEY_HOUR, "7");
    e->set_value(sched_ent::KEY_MINUTE, "5");
    e->set_value(sched_ent::KEY_ACTION, (host() + ":action/nightly").c_str());
    // The order is minute, hour, day, month, weekday, each followed by a tab, and an unset field
    // is written as 0. The status text below pads the same values to two digits: 7 and 5 become
    // 07:05.
    EXPECT_EQ(std::string(e->cron_fields()), "5\t7\t0\t0\t0\t");
    EXPECT_STREQ(e->status_text(), "Enabled, 07:05");
    // Day 0 of month 0 is no date: crontab refuses it, and says so.
    testing::internal::CaptureStderr();
    EXPECT_EQ(e->save(), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bad day-of-month"), std::string::npos);
    EXPECT_EQ(crontab(), "");
    // A null value unsets the hour, so the line gets 0 there. Day and month are now "*", which
    // crontab accepts, and the weekday stays 0 because it was never set.
    e->set_value(sched_ent::KEY_HOUR, nullptr);
    e->set_value(sched_ent::KEY_MDAY, "*");
    e->set_value(sched_ent::KEY_MONTH, "*");
    EXPECT_EQ(e->save(), 0);
    EXPECT_EQ(crontab(), line_of("nightly", "5\t0\t*\t*\t0\t"));
    e->set_value(sched_ent::KEY_HOUR, "7");
    // The later value replaces the 7, and the status text reads just the leading number: "6x"
    // shows as 06, the unset minute as 00.
    e->set_value(sched_ent::KEY_HOUR, "6x");
    e->set_value(sched_ent::KEY_MINUTE, nullptr);
    EXPECT_STREQ(e->status_text(), "Enabled, 06:00");
    e->set_value(sched_ent::KEY_ENABLED, "off");
    EXPECT_STREQ(e->status_text(), "Disabled");
    pconfig::free_pconfig(e);
}

TEST_F(Schedule, FieldThatIsNoCrontabFieldIsRefused)
{
    install(FOREIGN);
    // Each value would change the line's meaning if copied as it is: a shell separator, extra
    // fields with a "#" that cuts off the rest, a missing field, a command substitution, and a
    // "%", which cron treats as a line break. The empty string is refused, unlike an unset minute,
    // which becomes 0.
    for (const char* bad : {"5;rm -rf /", "5\t*\t*\t*\t* /tmp/evil #", "", "$(touch /tmp/pwned)", "5 %"}) {
        sched_ent* e = make_entry("nightly");
        e->set_value(sched_ent::KEY_MINUTE, bad);
        testing::internal::CaptureStderr();
        EXPECT_EQ(e->save(), 1) << bad;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("is not a crontab time field"), std::string::npos) << err;
        EXPECT_EQ(crontab(), FOREIGN) << bad;
        EXPECT_EQ(e->is_in_crontab(), 0);
        pconfig::free_pconfig(e);
    }
    EXPECT_NE(access("/tmp/pwned", F_OK), 0);
}

TEST_F(Schedule, NamesOfAnyTextStayOneWordForTheRunner)
{
    // Spaces, single quotes and a percent sign each have a meaning to the shell or to cron.
    const std::string name = "Daily 'full' 100%";
    sched_ent* e = make_entry(name.c_str());
    ASSERT_EQ(e->save(), 0);
    const std::string line = crontab();
    // Each argument is put in single quotes. A quote inside the name closes the quoting, adds an
    // escaped quote and opens it again, so 'full' becomes '\''full'\''. The percent sign is
    // written as \% because cron would otherwise end the command there.
    EXPECT_EQ(line, "00\t23\t*\t*\t1,2,3,4,5\t" + std::string(schedule_test::RUNNER) + " '" + host() +
                        ":schent/Daily '\\''full'\\'' 100\\%' '" + host() + ":action/Daily '\\''full'\\'' 100\\%'\n");
    // The second save has to recognise the quoted line as its own, or a copy would be added.
    EXPECT_EQ(e->save(), 0);
    EXPECT_EQ(crontab(), line);
    EXPECT_EQ(e->destroy(), 0);
    EXPECT_EQ(crontab(), "");
    pconfig::free_pconfig(e);
}

TEST_F(Schedule, UnreadableCrontabIsNeverReplaced)
{
    // A crontab command whose listing fails for another reason than a
    // missing crontab, and that notes every install.
    ASSERT_EQ(vorntest::sh("mkdir -p /tmp/fakebin").status, 0);
    vorntest::write_file("/tmp/fakebin/crontab",
                         "#!/bin/sh\n"
                         "if [ \"$1\" = -l ]; then echo 'crontab: error reading spool: Input/output error' >&2; exit 1; fi\n"
                         "cat > /tmp/installed; echo installed >> /tmp/installs\n",
                         0755);
    // Copied into a string, since the pointer from getenv() may no longer hold the old text after
    // setenv().
    const std::string path = getenv("PATH");
    setenv("PATH", ("/tmp/fakebin:" + path).c_str(), 1);
    sched_ent* e = make_entry("nightly");
    testing::internal::CaptureStderr();
    EXPECT_EQ(e->save(), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    setenv("PATH", path.c_str(), 1);
    EXPECT_NE(err.find("cannot be read (crontab: error reading spool: Input/output error)"), std::string::npos)
        << err;
    EXPECT_EQ(vorntest::read_file("/tmp/installs"), "");
    EXPECT_EQ(e->is_in_crontab(), 0);
    pconfig::free_pconfig(e);
}

TEST_F(Schedule, CrontabRefusingTheNewTextIsReportedAndLeftAsItIs)
{
    // Lines crontab itself would never take, put into the spool directly.
    const std::string garbage = "this is not a crontab line\n61 * * * * /bin/true\n";
    // Lets crontab create the spool file before its content is overwritten.
    install("");
    vorntest::write_file(schedule_test::SPOOL, garbage, 0600);
    sched_ent* e = make_entry("nightly");
    testing::internal::CaptureStderr();
    EXPECT_EQ(e->save(), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("the new crontab was not installed"), std::string::npos) << err;
    // Read from the spool itself, to compare the stored bytes without going through the command.
    EXPECT_EQ(vorntest::read_file(schedule_test::SPOOL), garbage);
    EXPECT_EQ(e->is_in_crontab(), 0);
    pconfig::free_pconfig(e);
}

TEST_F(Schedule, ConcurrentChangesAreAllKept)
{
    install(FOREIGN);
    const int writers = 6;
    std::vector<pid_t> children;
    for (int i = 0; i < writers; ++i) {
        pid_t child = fork();
        if (child == 0) {
            sched_ent* e = make_entry(("entry" + std::to_string(i)).c_str());
            int failed = 0;
            // Repeated saves make the processes overlap more, and from the second round on each
            // must replace its own line. One failed save is enough to make the exit code nonzero.
            for (int round = 0; round < 3; ++round)
                failed |= e->save();
            _exit(failed);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
    }
    const std::string text = crontab();
    // The order of the new lines depends on which process came first, so just the foreign head is
    // compared as a block and each entry is searched for on its own.
    EXPECT_EQ(text.substr(0, FOREIGN.size()), FOREIGN);
    for (int i = 0; i < writers; ++i) {
        const std::string line = line_of("entry" + std::to_string(i));
        const size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << "lost: " << line;
        // If the line is missing, at + 1 wraps to 0 and this search finds nothing either, so just
        // the first check fails.
        EXPECT_EQ(text.find(line, at + 1), std::string::npos) << "twice: " << line;
    }
}

TEST_F(Schedule, RemovingWithoutEntryDropsEveryRunnerLine)
{
    // A runner line from another directory and for other names, which no entry object here stands
    // for.
    install(FOREIGN + "1 1 * * * /opt/vorn/bin/vorn.action x:schent/y x:action/y\n");
    sched_ent* e = make_entry("nightly");
    ASSERT_EQ(e->save(), 0);
    // With a null entry the removal goes by the form of the line. The commented line and the one
    // with a tab after the runner are not of that form and stay.
    EXPECT_EQ(scheduler::get_scheduler(nullptr)->remove_entry(nullptr), 0);
    EXPECT_EQ(crontab(), FOREIGN);
    pconfig::free_pconfig(e);
}

TEST_F(Schedule, OldLinesAreConvertedAndTakenOut)
{
    install(FOREIGN + "0 23 * * 1-5 /etc/vorn.nightly -b tape0\n");
    std::vector<std::string> commands;
    // The old-line conversion is called on unix_scheduler, hence the cast. "localhost" and the
    // machine's own name must lead to the same object.
    auto* s = dynamic_cast<unix_scheduler*>(scheduler::get_scheduler("localhost"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(scheduler::get_scheduler(host().c_str()), s);
    // The callback's second argument is the command without its time fields. The first one is
    // ignored here.
    EXPECT_EQ(s->convert_old_entries([&](const std::string&, const std::string& command) { commands.push_back(command); }),
              0);
    EXPECT_EQ(commands, std::vector<std::string>{"/etc/vorn.nightly -b tape0"});
    EXPECT_EQ(crontab(), FOREIGN);
}

}  // namespace
