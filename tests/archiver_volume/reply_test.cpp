// Operator answers at a volume change: from standard input (no terminal in
// the sandbox), and from the named pipe /dev/vorn_listen in background mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "../archiver/archive_reader.h"
#include "../archiver/vorn_run.h"
#include "../archiver_read/read_fixture.h"
#include "../archiver_read/tree_snapshot.h"
#include "volume_scripts.h"

namespace {

using read_test::must;
using read_test::pseudo_random;
using read_test::vorn;
using vorntest::run_result;

constexpr char two_volume_prompt[] =
    "\n\rPLEASE\a REMOVE VOLUME: 1 AND 2\n\rINSERT VOLUME: 3 AND 4 AND TYPE \"y\" WHEN READY! __\b\b";

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class Replies : public read_test::ReadTree {
protected:
    void SetUp() override {
        ReadTree::SetUp();
        vorntest::write_file("big", pseudo_random(220000, 21));
    }
    // Two drives A and B of 100 K each: volume 2 goes to B without a
    // question, volume 3 (the last) back to A after the operator's answer.
    run_result two_drives(const std::string& answers) {
        return vorn({"cvnCfkfk", "A", "100", "B", "100", "big"}, answers);
    }
};

TEST_F(Replies, StandardInputAnswersTheVolumePrompt) {
    // "1" is not an answer: the prompt comes again; then "y".
    run_result r = two_drives("1\ny\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\nAUTOMATIC SWITCH TO VOLUME: 2 ON DRIVE: B\n"), std::string::npos) << r.out;
    EXPECT_EQ(count(r.out, two_volume_prompt), 2u) << r.out;
    archive_test::archive a = archive_test::read_archive(vorntest::read_file("A"));
    archive_test::archive b = archive_test::read_archive(vorntest::read_file("B"));
    ASSERT_FALSE(a.members.empty()) << a.error;
    ASSERT_FALSE(b.members.empty()) << b.error;
    EXPECT_EQ(b.members[0].volume, 2u);
    EXPECT_EQ(a.members[0].volume, 3u);
}

struct refusal {
    const char* name;
    std::string answers;
    std::size_t prompts;    // times the two-volume prompt is shown
};

class Refusals : public Replies, public ::testing::WithParamInterface<refusal> {};

TEST_P(Refusals, EndTheRunWithExitTwo) {
    run_result r = two_drives(GetParam().answers);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(count(r.out, two_volume_prompt), GetParam().prompts) << r.out;
    EXPECT_EQ(r.out.find("Backup Summary"), std::string::npos) << r.out;
}

std::string repeated(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Refusals,
    ::testing::Values(refusal{"Quit", "q\n", 1}, refusal{"CtrlW", "\x17\n", 1}, refusal{"NoAfterOther", "1\nn\n", 2},
                      // Empty lines keep the default "a", which is no answer: the
                      // prompt comes again. At the end of input nobody can answer:
                      // the prompt is shown once.
                      refusal{"EmptyLines", "\n\nq\n", 3}, refusal{"EndOfInput", "", 1},
                      // An over-long line is one answer (its first 80 characters,
                      // a number too large for any choice), never two.
                      refusal{"TwentySixOthers", repeated("1\n", 25) + std::string(80, '1') + "y\n", 26}),
    [](const ::testing::TestParamInfo<refusal>& info) { return std::string(info.param.name); });

// Background runs wait at /dev/vorn_listen: the answer written into it
// decides. Opening the pipe for writing returns once vorn waits for it.
class ListenPipe : public read_test::ReadTree, public ::testing::WithParamInterface<const char*> {};

