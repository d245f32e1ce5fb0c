// Actions (record group "action"): one shell command line that a schedule
// entry starts through the action runner `vorn.action`.
//
// Keys: ACTION_EXE, the command line (at most ACTION_EXE_MAX characters).
#pragma once

#include "config/pconfig.h"

class action : public pconfig {
public:
    static constexpr const char* GROUP = "action";
    static constexpr const char* KEY_EXE = "ACTION_EXE";
    static constexpr size_t ACTION_EXE_MAX = 5023;

    // The loaded action of id (group "action"; one more use), else a new
    // object for it (read from its file when stored); nullptr or "" makes
    // a new unnamed action.
    static action* get_action(const char* id);

    explicit action(const char* id = nullptr);

    // Runs ACTION_EXE through /bin/sh with system(), in the caller's
    // environment and directory, and returns system()'s value unchanged;
    // -1 without running anything when ACTION_EXE is unset or empty.
    int run();

    // Host rename of the machine references in ACTION_EXE, then the base
    // operation.
    int replace_machine_refs(const char* old_machine, const char* new_machine) override;
};
