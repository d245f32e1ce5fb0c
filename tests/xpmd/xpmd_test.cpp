// Vorn.xpmd: the environment script's variables reach the archiver as they
// were written, whatever they hold, without a shell; the archiver runs in
// the archive's directory with its words in order, the wildcard list's
// names after them; its output and exit status are the front program's,
// and it ends once nobody reads its output.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/pconfig.h"
#include "testsupport.h"

using namespace vorntest;

namespace {

// A copy of the front program beside an archiver that prints its working
// directory, its words and the variables asked for, and exits with EXIT.
class Xpmd : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = make_temp_dir();
        ASSERT_EQ(sh("cp /usr/lib/vorn/bin/Vorn.xpmd " + dir_ + "/").status, 0);
        write_file(dir_ + "/vorn",
                   "#!/bin/sh\necho \"cwd:$(pwd)\"\necho \"arg0:$0\"\nfor a in \"$@\"; do echo \"arg:$a\"; done\n"
                   "for v in A B C EMPTY; do eval \"val=\\${$v-unset}\"; printf '%s=%s\\n' \"$v\" \"$val\"; done\n"
                   "exit ${EXIT:-0}\n",
                   0755);
        archive_dir_ = make_temp_dir();
    }

    // The script as the operation writes it.
    std::string script(const std::vector<std::pair<std::string, std::string>>& values) {
        pconfig* env = pconfig::get_pconfig(nullptr);
        for (const auto& [k, v] : values) env->set_value(k.c_str(), v.c_str());
        const std::string path = dir_ + "/_vcmd." + std::to_string(++scripts_) + ".tmp";
        EXPECT_EQ(env->write_exports(path.c_str()), 0);
        pconfig::free_pconfig(env);
        return path;
    }

    run_result front(const std::vector<std::string>& words) {
        std::vector<std::string> argv{dir_ + "/Vorn.xpmd"};
        argv.insert(argv.end(), words.begin(), words.end());
        return run(argv);
    }

    std::string dir_, archive_dir_;
    int scripts_ = 0;
};

}  // namespace

TEST_F(Xpmd, VariablesReachTheArchiverAsWrittenAndNothingInThemRuns) {
    const std::vector<std::pair<std::string, std::string>> values{
        {"A", "$(touch /tmp/ran) `touch /tmp/ran` ${HOME}"},
        {"B", "it's \"quoted\" \\ back\\slash; & | < > # ~ ! { } * ?"},
        {"C", "ünïcödé\ttab"},
        {"EMPTY", ""},
        {"EXIT", "15"},
    };
    const run_result r = front({script(values), "-N", "none", archive_dir_, "-zBG", "-CDlV", "-b", "64", "name one"});
    EXPECT_EQ(r.status, 15) << r.out;
    EXPECT_EQ(r.out, "cwd:" + archive_dir_ + "\narg0:" + dir_ + "/vorn\narg:-zBG\narg:-CDlV\narg:-b\narg:64\n"
                     "arg:name one\nA=" + values[0].second + "\nB=" + values[1].second + "\nC=" + values[2].second +
                     "\nEMPTY=\n");
    EXPECT_NE(access("/tmp/ran", F_OK), 0);
}

TEST_F(Xpmd, WildcardNamesFollowTheArchiverWords) {
    ASSERT_EQ(sh("cd " + archive_dir_ + " && mkdir docs && touch docs/a.txt docs/b.txt docs/c.log 'docs/d e.txt'")
                  .status,
              0);
    write_file(dir_ + "/include_wild.lst", "./docs/*.txt\n./missing/*\n");
    const run_result r = front({script({}), "-W", dir_ + "/include_wild.lst", archive_dir_, "-CDl", "./label"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("arg:-CDl\narg:./label\narg:./docs/a.txt\narg:./docs/b.txt\narg:./docs/d e.txt\n"
                         "arg:./missing/*\n"),
              std::string::npos)
        << r.out;
}

TEST_F(Xpmd, ItsOwnFailures) {
    struct failure_case {
        const char* name;
        std::vector<std::string> words;
        int status;
        const char* text;
    } cases[] = {
        {"no such directory", {script({}), "-N", "none", "/tmp/no such dir", "-C"}, 2,
         "vorn: Cannot change directory to /tmp/no such dir\n"},
        {"no script", {dir_ + "/missing.tmp", "-N", "none", archive_dir_, "-C"}, 1,
         "cannot read the environment script"},
        {"no wildcard list", {script({}), "-W", dir_ + "/missing.lst", archive_dir_, "-C"}, 1,
         "cannot read the wildcard list"},
        {"neither -W nor -N", {script({}), "-X", "none", archive_dir_, "-C"}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const run_result r = front(c.words);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("cwd:"), std::string::npos) << "the archiver ran";
    }
    write_file(dir_ + "/broken.tmp", "A='never closed\nexport A\n");
    const run_result r = front({dir_ + "/broken.tmp", "-N", "none", archive_dir_, "-C"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("environment script line 1"), std::string::npos) << r.out;
}

// The job reading the archiver's output was killed: an archiver that would
// go on (or wait) for ever is ended, one that does not end on SIGTERM with
// the rest of its process group.
TEST_F(Xpmd, AnArchiverWhoseOutputNobodyReadsIsEnded) {
    struct archiver_case {
        const char* name;
        const char* script;
    } cases[] = {
        {"ends on SIGTERM", "#!/bin/sh\necho started\nexec sleep 1000\n"},
        {"ignores SIGTERM", "#!/bin/sh\ntrap '' TERM\necho started\nsleep 1000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir_ + "/vorn", c.script, 0755);
        const std::string front = dir_ + "/Vorn.xpmd";
        const std::string env = script({});
        int output[2];
        ASSERT_EQ(pipe(output), 0);
        const pid_t front_pid = fork();
        if (front_pid == 0) {
            setpgid(0, 0);
            dup2(output[1], STDOUT_FILENO);
            close(output[0]);
            close(output[1]);
            execl(front.c_str(), front.c_str(), env.c_str(), "-N", "none", archive_dir_.c_str(), "-C",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        std::string seen;
        char buffer[64];
        ssize_t got;
        while (seen.find("started\n") == std::string::npos && (got = read(output[0], buffer, sizeof buffer)) > 0)
            seen.append(buffer, static_cast<size_t>(got));
        ASSERT_EQ(seen, "started\n");
        close(output[0]);
        int status = 0;
        EXPECT_TRUE(eventually([&] { return waitpid(front_pid, &status, WNOHANG) == front_pid; }))
            << "the archiver runs on";
        EXPECT_TRUE(eventually([&] { return kill(-front_pid, 0) != 0; })) << "its process group lives on";
        kill(-front_pid, SIGKILL);
        waitpid(front_pid, nullptr, WNOHANG);
    }
}
