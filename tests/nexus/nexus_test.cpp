// The operator-notification nexus: its pipe follows the record, a waiting
// process gets the answer, and a notification nobody reads gives up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/base.h"
#include "local_records.h"
#include "nexus/async_nexus.h"
#include "testsupport.h"

namespace {

// The tests drive the notification nexus across real process boundaries. A forked child asks a
// question and blocks on the pipe, while the parent polls the stored record and the FIFO until the
// question is up. The parent then answers through an object of its own, so the answer can travel
// only through the record and the pipe. The child reports back through its exit status. Record and
// pipe paths are fixed, so rounds that reuse a name also meet what the round before left there.
const std::string PIPES = "/usr/lib/vorn/system/pipes";

class Nexus : public ::testing::Test {
protected:
    void SetUp() override { vorntest::set_up_local_records({"asyncn"}); }

    // Uses lstat, so a symbolic link that points to a FIFO counts as no FIFO. The inode is written
    // only on success; comparing two of them tells a pipe that was kept from one that was removed
    // and made again under the same name.
    static bool is_fifo(const std::string& path, ino_t* inode = nullptr)
    {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))
            return false;
        if (inode != nullptr)
            *inode = st.st_ino;
        return true;
    }

    // Waits (up to a minute) until the record of name asks question and its
    // pipe is there.
    static bool question_up(const std::string& name, const std::string& question)
    {
        for (int i = 0; i < 600; ++i) {
            const std::string file = vorntest::read_file(vorntest::user_record_file("asyncn/" + name));
            // All three conditions must hold in the same pass, since the record and the pipe are
            // separate things on disk. The closing quote and the newline bound the match: a
            // question ending in "tape0" is not found in one ending in "tape01". The question must
            // be a text that the record stores in double quotes, as it does for the ones with
            // blanks used here.
            if (file.find("ASYNCN_STATUS=\"" + question + "\"\n") != std::string::npos &&
                file.find("ASYNCN_NOTIFYRQ=YES\n") != std::string::npos && is_fifo(PIPES + "/" + name + ".wpipe"))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // A child that asks question on the nexus of name and waits: exit 0 for
    // a yes, 1 for a no, 2 when the wait failed.
    static pid_t start_waiter(const std::string& name, const std::string& question = "Insert volume 2 in tape0")
    {
        pid_t child = fork();
        if (child == 0) {
            // A child whose answer never comes is ended by SIGALRM, so that exit_of returns 128 +
            // 14 = 142 instead of blocking the test run for good.
            alarm(240);
            async_nexus* n = async_nexus::get_async_nexus(name.c_str());
            // Status 3 keeps a question that could not be put apart from a wait that failed. The
            // child leaves through _exit, which runs no exit handlers and flushes no stdio buffers
            // copied from the test process.
            if (n->ask(question.c_str(), "Continue (Media Ready)", "Abort") != 0)
                _exit(3);
            if (n->wait_for_notification() != 0)
                _exit(2);
            _exit(n->answered_yes() ? 0 : 1);
        }
        return child;
    }

    // Blocks until the child ends, and reaps it, so it can be called once per child. A death by
    // signal is mapped the way a shell does it: SIGKILL (9) gives 137, which cannot be mistaken
    // for the waiter's own codes 0 to 3.
    static int exit_of(pid_t child)
    {
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

TEST_F(Nexus, SaveMakesThePipeInADirectoryOnlyItsOwnerWrites)
{
    async_nexus* n = async_nexus::get_async_nexus("nightly");
    EXPECT_EQ(n->get_wpipe(), PIPES + "/nightly.wpipe");
    EXPECT_EQ(n->get_rpipe(), PIPES + "/nightly.rpipe");
    EXPECT_EQ(n->publish_status("Job Initializing..."), 0);
    struct stat dir {};
    ASSERT_EQ(stat(PIPES.c_str(), &dir), 0);
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    ino_t first = 0, second = 0;
    ASSERT_TRUE(is_fifo(n->get_wpipe(), &first));
    const std::string file = vorntest::read_file(vorntest::user_record_file("asyncn/nightly"));
    EXPECT_NE(file.find("ASYNCN_STATUS=\"Job Initializing...\"\n"), std::string::npos) << file;
    EXPECT_NE(file.find("ASYNCN_NOTIFYRQ=NO\n"), std::string::npos) << file;
    // A second save keeps the pipe it has.
    EXPECT_EQ(n->save(), 0);
    ASSERT_TRUE(is_fifo(n->get_wpipe(), &second));
    EXPECT_EQ(first, second);
    pconfig::free_pconfig(n);
}

TEST_F(Nexus, RenamedOrDestroyedRecordTakesItsPipeAlong)
{
    async_nexus* n = async_nexus::get_async_nexus("old name");
    ASSERT_EQ(n->save(), 0);
    ASSERT_TRUE(is_fifo(PIPES + "/old name.wpipe"));
    // The new name is only in the object until the save below, which has to move the pipe as well
    // as the record. The blank and the apostrophe in the two names exercise paths that would break
    // if they were put unquoted into a shell command.
    n->set_value(pconfig::KEY_NAME, "it's new");
    ASSERT_EQ(n->save(), 0);
    EXPECT_FALSE(is_fifo(PIPES + "/old name.wpipe"));
    EXPECT_TRUE(is_fifo(PIPES + "/it's new.wpipe"));
    EXPECT_EQ(n->destroy(), 0);
    EXPECT_FALSE(is_fifo(PIPES + "/it's new.wpipe"));
    EXPECT_EQ(vorntest::read_file(vorntest::user_record_file("asyncn/it's new")), "");
    pconfig::free_pconfig(n);
}

TEST_F(Nexus, PipeDirectoryOthersMayWriteGetsNoPipe)
{
    // The modes cover write access for everyone, for the group alone, and for everyone with the
    // sticky bit set; the sticky bit does not make the directory acceptable.
    for (const char* mode : {"0777", "0770", "1777"}) {
        // The directory is rebuilt in each round, so no pipe of an earlier round can be there. The
        // mode is set by chmod because the one mkdir gives is cut by the umask.
        ASSERT_EQ(vorntest::sh("rm -rf " + PIPES + " && mkdir -p " + PIPES + " && chmod " + mode + " " + PIPES).status,
                  0);
        async_nexus n("alpha:asyncn/nightly");
        testing::internal::CaptureStderr();
        // A result of 1 does not mean that nothing was written: the pipe is refused, but the
        // record is stored all the same, as the end of the loop checks.
        EXPECT_EQ(n.save(), 1) << mode;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("no notification pipe made"), std::string::npos) << err;
        EXPECT_FALSE(is_fifo(PIPES + "/nightly.wpipe")) << mode;
        // The record itself is stored.
        EXPECT_NE(vorntest::read_file(vorntest::user_record_file("asyncn/nightly")), "");
    }
}

TEST_F(Nexus, WaitingChildGetsTheAnswer)
{
    for (const bool yes : {true, false}) {
        // The two rounds ask different questions because the first one stays in the record after
        // it is answered. With the same text, question_up could return on the old record before
        // the second child has asked anything.
        const std::string question = std::string("Insert volume ") + (yes ? "2" : "3") + " in tape0";
        pid_t child = start_waiter("nightly", question);
        ASSERT_TRUE(question_up("nightly", question));
        async_nexus* answering = async_nexus::get_async_nexus("nightly");
        EXPECT_EQ(answering->answer(yes), 0);
        EXPECT_EQ(exit_of(child), yes ? 0 : 1);
        const std::string file = vorntest::read_file(vorntest::user_record_file("asyncn/nightly"));
        EXPECT_NE(file.find("ASYNCN_STATUS=\"" + question + "\"\n"), std::string::npos) << file;
        EXPECT_NE(file.find("ASYNCN_YESOPTION=\"Continue (Media Ready)\"\n"), std::string::npos) << file;
        pconfig::free_pconfig(answering);
    }
}

TEST_F(Nexus, AnotherByteIsNoNotification)
{
    pid_t child = start_waiter("nightly");
    ASSERT_TRUE(question_up("nightly", "Insert volume 2 in tape0"));
    EXPECT_EQ(vorntest::sh("/usr/lib/vorn/bin/vorn.uci -wpipe " + PIPES + "/nightly.wpipe S").status, 0);
    // The foreign byte does end the wait, but as a failure: the waiter leaves with 2, not with the
    // 1 that stands for a no.
    EXPECT_EQ(exit_of(child), 2);
}

// A run killed while it waits for the operator: the reader it started
// ends with it, and the answer to the next run's question reaches that run
// (a reader left behind took it before, in 2 of 3 tries).
TEST_F(Nexus, TheAnswerToTheNextRunNeverGoesToAKilledOne)
{
    const std::string name = "killedwaiter";
    // (The brackets keep the pattern from finding the shell that runs it.)
    const std::string readers = "pgrep -a -f -- '[-]rpipe .*" + name + "[.]wpipe'";
    for (int round = 0; round < 3; ++round) {
        const pid_t killed = start_waiter(name, "Insert volume 2 in tape0");
        ASSERT_TRUE(question_up(name, "Insert volume 2 in tape0"));
        // The kill must hit a run that already has its reader; otherwise the check that no reader
        // is left would pass without testing anything. pgrep exits with 0 when a process matches
        // and with another status when none does.
        ASSERT_TRUE(vorntest::eventually([&] { return vorntest::sh(readers).status == 0; })) << "no reader";
        kill(killed, SIGKILL);
        EXPECT_EQ(exit_of(killed), 128 + SIGKILL);
        EXPECT_TRUE(vorntest::eventually([&] { return vorntest::sh(readers).status != 0; }))
            << "a reader outlived its run: " << vorntest::sh(readers).out;

        // Volume 3 instead of 2 makes question_up wait for this run's question, as the record may
        // still show the one of the killed run. Both runs share the name and so the pipe path,
        // which is what could let a leftover reader take the answer.
        const pid_t next = start_waiter(name, "Insert volume 3 in tape0");
        ASSERT_TRUE(question_up(name, "Insert volume 3 in tape0"));
        async_nexus* answering = async_nexus::get_async_nexus(name.c_str());
        EXPECT_EQ(answering->answer(true), 0) << round;
        EXPECT_EQ(exit_of(next), 0) << round;
        pconfig::free_pconfig(answering);
    }
}

TEST_F(Nexus, NotificationNobodyReadsGivesUpAndLeavesNoByte)
{
    async_nexus* n = async_nexus::get_async_nexus("nightly");
    ASSERT_EQ(n->save(), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(n->send_notification(2), 1);
    // The bound is far above what the call should need; it is there to catch a sender that blocks
    // on a pipe without a reader.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // A question put afterwards is not answered by the byte of that try.
    pid_t child = start_waiter("nightly");
    ASSERT_TRUE(question_up("nightly", "Insert volume 2 in tape0"));
    // Once its reader sleeps in a read of the pipe, a byte left there would
    // have been taken.
    EXPECT_EQ(vorntest::sh("for i in $(seq 600); do for p in $(pgrep -x vorn.uci); do"
                           " grep -q pipe_read /proc/$p/wchan 2>/dev/null && exit 0; done; sleep 0.1; done; exit 1")
                  .status,
              0)
        << "nobody reads the pipe";
    // With WNOHANG, waitpid returns 0 while the child still runs. It would return the child's pid
    // if the child had already ended on a leftover byte.
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the waiter took a stale byte";
    // This object was loaded and saved before the child put its question, so the answer has to
    // work from an object older than the stored record.
    EXPECT_EQ(n->answer(true), 0);
    EXPECT_EQ(exit_of(child), 0);
    pconfig::free_pconfig(n);
}

TEST_F(Nexus, WaitingWithoutPipeNameIsAnInternalError)
{
    // The call is expected to end the whole process with IXERR_EXIT, so it runs in a child. Should
    // it return instead, the _exit(0) makes the comparison fail.
    pid_t child = fork();
    if (child == 0) {
        async_nexus n;
        n.wait_for_notification();
        _exit(0);
    }
    EXPECT_EQ(exit_of(child), IXERR_EXIT);
}

TEST_F(Nexus, NexusOfAnotherMachineWaitsThere)
{
    vorntest::start_host("beta");
    // The other host needs a configuration that names the same record directories as here, because
    // the checks below build their paths from the local constants. The doubled backslash leaves a
    // \n for printf on that host to turn into a newline.
    ASSERT_EQ(vorntest::on_host("beta", std::string("mkdir -p /etc/default ") + vorntest::SYSTEM_RECORDS + " " +
                                            vorntest::USER_RECORDS + "/asyncn && printf 'VORN_SYS_PCONF=" +
                                            vorntest::SYSTEM_RECORDS + "\\nVORN_USER_PCONF=" + vorntest::USER_RECORDS +
                                            "\\n' > /etc/default/vorn.cfg")
                  .status,
              0);
    pid_t child = start_waiter("beta:asyncn/nightly");
    bool asked = false;
    // question_up cannot be used here because it looks at local files. This loop makes the same
    // kind of check on beta, 600 tries with 100 ms between them, so the cost of each remote
    // command comes on top of the minute of sleeping.
    for (int i = 0; i < 600 && !asked; ++i) {
        asked = vorntest::on_host("beta", "grep -q ASYNCN_NOTIFYRQ=YES " +
                                              vorntest::user_record_file("asyncn/nightly") + " && test -p " + PIPES +
                                              "/nightly.wpipe")
                    .status == 0;
        if (!asked)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(asked) << "no question and pipe on beta";
    EXPECT_FALSE(is_fifo(PIPES + "/nightly.wpipe")) << "the pipe was made here";
    async_nexus* answering = async_nexus::get_async_nexus("beta:asyncn/nightly");
    EXPECT_EQ(answering->answer(true), 0);
    EXPECT_EQ(exit_of(child), 0);
    pconfig::free_pconfig(answering);
}

}  // namespace
