// The menu program: its answers to jobs that wait for a new medium, from
// the command line and from the full-screen menu, and the dialogs it opens.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "local_records.h"
#include "nexus/async_nexus.h"
#include "testsupport.h"
#include "tmux_session.h"

namespace {

const std::string PIPES = "/usr/lib/vorn/system/pipes";

// Fixture around real processes. start_job() forks a child that asks and blocks, waiting() holds
// the test until that question can be answered, menu() runs the program under test, and job_end()
// collects the child to learn which answer reached it. Running the menu before waiting() has
// returned true would race with the child, which may not have asked yet.
class Menu : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorntest::set_up_local_records({"asyncn", "vdomain", "vsequence", "notifier", "defaults"});
        vorntest::sh("mkdir -p /usr/lib/vorn/config && echo '# defaults' > /usr/lib/vorn/config/colors");
    }

    // Waits (a minute at most) until the job's record asks, not yet
    // answered, and its pipe is there to be written.
    static bool waiting(const std::string& name)
    {
        for (int i = 0; i < 600; ++i) {
            const std::string file = vorntest::read_file(vorntest::user_record_file("asyncn/" + name));
            // Everything must hold in the same round: a question stands, no answer is stored and
            // the pipe exists. The newline in the second search matters, because without it a
            // record that already holds an answer would match too.
            if (file.find("ASYNCN_NOTIFYRQ=YES\n") != std::string::npos &&
                file.find("ASYNCN_NOTIFYVL=\n") != std::string::npos &&
                access((PIPES + "/" + name + ".wpipe").c_str(), F_OK) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // A job of that name that asks for volume 2 and waits for the answer:
    // exits 0 for "loaded", 1 for "abort", 2 when its wait failed.
    static pid_t start_job(const std::string& name)
    {
        // The child leaves through _exit() once it has its answer or a call has failed. Returning
        // would run the rest of the test a second time in the child, and exit() would repeat the
        // cleanup that belongs to the parent.
        const pid_t child = fork();
        if (child == 0) {
            // By default SIGALRM ends the child after 240 seconds, so an answer that never comes
            // makes job_end() return -1 instead of blocking for ever. The limit leaves room for
            // the minute that waiting() may take.
            alarm(240);
            async_nexus* n = async_nexus::get_async_nexus(name.c_str());
            // The menu's output shows this display name: job "nightly" is printed as "Job
            // nightly", while its record and its pipe go by the plain name.
            n->set_value(pconfig::KEY_DISPNAME, ("Job " + name).c_str(), 0);
            if (n->ask("Please Insert Volume 2 into file0", "Continue (Media Ready)", "Abort") != 0)
                _exit(3);
            if (n->wait_for_notification() != 0)
                _exit(2);
            _exit(n->answered_yes() ? 0 : 1);
        }
        // The parent gets here at once, before the child is sure to have asked. The caller has to
        // hand the pid to job_end(), or a zombie stays behind.
        return child;
    }

    // Blocks until the job ends and reaps it. A job killed by a signal has no exit status and
    // gives -1, which cannot be mistaken for the 0 to 3 that start_job() exits with.
    static int job_end(pid_t job)
    {
        int status = 0;
        waitpid(job, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static vorntest::run_result menu(const std::string& option) { return vorntest::run({VORNMENU, option}); }
};

// Both rounds use the name "nightly", so in the second one waiting() must find the answer field
// empty again after the first round's answer.
TEST_F(Menu, EachWaitingJobGetsTheAnswerAndTheOthersAreLeftAlone)
{
    struct answer_case {
        const char* option;
        int job_status;  // what the waiting job took the answer for
        const char* line;
    } cases[] = {
        {"-acknowledge", 0, "Job nightly: Please Insert Volume 2 into file0 -- answered: Continue (Media Ready)\n"},
        {"-abort", 1, "Job nightly: Please Insert Volume 2 into file0 -- answered: Abort\n"},
    };
    for (const answer_case& c : cases) {
        SCOPED_TRACE(c.option);
        vorntest::write_file(vorntest::user_record_file("asyncn/idle"), "ASYNCN_STATUS=\"Job Not Running\"\n"
                                                                         "ASYNCN_NOTIFYRQ=NO\n");
        const pid_t job = start_job("nightly");
        ASSERT_TRUE(waiting("nightly"));
        // Listing must not use up the question: the call after it still has to find one waiting
        // job to answer.
        const vorntest::run_result listed = menu("-list");
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(listed.out, "Job nightly: Please Insert Volume 2 into file0 [Continue (Media Ready) / Abort]\n");
        const vorntest::run_result answered = menu(c.option);
        EXPECT_EQ(answered.status, 0) << answered.err;
        EXPECT_EQ(answered.out, std::string(c.line) + "vornmenu: 1 waiting job answered\n");
        // The exit status shows what the job itself received, independent of what the menu printed
        // about it.
        EXPECT_EQ(job_end(job), c.job_status);
        EXPECT_EQ(vorntest::read_file(vorntest::user_record_file("asyncn/idle")),
                  "ASYNCN_STATUS=\"Job Not Running\"\nASYNCN_NOTIFYRQ=NO\n")
            << "a job that asks nothing is not touched";
        EXPECT_EQ(menu("-list").out, "");
    }
}

// A job that died while it waited leaves its question behind: the answer
// cannot reach it, and the operator is told so instead of "answered".
TEST_F(Menu, AJobThatNoLongerWaitsIsNotCountedAsAnswered)
{
    const pid_t job = start_job("gone");
    ASSERT_TRUE(waiting("gone"));
    // SIGKILL cannot be caught, so the job has no chance to withdraw its question from the record.
    kill(job, SIGKILL);
    // Reaping the child makes sure that it is gone, not merely signalled, before the menu tries to
    // answer it.
    job_end(job);
    const vorntest::run_result answered = menu("-acknowledge");
    EXPECT_EQ(answered.status, 1);
    EXPECT_NE(answered.out.find("Job gone: Please Insert Volume 2 into file0 -- NOT answered"), std::string::npos)
        << answered.out;
    EXPECT_NE(answered.out.find("vornmenu: 0 waiting jobs answered\n"), std::string::npos) << answered.out;
    EXPECT_EQ(menu("-bogus").status, 2);
}

// A machine set up by script: the records stored from the command line are
// those the dialogs store, the schedule with its crontab line.
TEST_F(Menu, RecordsStoredFromTheCommandLineRunAsTheDialogsStoreThem)
{
    vorntest::set_up_local_records({"schj", "schent", "action", "vjob", "checklist"});
    // A crontab left from an earlier run could satisfy the searches below with an old line. The
    // command fails when there is none, so its status is not looked at.
    vorntest::sh("crontab -r 2>/dev/null");
    EXPECT_EQ(vorntest::run({VORNMENU, "-set", "vdomain/home", "VDOM_ROOTDIR=/", "VDOM_INCLUDE=home etc"}).status, 0);
    EXPECT_EQ(vorntest::run({VORNMENU, "-set", "vsequence/home", "VSEQ_VDOMAIN=vdomain/home"}).status, 0);
    // Counted from 0, positions 0 and 6 of SCHJ_BTYPES hold N and positions 1 to 5 hold something
    // else. This agrees with the weekday field 1,2,3,4,5 expected in the crontab line.
    const vorntest::run_result stored =
        vorntest::run({VORNMENU, "-set", "schj/nightly", "SCHJ_BTYPES=N,M,I,I,I,D,N", "SCHENT_HOUR=22",
                       "SCHENT_MINUTE=30", "SCHENT_ENABLED=YES", "VJOB_VSEQUENCE=vsequence/home", "MAILTO=root"});
    EXPECT_EQ(stored.status, 0) << stored.err;
    const std::string domain = vorntest::read_file(vorntest::user_record_file("vdomain/home"));
    // The file puts quotes around "home etc", which has a blank, while INCREMENTAL and
    // vsequence/home below stay bare.
    EXPECT_NE(domain.find("VDOM_INCLUDE=\"home etc\"\n"), std::string::npos) << domain;
    const std::string incremental = vorntest::read_file(vorntest::user_record_file("vjob/nightly_increm"));
    EXPECT_NE(incremental.find("VJOB_BACKUP=INCREMENTAL\n"), std::string::npos) << incremental;
    EXPECT_NE(incremental.find("VJOB_VSEQUENCE=vsequence/home\n"), std::string::npos) << incremental;
    const std::string crontab = vorntest::sh("crontab -l").out;
    EXPECT_NE(crontab.find("30\t22\t*\t*\t1,2,3,4,5\t/usr/lib/vorn/bin/vorn.action "), std::string::npos) << crontab;
    EXPECT_NE(crontab.find(":schent/nightly "), std::string::npos) << crontab;
    // One of the three jobs on a resource of its own.
    EXPECT_EQ(vorntest::run({VORNMENU, "-set", "vjob/nightly_master", "VJOB_RESOURCE1=other!weekly"}).status, 0);
    const std::string master = vorntest::read_file(vorntest::user_record_file("vjob/nightly_master"));
    EXPECT_NE(master.find("VJOB_RESOURCE1=\"other!weekly\"\n"), std::string::npos) << master;
    // MASTER was not given on the command line for this record. It came from storing the schedule,
    // and setting VJOB_RESOURCE1 afterwards must keep it.
    EXPECT_NE(master.find("VJOB_BACKUP=MASTER\n"), std::string::npos) << master;
    // Changing a stored record keeps what is not set again.
    EXPECT_EQ(vorntest::run({VORNMENU, "-set", "schj/nightly", "SCHENT_HOUR=1"}).status, 0);
    // Only the hour was given again, so 30 22 becomes 30 1; the minute and the weekdays have to
    // come from the stored records.
    EXPECT_NE(vorntest::sh("crontab -l").out.find("30\t1\t*\t*\t1,2,3,4,5\t"), std::string::npos);
    EXPECT_NE(vorntest::read_file(vorntest::user_record_file("schj/nightly")).find("SCHJ_BTYPES=N,M,I,I,I,D,N"),
              std::string::npos);

    // The refusals in turn: a key in small letters, an empty key, a group that the command line
    // does not store, and a name that climbs out of its group with "..".
    const struct {
        std::vector<std::string> words;
        const char* message;
    } refused[] = {
        {{"-set", "vdomain/home", "include=/"}, "'include=/' is no KEY=VALUE"},
        {{"-set", "vdomain/home", "=x"}, "'=x' is no KEY=VALUE"},
        {{"-set", "notifier/ops", "NF_NAME=x"}, "records of group 'notifier' are made in the menu"},
        {{"-set", "vdomain/../../etc", "VDOM_INCLUDE=/"}, "names no record"},
    };
    for (const auto& r : refused) {
        std::vector<std::string> argv = {VORNMENU};
        argv.insert(argv.end(), r.words.begin(), r.words.end());
        const vorntest::run_result result = vorntest::run(argv);
        EXPECT_EQ(result.status, 2) << r.message;
        EXPECT_NE(result.err.find(r.message), std::string::npos) << result.err;
    }
    EXPECT_NE(vorntest::read_file(vorntest::user_record_file("vdomain/home")).find("VDOM_INCLUDE=\"home etc\""),
              std::string::npos)
        << "a refused setting stores nothing";
}

TEST_F(Menu, TheScreenAnswersWaitingJobsAndOpensTheDialogs)
{
    // The inner shell prints the menu's exit status as "[end N]" and then sleeps, which keeps the
    // session and its last screen there to be read. The single quotes leave $? to that shell.
    uitest::tmux_session tmux(std::string("sh -c '") + VORNMENU + "; echo \"[end $?]\"; exec sleep 600'");
    ASSERT_TRUE(tmux.wait_for("Vornsafe Menu")) << tmux.screen();
    ASSERT_TRUE(tmux.wait_for("Acknowledge All, which answers")) << tmux.screen();
    // Nothing waits yet.
    tmux.send_text("s");
    ASSERT_TRUE(tmux.wait_for("Basic Schedule")) << tmux.screen();
    tmux.send_text("a");
    ASSERT_TRUE(tmux.wait_for("No job is waiting for an answer.")) << tmux.screen();
    tmux.send_keys({"Enter"});
    // A job asks; the same menu entry answers it.
    const pid_t job = start_job("nightly");
    // The menu was started before this job, so its entry can answer the job only by looking for
    // waiting jobs when it is chosen.
    ASSERT_TRUE(waiting("nightly"));
    tmux.send_text("s");
    ASSERT_TRUE(tmux.wait_for("Advanced Schedule")) << tmux.screen();
    tmux.send_text("a");
    ASSERT_TRUE(tmux.wait_for("1 waiting job answered")) << tmux.screen();
    EXPECT_EQ(job_end(job), 0);
    tmux.send_keys({"Enter"});
    // The domains of this machine: one deleted from the list is gone.
    vorntest::write_file(vorntest::user_record_file("vdomain/etcdom"), "PCONFIG_NAME=etcdom\nVDOM_INCLUDE=/etc\n");
    tmux.send_text("a");
    ASSERT_TRUE(tmux.wait_for("Backup Domains")) << tmux.screen();
    tmux.send_text("d");
    ASSERT_TRUE(tmux.wait_for("etcdom")) << tmux.screen();
    tmux.send_keys({"F6"});
    // Here a text has to vanish, so the loop polls for it: 120 rounds of 500 ms are a minute. It
    // ends the same way on success and on timeout, and the check after it tells them apart.
    for (int i = 0; i < 120 && tmux.screen().find("etcdom") != std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(tmux.screen().find("etcdom"), std::string::npos) << tmux.screen();
    // Losing the line on the screen is not enough: the record's file must read as empty too.
    EXPECT_EQ(vorntest::read_file(vorntest::user_record_file("vdomain/etcdom")), "");
    tmux.send_keys({"Right", "Enter"});
    ASSERT_TRUE(tmux.wait_for("F10 or Escape closes a menu")) << tmux.screen();
    tmux.send_text("x");
    ASSERT_TRUE(tmux.wait_for("[end 0]")) << tmux.screen();
}

}  // namespace
