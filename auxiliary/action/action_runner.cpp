/*
 * Loads the stored action named by the second argument, runs its command and turns the system()
 * value into the exit status the process ends with.
 */
#include "action_runner.h"

#include <sys/wait.h>

#include <cstdio>

#include "config/vorn_vars.h"
#include "schedule/action.h"

int action_exit_status(int system_value)
{
    if (system_value == -1)
        return ACTION_NOTHING_RUN;
    // Same numbering as a shell: a command ended by signal 9 gives 137.
    if (WIFSIGNALED(system_value))
        return 128 + WTERMSIG(system_value);
    if (WIFEXITED(system_value))
        return WEXITSTATUS(system_value);
    return ACTION_NOTHING_RUN;
}

int action_main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, ACTION_USAGE, argv[0], argv[0]);
        return 1;
    }
    pconfig::free_pconfig(vorn_vars::get_vorn_vars(nullptr));
    action* to_run = action::get_action(argv[2]);
    const int status = action_exit_status(to_run->run());
    pconfig::free_pconfig(to_run);
    return status;
}
