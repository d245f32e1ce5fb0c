// The scheduled-action runner, the command of every crontab line of the
// suite:
//
//   vorn.action ENTRY_ID ACTION_ID
//
// ENTRY_ID (the schedule entry that cron ran) is not used; the action
// ACTION_ID is loaded and its ACTION_EXE run through /bin/sh. The exit
// status is the command's: its exit status, 128 + the signal number when a
// signal ended it, 255 when the action has no command (an id naming no
// stored action is such an action) or no process could be made for it; 1
// with the usage line for another number of arguments. So cron, and the
// mail it sends of a failing line, see what happened.
#pragma once

constexpr const char* ACTION_USAGE = "%s: usage: %s arg1 action_id\n";
// Exit status for an action that ran nothing.
constexpr int ACTION_NOTHING_RUN = 255;

int action_main(int argc, char** argv);

// The exit status of a system() value (see above).
int action_exit_status(int system_value);
