/*
 * Keeps a shell command line in a record, runs it on request and follows host renames within it.
 */
#include "schedule/action.h"

#include <cstdlib>

#include "config/record_lookup.h"

action* action::get_action(const char* id)
{
    return get_shared_record<action>(id, GROUP, "action::get_action");
}

action::action(const char* id) : pconfig(id, GROUP) {}

int action::run()
{
    const char* command = get_value(KEY_EXE);
    if (command == nullptr || *command == '\0')
        return -1;
    // Pending stdio output goes out first, so it precedes the command's own output.
    fflush(nullptr);
    return system(command);
}

int action::replace_machine_refs(const char* old_machine, const char* new_machine)
{
    replace_machine_ref(KEY_EXE, old_machine, new_machine);
    return pconfig::replace_machine_refs(old_machine, new_machine);
}
