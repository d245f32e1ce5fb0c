// The machine check: can a remote machine be used, and if not, why.
#include <cstdlib>
#include <vector>

#include "base/base.h"
#include "base/shellquote.h"
#include "runner/machine_info.h"
#include "runner/machine_names.h"
#include "runner/unicmd.h"

namespace {

// Failure texts, as dialogs show them.
const char INVALID_NAME[] = "Invalid Machine Name";
const char OTHER_DOMAIN[] = "Machine Is In Different Domain";
const char MACHINE_DOWN[] = "Machine Is Down";
const char NOT_STARTED[] = "Remote Commands Didn't Start";
const char NOT_RESPONDING[] = "Machine Up But Not Responding";
const char PERMISSION_DENIED[] = "Machine Up, Permission Denied";
const char LOGIN_INCORRECT[] = "Machine Up, Login Incorrect";
const char NO_SUITE[] = "Very Old/No Vornsafe Found";
const char OLD_SUITE[] = "Machine Has 01.01.0[78] Vornsafe";
const char REMOTE_FAILED[] = "Machine Up, Remote Command Failed";

const char VERSION_TEST[] = " /usr/lib/vorn/bin/vorn.uci -version 2>&1 </dev/null";

// Reply lines are read up to this many characters.
constexpr size_t REPLY_LINE_MAX = 4999;

struct checked_machine {
    std::string name;     // as the caller wrote it
    std::string failure;  // empty: usable
};

std::vector<checked_machine>& checked_machines()
{
    static std::vector<checked_machine> machines;
    return machines;
}

bool holds(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// What the first line of `vorn.uci -version` on the machine says of it.
std::string judge_version_reply(const std::string& reply)
{
    if (reply.empty())
        return NOT_RESPONDING;
    if (holds(reply, "ermission"))
        return PERMISSION_DENIED;
    if (holds(reply, "ogin") && holds(reply, "ncorrect"))
        return LOGIN_INCORRECT;
    // bash, the usual login shell here, says "No such file or directory"
    // where the System V shell says "not found".
    if (holds(reply, "ot found") || holds(reply, "No such file or directory"))
        return NO_SUITE;
    if (holds(reply, "Unknown option") || holds(reply, "VU_RETCODE="))
        return OLD_SUITE;
    if (holds(reply, "VERSION="))
        return "";
    vtrace(TRACE_ALWAYS, "result is '%s'", reply.c_str());
    return REMOTE_FAILED;
}

// Runs the checks on a machine not seen before: its failure text, or "".
std::string probe_machine(const std::string& machine)
{
    const machine_info& info = the_machine_info();
    if (info.local_domain_only() && same_domain(machine, get_local_host_name()) == 0)
        return OTHER_DOMAIN;

    const std::string ping = info.pingcmd() + " " + shell_quote(machine) + " " + info.pingend() +
                             " >/dev/null 2>&1";
    vtrace(TRACE_ALWAYS, "ping command is '%s'", ping.c_str());
    unicmd pinger;
    if (pinger.run(nullptr, ping, nullptr, true) != 0 || pinger.wait(0, true) != 0)
        return MACHINE_DOWN;

    const std::string test = fill_rcmd(base_cfg.VORN_RCMD, machine) + VERSION_TEST;
    vtrace(TRACE_ALWAYS, "test command is '%s'", test.c_str());
    unicmd tester;
    if (tester.run(nullptr, test) != 0)
        return NOT_STARTED;
    std::string reply;
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length = getline(&line, &capacity, tester.from_command());
    if (length > 0)
        reply.assign(line, static_cast<size_t>(length));
    free(line);
    tester.wait(0, true);
    size_t end = reply.find_first_of("\r\n");
    if (end != std::string::npos)
        reply.resize(end);
    if (reply.size() > REPLY_LINE_MAX)
        reply.resize(REPLY_LINE_MAX);
    return judge_version_reply(reply);
}

}  // namespace

int check_machine(const char* machine, std::string* status_out)
{
    if (is_local_machine(machine))
        return 1;
    if (!valid_machine_name(machine)) {
        vtrace(TRACE_RUNNER, "check_machine: '%s' is not a host name", machine);
        if (status_out != nullptr)
            *status_out = INVALID_NAME;
        return 0;
    }
    std::vector<checked_machine>& machines = checked_machines();
    const std::string& local = get_local_host_name();
    for (const checked_machine& known : machines) {
        if (same_host(known.name, machine, local.c_str()) == 0)
            continue;
        if (known.failure.empty())
            return 1;
        if (status_out != nullptr)
            *status_out = known.failure;
        return 0;
    }
    // Listed as usable while the probe runs, so that the probe's own
    // commands are not checked again.
    machines.push_back({machine, ""});
    const size_t entry = machines.size() - 1;
    std::string failure = probe_machine(machine);
    machines[entry].failure = failure;
    if (failure.empty())
        return 1;
    if (status_out != nullptr)
        *status_out = failure;
    return 0;
}
