// Inside the command runner: which machine names mean this machine.
#pragma once

#include "base/base.h"

// nullptr, "localhost" and the local host's own name mean this machine.
inline bool is_local_machine(const char* machine)
{
    return machine == nullptr || is_remote_host(machine) == 0;
}
