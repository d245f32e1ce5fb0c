#include "resource/utility.h"

#include "base/base.h"
#include "runner/machine_info.h"
#include "runner/unicmd.h"

bool utility_reply::get(const std::string& name, std::string& out) const {
    for (const auto& [k, v] : values)
        if (k == name) {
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
    if (start == std::string::npos) return "";
    size_t end = value.find('"', start);
    return value.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The runner's view of a machine's installation answers until the machine
// variables take over the same seam.
bool machine_vornbin(const char* machine, std::string& out) {
    out = the_machine_info().vornbin(machine);
    return !out.empty();
}

bool machine_vornsys(const char* machine, std::string& out) {
    init_base_config();
    out = base_cfg.VORNSYS;
    return !out.empty();
}
