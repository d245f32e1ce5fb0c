// The real cron daemon of the sandbox starts the action runner of a saved
// entry, which runs the action's command.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "schedule/action.h"
#include "schedule_fixture.h"

namespace {

using schedule_test::Schedule;

TEST_F(Schedule, CronStartsTheRunnerOfAnEntryDueInTheNextMinute)
{
    // Only this test's lines: none of the machine's own cron jobs run here.
    ASSERT_EQ(vorntest::sh(": > /etc/crontab && rm -f /etc/cron.d/* /var/spool/cron/crontabs/*").status, 0);
    install("MAILTO=\"\"\n");
    action marker("action/cron");
    // The command's parent is the process that ran it: the runner.
    marker.set_value(action::KEY_EXE, "tr '\\000' ' ' < /proc/$PPID/cmdline > /tmp/cron-mark.part && "
                                      "mv /tmp/cron-mark.part /tmp/cron-mark");
    ASSERT_EQ(marker.save(), 0);

    // Due in the next minute, or one of the two after it should this one
    // be over before cron reads the line: whichever cron sees first.
    const std::string minutes = vorntest::next_minutes(3);
    sched_ent* e = sched_ent::get_sched_ent("cron");
    e->set_value(sched_ent::KEY_MINUTE, minutes.c_str());
    for (const char* key : {sched_ent::KEY_HOUR, sched_ent::KEY_MDAY, sched_ent::KEY_MONTH, sched_ent::KEY_WDAY})
        e->set_value(key, "*");
    e->set_value(sched_ent::KEY_ENABLED, "YES");
    e->set_value(sched_ent::KEY_ACTION, (host() + ":action/cron").c_str());
    ASSERT_EQ(e->save(), 0);

    const pid_t cron = vorntest::start_cron();
    ASSERT_GT(cron, 0);
    std::string mark;
    for (int i = 0; i < 250 && mark.empty(); ++i) {
        mark = vorntest::read_file("/tmp/cron-mark");
        if (mark.empty())
            std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_EQ(waitpid(cron, nullptr, WNOHANG), 0) << "cron ended";
    }
    kill(cron, SIGTERM);
    waitpid(cron, nullptr, 0);
    EXPECT_EQ(mark, std::string(schedule_test::RUNNER) + " " + host() + ":schent/cron " + host() + ":action/cron ");
    pconfig::free_pconfig(e);
}

}  // namespace
