/*
 * Answers the runner's configuration questions from base_cfg and fixed defaults, through a
 * current-source pointer that starts at the built-in object and can be switched to another.
 */
#include "runner/machine_info.h"

#include "base/base.h"

namespace {
const machine_info built_in;
const machine_info* current = &built_in;
}  // namespace

std::string machine_info::vornbin(const char*) const
{
    // Comes first because both answers below read base_cfg.
    init_base_config();
    if (!base_cfg.VORNBIN.empty())
        return base_cfg.VORNBIN;
    return base_cfg.VORNDIR + "/bin";
}

std::string machine_info::pingcmd() const
{
    return "ping -c 1";
}

std::string machine_info::pingend() const
{
    return "";
}

bool machine_info::local_domain_only() const
{
    return false;
}

const machine_info& the_machine_info()
{
    return *current;
}

void set_machine_info(const machine_info* source)
{
    current = source != nullptr ? source : &built_in;
}
