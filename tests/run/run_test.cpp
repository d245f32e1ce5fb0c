// The archiver run: the reading loop over the output of a scripted fake
// archiver (spinner backspaces, control bytes, an overlong name, a last
// line without newline, the summary block), the exit status, a run that
// the callback stops (the archiver's whole process group ends), a run
// without callback, and the real archiver on this machine and on test host
// beta.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/base.h"
#include "logger/logger.h"
#include "recorder.h"
#include "run/run.h"
#include "test_leaf.h"
#include "testsupport.h"

using namespace runtest;
using namespace vorntest;

namespace {

const std::string SCRIPT = "/tmp/archiver.script";

// The command that plays a script of the fake archiver.
std::string fake(const std::string& script) {
    write_file(SCRIPT, script);
    return std::string(FAKE_ARCHIVER) + " " + SCRIPT;
}

int run_with_callback(test_leaf& op, const std::string& command) {
    op.begin_run(record_event);
    return run_operation(&op, command.c_str());
}

bool process_gone(const std::string& pid_file) {
    const std::string text = read_file(pid_file);
    if (text.empty()) return false;
    const pid_t pid = std::stoi(text);
    return kill(pid, 0) != 0 && errno == ESRCH;
}

class Run : public ::testing::Test {
protected:
    void SetUp() override {
        sh("mkdir -p /usr/lib/vorn/system/pipes /usr/lib/vorn/lists");
        the_recorder() = recorder{};
    }
};

}  // namespace

TEST_F(Run, LinesReachTheParserCleanedOfSpinnerAndControlBytes) {
    test_leaf op(OP_KIND_BACKUP);
    const int result = run_with_callback(op, fake("out a t/abc/\\b-\\b\\\\\\b|\\bdef, 1\\tblocks\\n\n"
                                                  "out a t/p50%\\b\\b\\b, 2 blocks\\n\n"
                                                  "out \\ra t/\\xc3\\xa9x\\a, 3 blocks\\n\n"
                                                  "out a t/last, 4 blocks\n"
                                                  "exit 0\n"));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(files_and_totals(), (std::vector<std::string>{"1 file:t/abcdef k4 b1 done", "1 file:t/p50% k4 b2 done",
                                                            "1 file:t/x k4 b3 done", "1 file:t/last k4 b4 done"}));
}

// One name of 10,000 characters neither ends the run nor hides its block
// count: the line keeps its beginning and its end.
TEST_F(Run, AnOverlongLineIsCutAndReadingGoesOn) {
    test_leaf op(OP_KIND_BACKUP);
    const int result = run_with_callback(op, fake("out a t/\nrepeat 10000 n\nout , 500 blocks\\n\n"
                                                  "out a t/after, 1 blocks\\n\nexit 7\n"));
    EXPECT_EQ(result, 7);
    const std::vector<std::string> events = files_and_totals();
    ASSERT_EQ(events.size(), 3u);
    const std::string name(4095, 'n');
    EXPECT_EQ(events[0], "1 file:t/" + name.substr(2) + " k4 b500 large");
    EXPECT_EQ(events[1], "1 file:t/" + name.substr(2) + " k4 b500 done");
    EXPECT_EQ(events[2], "1 file:t/after k4 b1 done");
}

TEST_F(Run, TheSummaryBlockAndTheExitStatusComeThrough) {
    vorn_summary summary;
    test_leaf op(OP_KIND_BACKUP, &summary);
    const int result = run_with_callback(op, fake("out a t/a, 1 blocks\\na t/b, 600 blocks\\n\n"
                                                  "out ==========> Vornsafe Backup Summary <==========\\n\n"
                                                  "out \\tFILES: 2\\n\\tTotal DATA: 300.5K (Kilobytes)\\n\n"
                                                  "out \\n\\tElapsed Time:  0 seconds\\n\nexit 15\n"));
    EXPECT_EQ(result, 15);
    EXPECT_EQ(files_and_totals(),
              (std::vector<std::string>{"1 file:t/a k4 b1 done", "1 file:t/b k4 b600 large", "1 file:t/b k4 b600 done",
                                        "1 totals f2 d307712 t0 x15"}));
    ASSERT_EQ(the_recorder().totals_texts.size(), 1u);
    EXPECT_EQ(the_recorder().totals_texts[0],
              "==========> Vornsafe Backup Summary <==========\n FILES: 2\n Total DATA: 300.5K (Kilobytes)\n\n"
              " Elapsed Time:  0 seconds\n");
    EXPECT_EQ(summary.get_entry(0).files, 2);
    EXPECT_EQ(op.exit_status_, 15);
}

