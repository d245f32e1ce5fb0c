// File locking while files are read for the archive (key letters R, RR;
// implied by M and I). Before a file's data is copied the archiver takes a
// read lock on the whole file; a file locked by someone else is archived
// anyway with a warning, waited for, or put on a retry list that is tried
// once more at the end of the backup. The lock goes with the descriptor's
// close after copying.
#pragma once

#include <string>

namespace vorn {

// Lock levels (g_run.lock_level): none, warn, enforced, and the retry pass.
constexpr int lock_none = 0, lock_warn = 1, lock_enforced = 2, lock_retry = 3;

// Results of lock_file.
constexpr int lock_archive = 0;        // archive the file
constexpr int lock_skip = -1;          // not backed up
constexpr int lock_system_failure = -2;   // archive it, count a lock failure

// Takes the read lock on fd (the open file called name) at the run's level.
int lock_file(int fd, const std::string& name);

// Opens the current entry's file (g_create) for reading and locks it at
// the run's level: the descriptor, or -1 when the member is not to be
// archived (reported; a hard-link entry is forgotten so that a later name
// carries the data). A lock that failed for a system reason is counted.
int open_for_archive(const std::string& name);

// True when reading the file blocks for 2 seconds (a mandatory lock held by
// someone else). The file is read through and seeked back to its start.
bool locked_by_another(int fd);

// Puts name on the retry list (created at the first use).
void remember_for_retry(const std::string& name);

// The retry pass: the remembered names archived once more at level 3, each
// taking back the error its first attempt counted.
void retry_locked_files();

}  // namespace vorn
