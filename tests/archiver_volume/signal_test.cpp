// Signals while the built vorn waits in a call that can block without end:
// the open of the reply pipe, a read from a pipe archive, a write to a pipe
// that nobody drains. The wait ends at once with the run's status (11, or
// 128 + signal), or, when the operator resumes, the transfer goes on and
// the archive is whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "../archiver/vorn_run.h"
#include "../archiver_read/read_fixture.h"
#include "../archiver_read/tree_snapshot.h"
#include "testsupport.h"

namespace {

using read_test::must;
using vorntest::run_result;

// Shell functions for the cases: wait until a condition holds, until
// process $1 is vorn and catches the signals of mask $2 (its handlers are in
// place), and for it to end, killing it when a signal did not end it within
// a minute. The shell's own child catches SIGINT for a moment before it
// starts the command (and dies of it then), so the mask alone does not say
// that vorn is running.
const std::string helpers =
    "caught() { [ \"$(cat /proc/$1/comm 2>/dev/null)\" = vorn ] || return 1; "
    "c=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/$1/status 2>/dev/null); "
    "[ -n \"$c\" ] && [ $(( 0x$c & $2 )) -ne 0 ]; }\n"
    "wait_for() { i=0; until eval \"$1\"; do i=$((i+1)); [ $i -gt 1200 ] && return 1; sleep 0.05; done; }\n"
    "wait_caught() { wait_for \"caught $1 $2\"; }\n"
    // The process sleeps in a write to a pipe nobody drains.
    "wait_blocked_writing() { wait_for \"grep -q pipe_write /proc/$1/wchan\"; }\n"
    "ended() { s=$(cut -d' ' -f3 /proc/$1/stat 2>/dev/null); [ -z \"$s\" ] || [ \"$s\" = Z ]; }\n"
    "ends() { i=0; until ended $1; do i=$((i+1)); if [ $i -gt 600 ]; then kill -KILL $1; break; fi; "
    "sleep 0.1; done; wait $1; echo \"exit=$?\"; }\n"
    "V=" + std::string(archive_test::vorn_path) + "\n";
constexpr const char* sigint_mask = "2";
constexpr const char* sigterm_mask = "16384";

class BlockedCall : public ::testing::Test {
protected:
    void SetUp() override {
        dir = vorntest::make_temp_dir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // More than a pipe the archiver widened (1 MB) holds.
        vorntest::write_file("big", read_test::pseudo_random(3000000, 11));
    }
    run_result script(const std::string& body) { return vorntest::sh("cd " + dir + "\n" + helpers + body); }
    std::string dir;
};

// Each case starts vorn in a wait that only a signal can end, sends the
// signal, and expects the run's status at once.
struct stopped_wait {
    const char* label;
    std::string body;
    const char* status;
};

TEST_F(BlockedCall, SignalEndsTheWait) {
    must("rm -f /dev/vorn_listen && mkfifo -m 600 /dev/vorn_listen");
    const std::string term = std::string(sigterm_mask), intr = std::string(sigint_mask);
    stopped_wait cases[] = {
        // Background volume change without a switch command: the open of
        // the reply pipe waits for a writer.
        {"reply pipe",
         "$V cvfk vol.tar 100 -zBG big >out 2>&1 & pid=$!\n"
         "wait_for 'grep -q vorn_listen out'\nkill -TERM $pid\n",
         "143"},
        // The switch command does not end; it must not outlive the run.
        {"switch command",
         "SWITCH_VOL_CMD='echo started >switch; exec sleep 120' $V cvfk vol.tar 100 -zBG big >out 2>&1 & pid=$!\n"
         "wait_for '[ -s switch ]'\nkill -TERM $pid\n",
         "143"},
        // A pipe whose writer never writes (the shell holds it on
        // descriptor 3, which the programs it starts do not get).
        {"listing an idle pipe",
         "env --default-signal=INT $V tvf - <p >out 2>&1 3>&- & pid=$!\n"
         "wait_caught $pid " + intr + "\nkill -INT $pid\n",
         "11"},
        // A pipe that nobody drains: the write waits, maybe with part of the
        // record taken.
        {"writing a full pipe",
         "$V cvf - -zBG big >p 2>out 3>&- & pid=$!\n"
         "wait_caught $pid " + term + "; wait_blocked_writing $pid\nkill -TERM $pid\n",
         "143"},
    };
    for (const stopped_wait& c : cases) {
        SCOPED_TRACE(c.label);
        must("rm -f out switch p && mkfifo p");
        run_result r = script("exec 3<>p\n" + c.body + "ends $pid\n"
                              "wait_for '! pgrep -x sleep >/dev/null' || { echo 'left running'; pkill -x sleep; }\n");
        std::string out = vorntest::read_file("out");
        EXPECT_NE(r.out.find(std::string("exit=") + c.status + "\n"), std::string::npos) << r.out << out;
        EXPECT_EQ(r.out.find("left running"), std::string::npos) << r.out;
        EXPECT_EQ(out.find("Write ERROR"), std::string::npos) << out;
        if (std::string(c.status) == "143") {
            EXPECT_NE(out.find("\nvorn: Program terminated with signal 15\n"), std::string::npos) << out;
            EXPECT_NE(out.find("==========> Vornsafe Backup Summary <=========="), std::string::npos) << out;
        }
    }
}

TEST_F(BlockedCall, WriteToAPipeResumedFromTheMenuGivesTheWholeArchive) {
    // The reader starts only after the interrupt was answered with 3
    // (resume): the record cut by the signal must go on where it stopped.
    run_result r = script(
        "mkfifo p; exec 3<>p\n"
        "printf '3\\n' | env --default-signal=INT $V cf - big >p 2>out 3>&- & pid=$!\n"
        "wait_caught $pid " + std::string(sigint_mask) + "; wait_blocked_writing $pid\n"
        "kill -INT $pid\n"
        "wait_for 'grep -q \"Enter Selection\" out'\n"
        "cat <p >copy.tar 3>&- & c=$!; exec 3>&-\n"
        "ends $pid; wait $c\n");
    std::string out = vorntest::read_file("out");
    EXPECT_NE(r.out.find("exit=0\n"), std::string::npos) << r.out << out;
    EXPECT_EQ(out.find("Write ERROR"), std::string::npos) << out;
    must("mkdir back");
    run_result x = archive_test::vorn({"xf", dir + "/copy.tar", "-zWHERE=" + dir + "/back"});
    EXPECT_EQ(x.status, 0) << x.out;
    EXPECT_EQ(vorntest::read_file("back/big"), vorntest::read_file("big"));
}

}  // namespace
