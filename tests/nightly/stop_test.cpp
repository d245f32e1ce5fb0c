// A run of the crontab line that is stopped (SIGTERM) or killed (SIGKILL)
// while the archiver waits for the next volume or for a file: no program of
// the suite stays behind, no volume pipe stays in the pipe directory, a
// stopped run records a failure, and what a killed one could not remove
// goes with the next run.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "records/vdomain.h"
#include "run_fixture.h"

namespace {

using nightly_test::ARCHIVE;
using nightly_test::JOB_DIR;
using nightly_test::NightlyRun;
using nightly_test::SAMPLE;
using testing::HasSubstr;

const std::string PIPES = "/usr/lib/vorn/system/pipes";
const std::string SCRIPTS = "/usr/lib/vorn/system/tmp";
// The done-when of a stop: everything gone within this many seconds.
constexpr int STOP_GUARD_SECONDS = 30;

// The programs of the suite that run, "pid command line" a line.
std::string suite_programs()
{
    return vorntest::sh("for p in /proc/[0-9]*; do case $(readlink $p/exe 2>/dev/null) in "
                        "/usr/lib/vorn/*|/usr/bin/vorn*|/usr/bin/Vorn*) "
                        "echo \"${p#/proc/} $(tr '\\0' ' ' < $p/cmdline)\";; esac; done")
        .out;
}

std::string volume_pipes()
{
    return vorntest::sh("ls " + PIPES + " 2>/dev/null | grep -E '^[0-9]+\\.[rw]$'").out;
}

std::string env_scripts()
{
    return vorntest::sh("ls " + SCRIPTS + " 2>/dev/null | grep -E '^_vcmd\\.[0-9]+\\.tmp$'").out;
}

class StoppedRun : public NightlyRun {
protected:
    // The crontab line started in the background: the shell's pid.
    pid_t start_run()
    {
        const std::string line = crontab_command();
        const pid_t child = fork();
        if (child == 0) {
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return child;
    }

    // The runner's process, as its lock file names it.
    static pid_t runner_pid()
    {
        return static_cast<pid_t>(atol(vorntest::read_file(JOB_DIR + "/schedule.lck").c_str()));
    }

    static void reap(pid_t child)
    {
        int status = 0;
        EXPECT_TRUE(vorntest::eventually([&] { return waitpid(child, &status, WNOHANG) == child; }))
            << "the crontab line did not end";
    }

    // Stops the runner with sig; then nothing of the suite may run (and,
    // with pipes_go, no volume pipe may be left) within the guard.
    void stop_and_expect_nothing_left(int sig, pid_t line, bool pipes_go = true)
    {
        const pid_t runner = runner_pid();
        ASSERT_GT(runner, 1);
        ASSERT_EQ(kill(runner, sig), 0);
        EXPECT_TRUE(vorntest::eventually([] { return suite_programs().empty(); }, STOP_GUARD_SECONDS))
            << strsignal(sig) << ": still running:\n" << suite_programs() << "holding pipes:\n"
            << vorntest::sh("ls -l /proc/[0-9]*/fd 2>/dev/null | grep -e '^/proc' -e " + PIPES).out << progress_file();
        if (pipes_go) {
            EXPECT_TRUE(vorntest::eventually([] { return volume_pipes().empty(); }, STOP_GUARD_SECONDS))
                << strsignal(sig) << ": pipes left: " << volume_pipes();
        }
        reap(line);
    }

    // What a stopped (not killed) run must have recorded.
    void expect_recorded_failure()
    {
        const std::string channel = record("asyncn/nightly");
        EXPECT_THAT(channel, HasSubstr("ASYNCN_STATUS=\"Job Failed, Exit Code Is ")) << channel;
        EXPECT_THAT(summary_file(), HasSubstr("Run Stopped By Signal 15"));
        EXPECT_THAT(summary_file(), HasSubstr("[FAILED"));
        EXPECT_FALSE(lock_exists());
        EXPECT_EQ(env_scripts(), "");
    }
};

// The backup needs a second volume, which the crontab line's ask mode
// requests by mail and then waits for in the status channel: the archiver
// waits in the volume switcher, which waits on the job's pipe.
TEST_F(StoppedRun, StoppedOrKilledDuringAVolumeChange)
{
    fill_more_than_a_volume();
    make_schedule("M,M,M,M,M,M,M", {{"VJOB_VERIFY", "NONE"}});
    for (const int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        vorntest::sh("rm -f /tmp/backup/* " + JOB_DIR + "/schedule.lck");
        const pid_t line = start_run();
        ASSERT_TRUE(vorntest::eventually(
            [&] {
                const std::string channel = record("asyncn/nightly");
                return channel.find("ASYNCN_NOTIFYRQ=YES\n") != std::string::npos &&
                       channel.find("Please Insert Volume 2") != std::string::npos && !volume_pipes().empty();
            },
            240))
            << progress_file();
        stop_and_expect_nothing_left(sig, line);
        if (sig == SIGTERM)
            expect_recorded_failure();
    }
}

// The archiver waits for a file that another program holds locked (the
// domain's enforced read locking): no volume change, the archiver simply
// runs. Stopped, it ends with the job; killed, its job's pipes and
// environment script stay behind until the next run removes them.
TEST_F(StoppedRun, StoppedOrKilledWhileTheArchiverRuns)
{
    vdomain* domain = vdomain::get_vdomain((host() + ":vdomain/sample").c_str());
    domain->set_value(vdomain::KEY_READLOCK, "ENFORCED");
    ASSERT_EQ(domain->save(), 0);
    pconfig::free_pconfig(domain);
    make_schedule("M,M,M,M,M,M,M", {{"VJOB_VERIFY", "NONE"}});
    const std::string locked_file = SAMPLE + "/readme.txt";
    struct stat st {};
    ASSERT_EQ(stat(locked_file.c_str(), &st), 0);
    // A blocked request for the lock of that file (/proc/locks marks it "->").
    const std::string waiting_for_lock =
        "grep -E -- '-> .*:" + std::to_string(static_cast<unsigned long>(st.st_ino)) + " ' /proc/locks";

    for (const int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        vorntest::sh("rm -f /tmp/backup/*");
        const int held = open(locked_file.c_str(), O_RDWR);
        ASSERT_GE(held, 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(fcntl(held, F_SETLK, &lock), 0);

        const pid_t line = start_run();
        ASSERT_TRUE(vorntest::eventually([&] { return vorntest::sh(waiting_for_lock).status == 0; }, 240))
            << progress_file();
        const pid_t runner = runner_pid();
        const std::string left_pipes = volume_pipes();
        const std::string left_script = env_scripts();
        ASSERT_NE(left_pipes, "");
        ASSERT_NE(left_script, "");
        stop_and_expect_nothing_left(sig, line, sig != SIGKILL);
        close(held);
        if (sig == SIGTERM) {
            expect_recorded_failure();
            continue;
        }
        // Killed: nothing of it could remove its files, whose owner has ended.
        ASSERT_EQ(vorntest::sh("ls " + PIPES + " | grep -qx " + std::to_string(runner) + ".r").status, 0);
        ASSERT_EQ(env_scripts(), left_script);
        vorntest::sh("rm -f /tmp/backup/*");
        const vorntest::run_result next = vorntest::sh(crontab_command());
        EXPECT_EQ(next.status, 0) << summary_file() << progress_file();
        EXPECT_EQ(volume_pipes(), "");
        EXPECT_EQ(env_scripts(), "");
    }
}

}  // namespace