TEST_P(ListenPipe, BackgroundRunTakesItsAnswerFromTheListenPipe) {
    volume_test::write_scripts(dir);
    vorntest::write_file("data", pseudo_random(300000, 22));
    int volumes = 0;
    ASSERT_EQ(volume_test::write_volumes(dir, {"cvnCfk", "vol.tar", "200", "data"}, &volumes).status, 0);
    ASSERT_EQ(volumes, 2);
    must("mkdir out && cp vol1.tar vol.tar && mkfifo /dev/vorn_listen");
    std::string answer = GetParam();
    run_result r = vorntest::sh("cd " + dir + "/out && { /usr/lib/vorn/bin/vorn xvfk ../vol.tar 200 -zBG > ../log 2>&1 & pid=$!; " +
                                "exec 3>/dev/vorn_listen; cp ../vol2.tar ../vol.tar; echo " + answer +
                                " >&3; exec 3>&-; wait $pid; echo \"exit=$?\"; }");
    std::string log = vorntest::read_file("log");
    EXPECT_NE(log.find("\n(Put your reply in \"/dev/vorn_listen\"    )\n(    eg.  echo y  >/dev/vorn_listen      )\n"),
              std::string::npos)
        << log;
    if (answer == std::string("y")) {
        EXPECT_EQ(r.out, "exit=0\n") << log;
        EXPECT_EQ(vorntest::read_file("out/data"), vorntest::read_file("data"));
    } else {
        EXPECT_EQ(r.out, "exit=2\n") << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ListenPipe, ::testing::Values("y", "q"));

TEST_F(Replies, BackgroundRunWithoutAListenPipeStops) {
    vorntest::write_file("data", pseudo_random(300000, 23));
    run_result r = vorn({"cvnCfk", "vol.tar", "200", "-zBG", "data"});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("\nvorn: Running as background task and cannot get a reply\n"), std::string::npos) << r.out;
}

// A verification run held in a conversation: its output read as it comes
// through a pipe, each answer written only once the question was read, as
// the job road and an operator's script do. A question left in a buffer
// would never be answered.
class Conversation {
public:
    Conversation(const std::vector<std::string>& words, const std::vector<std::string>& env) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(out[1], 2);
            for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv{const_cast<char*>(archive_test::vorn_path)};
            for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        answers_ = in[1];
        output_ = out[0];
    }
    ~Conversation() {
        if (answers_ >= 0) close(answers_);
        if (output_ >= 0) close(output_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    // Reads until the output holds text after what was read before; false
    // at its end or when the guard deadline passes first.
    bool read_until(const std::string& text, int guard_seconds = 60) {
        const time_t deadline = time(nullptr) + guard_seconds;
        while (out.find(text, seen_) == std::string::npos) {
            struct pollfd p = {output_, POLLIN, 0};
            if (time(nullptr) > deadline || poll(&p, 1, 1000) < 0) return false;
            if (p.revents == 0) continue;
            char buf[4096];
            ssize_t n = read(output_, buf, sizeof buf);
            if (n <= 0) return false;
            out.append(buf, static_cast<std::size_t>(n));
        }
        seen_ = out.find(text, seen_) + text.size();
        return true;
    }
    void answer(const std::string& line) { ASSERT_EQ(write(answers_, line.data(), line.size()), (ssize_t)line.size()); }
    int finish() {
        close(answers_);
        answers_ = -1;
        char buf[4096];
        ssize_t n;
        while ((n = read(output_, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string out;

private:
    pid_t pid_ = -1;
    int answers_ = -1, output_ = -1;
    std::size_t seen_ = 0;
};

TEST_F(Replies, VerificationQuestionReachesAReaderThatAnswersOnlyThen) {
    build_tree();
    volume_test::write_scripts(dir);
    int volumes = 0;
    ASSERT_EQ(volume_test::write_volumes(dir, {"cvCfk", "vol.tar", "200", "src", "big"}, &volumes).status, 0);
    ASSERT_GE(volumes, 2);
    must("cp vol1.tar vol.tar");
    Conversation run({"TTf", "vol.tar"}, {"CHANGEDIR=" + dir, "CHANGEFILE=changes"});
    for (int v = 2; v <= volumes; ++v) {
        const std::string question = "INSERT VOLUME: " + std::to_string(v) + " AND TYPE \"y\" WHEN READY! __\b\b";
        ASSERT_TRUE(run.read_until(question)) << run.out;
        must("cp vol" + std::to_string(v) + ".tar vol.tar");
        run.answer("y\n");
    }
    EXPECT_EQ(run.finish(), 0) << run.out;
    EXPECT_NE(run.out.find("src/big.bin, 586 blocks"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\t All files match using byte by byte comparison!!\n"), std::string::npos) << run.out;
}

}  // namespace
