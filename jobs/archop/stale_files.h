// Files a run of an operation leaves behind only when it is killed: its
// volume pipes "<pid>.r" and "<pid>.w" in the pipe directory and its
// environment script "_vcmd.<pid>.tmp" in <VORNSYS>/tmp, both of this
// machine.
#pragma once

#include <string>

// Removes those files of either directory whose process no longer exists
// (a name with the number of a living process, or of any other form, stays;
// so do files of other users and files of another kind: a pipe name that
// holds no named pipe, a script name that holds no plain file). The number
// of files removed.
int remove_stale_run_files(const std::string& pipe_dir, const std::string& script_dir);
