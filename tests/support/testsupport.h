// Helpers for tests that run inside the sandbox (see tests/sandbox).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vorntest {

// What a finished child process left behind.
struct run_result {
    int status = -1;         // exit status, or 128 + signal number
    std::string out;         // everything written to standard output
    std::string err;         // everything written to standard error
};

// Runs argv (argv[0] looked up in PATH) with the given standard input and
// collects its output. Extra environment entries are NAME=value strings.
run_result run(const std::vector<std::string>& argv, const std::string& input = "",
               const std::vector<std::string>& env = {});

// Runs a line through /bin/sh -c.
run_result sh(const std::string& line, const std::string& input = "");

// Starts the test host NAME ("beta", "gamma") of this sandbox; returns when
// its sshd answers through "rcmd NAME". Starting a running host does nothing.
void start_host(const std::string& name);

// Runs a line through /bin/sh -c on test host NAME directly (not through
// ssh), to set up or inspect that host's files.
run_result on_host(const std::string& name, const std::string& line);

// Reads and writes whole files; read_file returns "" for a missing file.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content, int mode = 0644);

// Polls done() until it holds: true then, false when it still did not
// after guard_seconds (a guard against a hang, never the expected wait).
bool eventually(const std::function<bool()>& done, int guard_seconds = 60);

// A fresh directory below /tmp (private to the sandbox).
std::string make_temp_dir();

// The minute field of the next count minutes after now ("12,13,14"):
// a crontab line with it is due soon, whichever minute cron reads it in.
std::string next_minutes(int count);

// Waits until the clock reads a later second (period 1) or minute (period
// 60) than now, so that what a test did before lies in an earlier period
// than what it does after: times a backup selects by are given in seconds
// or in minutes. Returns the clock's time then; a clock that does not move
// within twice the period ends the test program.
time_t wait_for_next_period(int period);

// Starts the sandbox's cron daemon in the foreground: its pid (the test
// ends it with SIGTERM), or -1 when it cannot be forked.
pid_t start_cron();

// The device stand-ins (vorn.tape, vorn.query, vorn.changer, ...) answer
// for a device from its fixture below /etc/vorntest/devices, whose name is
// the device's with every byte but letters, digits, '_', '-' and a
// non-leading '.' written as %XX; each command they are given is appended
// to the fixture's path followed by ".log".
std::string device_fixture(const std::string& device);
// A device node (an empty file, its directory made) answered by a fixture
// holding these replies.
void fake_device(const std::string& node, const std::string& fixture);
// The commands the stand-ins were given for the device, one line each.
std::string device_log(const std::string& device);

// The source and build trees of this checkout.
std::string source_dir();
std::string binary_dir();

}  // namespace vorntest
