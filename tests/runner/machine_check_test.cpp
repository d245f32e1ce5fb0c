// The machine check: its reply table, its cache, and the rows that real
// ssh to test host beta produces.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/base.h"
#include "runner/machine_info.h"
#include "runner/unicmd.h"
#include "testsupport.h"

using namespace vorntest;

namespace {

// A reachability test that always succeeds and counts its runs.
class counted_ping : public machine_info {
public:
    explicit counted_ping(std::string log, bool up = true) : log_(std::move(log)), up_(up) {}
    // A bare echo appends one newline per run, so the log's length is the number of pings; the
    // last command's status is the reachability answer.
    std::string pingcmd() const override { return "echo >> " + log_ + "; " + (up_ ? "true" : "false"); }

private:
    std::string log_;
    bool up_;
};

// Checks machine in a child process, so that every check starts with an
// empty cache; returns "usable" or the failure text.
std::string check_in_child(const char* machine)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string status;
        // The answer is cached in the child alone and is lost when it exits, so the next call
        // checks the machine anew.
        std::string answer = check_machine(machine, &status) ? "usable" : status;
        if (write(fds[1], answer.data(), answer.size()) < 0)
            _exit(1);
        _exit(0);
    }
    // Unless the parent gives up its write end, read never reports the end and the loop below
    // hangs.
    close(fds[1]);
    std::string answer;
    char buf[256];
    ssize_t got;
    // Read to the end before waitpid: a child blocked on a full pipe could not exit.
    while ((got = read(fds[0], buf, sizeof buf)) > 0)
        answer.append(buf, static_cast<size_t>(got));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return answer;
}

}  // namespace

TEST(MachineCheck, ReplyTable)
{
    init_base_config();
    const std::string dir = make_temp_dir();
    counted_ping ping(dir + "/pings");
    // ping lives on this stack frame, so the pointer must be reset before the test returns.
    set_machine_info(&ping);
    // The remote shell stands in for beta: it prints the first line of the
    // reply file.
    write_file(dir + "/rcmd", "#!/bin/sh\ncat " + dir + "/reply\n", 0755);
    base_cfg.VORN_RCMD = dir + "/rcmd %s";
    // The first line alone decides: an empty line before VERSION gives the same answer as no reply
    // at all. A refusal outranks a version, so a line holding both "Permission denied" and
    // "VERSION=" is a denial.
    const struct {
        const char* reply;
        const char* answer;
    } rows[] = {
        {"", "Machine Up But Not Responding"},
        {"root@beta: Permission denied (publickey).\n", "Machine Up, Permission Denied"},
        {"Login incorrect\n", "Machine Up, Login Incorrect"},
        {"sh: 1: /usr/lib/vorn/bin/vorn.uci: not found\n", "Very Old/No Vornsafe Found"},
        {"bash: line 1: /usr/lib/vorn/bin/vorn.uci: No such file or directory\n", "Very Old/No Vornsafe Found"},
        {"vorn.uci: Unknown option -version\n", "Machine Has 01.01.0[78] Vornsafe"},
        {"VU_RETCODE=2\n", "Machine Has 01.01.0[78] Vornsafe"},
        {"VERSION=\"3.1\"\n", "usable"},
        {"\nVERSION=\"3.1\"\n", "Machine Up But Not Responding"},
        {"Permission denied, VERSION= not found\n", "Machine Up, Permission Denied"},
        {"Connection closed by remote host\n", "Machine Up, Remote Command Failed"},
    };
    for (const auto& row : rows) {
        write_file(dir + "/reply", row.reply);
        EXPECT_EQ(check_in_child("beta"), row.answer) << "reply '" << row.reply << "'";
    }
    set_machine_info(nullptr);
}

TEST(MachineCheck, AnswerIsKeptForTheHost)
{
    init_base_config();
    const std::string dir = make_temp_dir();
    counted_ping down(dir + "/pings", false);
    set_machine_info(&down);
    std::string status;
    // Both checks run in this process, not in a child, so that the second can find the kept
    // answer.
    EXPECT_EQ(check_machine("beta", &status), 0);
    EXPECT_EQ(status, "Machine Is Down");
    status.clear();
    EXPECT_EQ(check_machine("BETA.vorntest", &status), 0) << "the same host";
    EXPECT_EQ(status, "Machine Is Down");
    EXPECT_EQ(read_file(dir + "/pings"), "\n") << "the second check ran nothing";
    // These names mean this machine and come out usable although the installed ping reports down.
    EXPECT_EQ(check_machine("localhost"), 1);
    EXPECT_EQ(check_machine(nullptr), 1);
    EXPECT_EQ(check_machine(get_local_host_name().c_str()), 1);
    set_machine_info(nullptr);
}

TEST(MachineCheck, RealSshToBeta)
{
    start_host("beta");
    init_base_config();
    EXPECT_EQ(check_in_child("beta"), "usable");
    EXPECT_EQ(check_in_child("gamma.vorntest.invalid"), "Machine Is Down");

    // Without the key beta lets nobody in.
    base_cfg.VORN_RCMD = "ssh -F /dev/null -o BatchMode=yes -o StrictHostKeyChecking=no "
                         "-o UserKnownHostsFile=/dev/null -o GlobalKnownHostsFile=/dev/null "
                         "-o LogLevel=ERROR -o IdentitiesOnly=yes %s";
    // BatchMode makes ssh fail rather than ask for a password, and LogLevel=ERROR keeps its
    // host-key notice from becoming the first line of the reply.
    EXPECT_EQ(check_in_child("beta"), "Machine Up, Permission Denied");

    // The working command must be back first, or the missing program would be hidden behind the
    // denial.
    base_cfg.VORN_RCMD = "rcmd %s";
    ASSERT_EQ(on_host("beta", "rm /usr/lib/vorn/bin/vorn.uci").status, 0);
    EXPECT_EQ(check_in_child("beta"), "Very Old/No Vornsafe Found");
    unicmd cmd;
    // run makes the same check first: it refuses with 1 and keeps the reason as the machine
    // status.
    EXPECT_EQ(cmd.run("beta", "true"), 1);
    EXPECT_EQ(cmd.get_machine_status(), "Very Old/No Vornsafe Found");
}
