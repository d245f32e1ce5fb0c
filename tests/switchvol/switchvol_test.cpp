// vorn.switchvol as the archiver runs it: its command line (letters in any
// words, errors), its notice without pipes, the request it writes and the
// answer it waits for, and its refusal of anything under a pipe's name that
// is not a named pipe. Once -s is given, no failure may exit with a status
// the archiver takes for a switched volume.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "testsupport.h"

using namespace vorntest;

namespace {

const std::string PROGRAM = "/usr/lib/vorn/bin/vorn.switchvol";
const std::string ERRORS = "/usr/lib/vorn/tmp/sv.err";

run_result switchvol(const std::vector<std::string>& args) {
    std::vector<std::string> argv{PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

struct args_case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* error_line;
};

void PrintTo(const args_case& c, std::ostream* os) { *os << c.name; }

class SwitchvolArguments : public ::testing::TestWithParam<args_case> {
protected:
    void SetUp() override { sh("mkdir -p /usr/lib/vorn/tmp"); }
};

}  // namespace

TEST_P(SwitchvolArguments, GiveTheirStatus) {
    const args_case& c = GetParam();
    const run_result r = switchvol(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    const std::string errors = read_file(ERRORS);
    EXPECT_EQ(errors.rfind("Switchvol starting\n", 0), 0u) << errors;
    EXPECT_NE(errors.find(c.error_line), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Switchvol, SwitchvolArguments,
    ::testing::Values(
        args_case{"nothing_to_do", {}, 0, "", "vorn.switchvol: notice: no action taken\n"},
        args_case{"switch_without_pipes", {"-s"}, 100, "NOTICE: Volume Switching Not Possible\n",
                  "Switchvol: no -p found, stopping\n"},
        args_case{"pipes_without_answer_pipe", {"-p", "host:/tmp/1.r"}, 1, "",
                  "vorn.switchvol: -p requires mach:wpipe rpipe\n"},
        args_case{"unknown_letter", {"-x"}, 1, "", "vorn.switchvol: unknown option 'x'\n"},
        args_case{"letters_without_dash", {"sx"}, 100, "", "unknown option 'x'"},
        args_case{"switch_with_a_bad_word_later", {"-s", "-p", "host:/tmp/1.r"}, 100, "",
                  "Switchvol: processing arguments failed\n"},
        args_case{"switch_after_a_bad_word", {"-x", "-s"}, 100, "", "unknown option 'x'"},
        args_case{"overlong_pipe_name", {"-s", "-p", "host:/tmp/" + std::string(600, 'p'), "/tmp/1.w"}, 100, "",
                  "word too long"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// The job's side of the pipes: a request pipe and an answer pipe, and an
// answerer that reads the request byte and writes its answer.
class SwitchvolPipes : public ::testing::Test {
protected:
    void SetUp() override {
        sh("mkdir -p /usr/lib/vorn/tmp /tmp/job");
        ASSERT_EQ(mkfifo(request_.c_str(), 0700), 0);
        ASSERT_EQ(mkfifo(answer_.c_str(), 0700), 0);
    }
    // Runs the program with args while the job answers with answer (0: no
    // answerer); the request byte seen, or 0.
    run_result switch_with(const std::vector<std::string>& args, char answer, char* seen = nullptr) {
        char got = 0;
        std::thread job;
        if (answer != 0)
            job = std::thread([&] {
                const int in = open(request_.c_str(), O_RDONLY);
                if (in >= 0 && read(in, &got, 1) != 1) got = 0;
                if (in >= 0) close(in);
                const int out = open(answer_.c_str(), O_WRONLY);
                if (out >= 0 && write(out, &answer, 1) != 1) got = 0;
                if (out >= 0) close(out);
            });
        const run_result r = switchvol(args);
        if (job.joinable()) job.join();
        if (seen != nullptr) *seen = got;
        return r;
    }
    const std::string request_ = "/tmp/job/1.r";
    const std::string answer_ = "/tmp/job/1.w";
};

}  // namespace

TEST_F(SwitchvolPipes, OnlyTheAnswerSMeansSwitched) {
    struct answer_case {
        std::vector<std::string> args;
        char answer;
        int status;
        const char* error_line;
    } cases[] = {
        {{"-s", "-p", "localhost:" + request_, answer_}, 'S', 0, "Switchvol: got back '83'\n"},
        {{"-sp", "localhost:" + request_, answer_}, 'S', 0, "Switchvol: got back '83'\n"},
        {{"-s", "-p", request_, answer_}, 'S', 0, "Switchvol: got back '83'\n"},
        {{"-s", "-p", "LOCALHOST:" + request_, answer_}, 'F', 100, "read back 70 instead of 83\n"},
        {{"-s", "-p", "localhost:" + request_, answer_}, 'y', 100, "read back 121 instead of 83\n"},
    };
    for (const auto& c : cases) {
        char seen = 0;
        const run_result r = switch_with(c.args, c.answer, &seen);
        EXPECT_EQ(r.status, c.status) << c.answer;
        EXPECT_EQ(seen, 'N');
        const std::string errors = read_file(ERRORS);
        EXPECT_NE(errors.find(c.error_line), std::string::npos) << errors;
    }
}

// Whoever could put a file under a pipe's name gets no byte written into
// it, and a file's contents are never taken for the answer.
TEST_F(SwitchvolPipes, WhatIsNotANamedPipeIsRefused) {
    write_file("/tmp/job/plain", "S");
    ASSERT_EQ(symlink("/tmp/job/plain", "/tmp/job/link"), 0);
    struct refusal_case {
        std::string request;
        std::string answer;
        const char* error_line;
    } cases[] = {
        {"/tmp/job/plain", answer_, "exited with nonzero status"},
        {"/tmp/job/link", answer_, "exited with nonzero status"},
        {"/tmp/job/missing", answer_, "exited with nonzero status"},
    };
    for (const auto& c : cases) {
        const run_result r = switch_with({"-s", "-p", "localhost:" + c.request, c.answer}, 0);
        EXPECT_EQ(r.status, 100) << c.request;
        EXPECT_NE(read_file(ERRORS).find(c.error_line), std::string::npos) << read_file(ERRORS);
    }
    // The request goes through, the answer pipe is a plain file holding 'S'.
    std::thread job([&] {
        char byte;
        const int in = open(request_.c_str(), O_RDONLY);
        if (in >= 0 && read(in, &byte, 1) == 1) close(in);
    });
    const run_result r = switchvol({"-s", "-p", "localhost:" + request_, "/tmp/job/plain"});
    job.join();
    EXPECT_EQ(r.status, 100);
    EXPECT_EQ(read_file("/tmp/job/plain"), "S");
}