// A callback that says stop ends the run with 11: a backup's archiver gets
// SIGTERM (so that it can still write its summary), any other SIGKILL;
// nothing of its process group is left.
TEST_F(Run, ACallbackThatStopsEndsTheWholeProcessGroup) {
    struct stop_case {
        int kind;
        const char* word;
        bool terminated;
    } cases[] = {{OP_KIND_BACKUP, "Backup", true}, {OP_KIND_VERIFY, "Verify", false}};
    for (const auto& c : cases) {
        sh("rm -f /tmp/child.pid /tmp/terminated");
        the_recorder() = recorder{};
        the_recorder().answer = [](op_event* e) { return e->file != nullptr ? 1 : 0; };
        test_leaf op(c.kind);
        const std::string member = c.kind == OP_KIND_BACKUP ? "a t/a, 1 blocks" : "t/a, 1 blocks ";
        const int result = run_with_callback(op, fake("spawn /tmp/child.pid\nwait-file /tmp/child.pid\n"
                                                      "trap-term /tmp/terminated\nout " + member + "\\n\n"
                                                      "out " + member + "\\n\nhang\n"));
        EXPECT_EQ(result, OP_CANCELLED) << c.word;
        EXPECT_EQ(op.error_text(), std::string(c.word) + " Cancelled By User");
        EXPECT_EQ(access("/tmp/terminated", F_OK) == 0, c.terminated) << c.word;
        EXPECT_TRUE(process_gone("/tmp/child.pid")) << c.word;
        EXPECT_EQ(op.rpipe_fd_, -1);
    }
}

TEST_F(Run, TheStatusWaitsForTheArchiverAndStragglersAreEnded) {
    sh("rm -f /tmp/child.pid");
    test_leaf op(OP_KIND_RESTORE);
    const int result = run_with_callback(op, fake("spawn /tmp/child.pid\nwait-file /tmp/child.pid\n"
                                                  "out FILES successfully restored: 0\\n\nexit 3\n"));
    EXPECT_EQ(result, 3);
    EXPECT_TRUE(process_gone("/tmp/child.pid"));
}

// An interactive operation watches standard input too: a key is an event
// (the callback reads it); input at its end is no event, now or later; a
// callback that says stop ends the run.
TEST_F(Run, KeysOnStandardInputReachTheCallback) {
    for (int stop : {0, 1}) {
        sh("rm -f /tmp/key.seen");
        int keys[2];
        ASSERT_EQ(pipe(keys), 0);
        const int saved = dup(STDIN_FILENO);
        dup2(keys[0], STDIN_FILENO);
        close(keys[0]);
        ASSERT_EQ(write(keys[1], "k", 1), 1);
        the_recorder() = recorder{};
        the_recorder().answer = [&](op_event* e) {
            if (!e->keyboard) return 0;
            char key;
            if (read(STDIN_FILENO, &key, 1) == 1 && keys[1] >= 0) {
                close(keys[1]);
                keys[1] = -1;
                write_file("/tmp/key.seen", "");
            }
            return stop;
        };
        test_leaf op(OP_KIND_BACKUP);
        op.set_interactive();
        const int result =
            run_with_callback(op, fake("wait-file /tmp/key.seen\nsleep 100\nout a t/a, 1 blocks\\n\nexit 0\n"));
        dup2(saved, STDIN_FILENO);
        close(saved);
        if (keys[1] >= 0) close(keys[1]);
        EXPECT_EQ(result, stop ? OP_CANCELLED : 0);
        int key_events = 0;
        for (const std::string& e : the_recorder().events) key_events += e == "8 keyboard";
        EXPECT_EQ(key_events, 1);
        if (!stop) {
            EXPECT_EQ(files_and_totals(), std::vector<std::string>{"1 file:t/a k4 b1 done"});
        }
    }
}

