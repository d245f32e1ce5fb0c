// The restore loop behind key letter x and its companions: N
// (non-destructive), Nw (interactive, with renaming), U (only newer), w
// (confirm each), q (first member only) and the -z words WHERE, FLAT,
// TRIM, ALL_FILES, STOP, DATE, DATEBEFORE, NOCNVT and SYMLINK_ADJ.
//
// With A or -zWHERE the restore is confined to the directory it runs in
// (restore_files.h); in every mode names with ".." and names through a
// symbolic link the restore made are refused. Such members are reported,
// not restored, and make the run end with 15.
#pragma once

#include <string>

namespace vorn {

// Runs the restore loop over the open archive; leaves the run's result
// (0, or 15 when something was not restored or restored incompletely) in
// the pending exit status.
void extract_archive();

// The restore path of a reading run: extract_archive, then the exit.
[[noreturn]] void restore_archive();

// The overwrite prompt of Nw for an existing name: -1 skip, 0 go on. With
// the rename choice, name holds the new name (its parents already made).
int ask_overwrite(std::string& name);

}  // namespace vorn
