/*
 * Runs one command line through a runner object of its own and returns whether it started, its
 * reply lines and its exit status. The reply is read before the wait, because waiting discards
 * unread output and closes the pipes. The directory lookups share one helper that borrows a
 * machine's variables record.
 */
#include "resource/utility.h"

#include "base/base.h"
#include "config/vorn_vars.h"
#include "runner/unicmd.h"

bool utility_reply::get(const std::string& name, std::string& out) const {
    for (const auto& [k, v] : values)
        if (k == name) {
            // The first entry of that name wins; out is left as it was when none matches.
            out = unquoted(v);
            return true;
        }
    return false;
}

utility_reply run_utility(const char* machine, const std::string& line, bool read_reply) {
    utility_reply reply;
    unicmd cmd;
    vtrace(TRACE_RESOURCE, "resource: running '%s' on %s", line.c_str(),
           machine ? machine : "(localhost)");
    if (cmd.run(machine, line) != 0) {
        vtrace(TRACE_RESOURCE, "resource: not started: %s", cmd.get_machine_status().c_str());
        return reply;
    }
    reply.started = true;
    if (read_reply && cmd.retrieve_env() == 0) reply.values = cmd.get_reply();
    reply.status = cmd.wait();
    return reply;
}

std::string unquoted(const std::string& value) {
    size_t start = value.find_first_not_of('"');
    // Nothing but quotes, or an empty value, gives "". For "abc" with its quotes, start is 1 and
    // end is 4, so three characters are kept.
    if (start == std::string::npos) return "";
    size_t end = value.find('"', start);
    return value.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {

// A directory of the machine's variables; they are given back at once.
bool machine_dir(const char* machine, const char* (vorn_vars::*getter)() const,
                 std::string& out) {
    vorn_vars* vars = vorn_vars::get_vorn_vars(machine);
    const char* dir = vars ? (vars->*getter)() : nullptr;
    // Copied before the record is freed, since dir may point into it.
    out = dir ? dir : "";
    if (vars) pconfig::free_pconfig(vars);
    return !out.empty();
}

}  // namespace

bool machine_vornbin(const char* machine, std::string& out) {
    return machine_dir(machine, &vorn_vars::get_vornbin, out);
}

bool machine_vornsys(const char* machine, std::string& out) {
    return machine_dir(machine, &vorn_vars::get_vornsys, out);
}