TEST_F(Run, WithoutPipesTheRunDoesNotStart) {
    test_leaf op(OP_KIND_BACKUP);
    op.rpipe_path_.clear();
    sh("rm -f /tmp/started");
    EXPECT_EQ(run_with_callback(op, "touch /tmp/started"), OP_PIPES_NOT_OPENED);
    EXPECT_EQ(op.error_text(), "Cannot Open Volume Pipe: Startup Error: Volume Pipe Name Unknown");
    EXPECT_NE(access("/tmp/started", F_OK), 0);
}

// Without a callback the archiver runs with the caller's terminal: no pipe
// is opened and its status is the result.
TEST_F(Run, WithoutCallbackTheArchiverRunsOnItsOwn) {
    test_leaf op(OP_KIND_BACKUP);
    op.begin_run(nullptr);
    EXPECT_EQ(run_operation(&op, fake("out a t/a, 1 blocks\\n\nexit 4\n").c_str()), 4);
    EXPECT_TRUE(the_recorder().events.empty());
    EXPECT_EQ(op.rpipe_fd_, -1);
    EXPECT_EQ(last_archiver_command(), std::string(FAKE_ARCHIVER) + " " + SCRIPT);
}

// Every run leaves its operation line in the operator log, written at
// once.
TEST_F(Run, TheOperationLineIsLogged) {
    vorn_summary summary;
    test_leaf op(OP_KIND_BACKUP, &summary);
    run_with_callback(op, fake("out ==========> Vornsafe Backup Summary <==========\\n\\tFILES: 3\\n\nexit 0\n"));
    const std::string log = read_file(the_logger.get_path());
    EXPECT_NE(log.find("           P   0        3 \n"), std::string::npos) << log;
}

// The real archiver through the operation, here and on test host beta.
TEST_F(Run, TheRealArchiverOnThisMachineAndOnAnother) {
    for (const std::string& host : {std::string("localhost"), std::string("beta")}) {
        std::string tree;
        if (host == "beta") {
            start_host("beta");
            tree = "/tmp/tree";
            ASSERT_EQ(on_host("beta", "mkdir -p /tmp/tree/d && echo one > /tmp/tree/a && "
                                      "head -c 300000 /dev/urandom > /tmp/tree/d/big").status, 0);
        } else {
            tree = make_temp_dir();
            sh("mkdir -p " + tree + "/d && echo one > " + tree + "/a && head -c 300000 /dev/urandom > " + tree +
               "/d/big");
        }
        the_recorder() = recorder{};
        vorn_summary summary;
        test_leaf op(OP_KIND_BACKUP, &summary);
        op.set_machine(host.c_str());
        const int result = run_with_callback(op, "/usr/lib/vorn/bin/vorn -CvfzBG /tmp/out.vorn " + tree);
        EXPECT_EQ(result, 0) << host;
        // The order of a directory's entries is the file system's.
        std::vector<std::string> events = files_and_totals();
        std::sort(events.begin(), events.end());
        const std::string& t = tree;
        EXPECT_EQ(events, (std::vector<std::string>{"1 file:" + t + " k4 b0 done", "1 file:" + t + "/a k4 b1 done",
                                                    "1 file:" + t + "/d k4 b0 done",
                                                    "1 file:" + t + "/d/big k4 b586 done",
                                                    "1 file:" + t + "/d/big k4 b586 large",
                                                    "1 totals f4 d300032 t0 x0"}))
            << host;
    }
}
