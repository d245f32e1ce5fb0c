// Operator answers at a volume change: from standard input (no terminal in
// the sandbox), and from the named pipe /dev/vorn_listen in background mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "../archiver/archive_reader.h"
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

}  // namespace
