// The tape label: a small text file written at the start of a backup
// (TAPE_LABEL) and archived as the first member, so that every medium says
// when, where, how and with which block sizes it was written.
#pragma once

#include <string>
#include <vector>

namespace vorn {

// The label file TAPE_LABEL asks for: "" when unset or "NO", the default
// "/tmp/TAPE_LABEL" for "YES", else the value.
std::string tape_label_path();

// The label's text for the current run; args are the command line's words.
std::string tape_label_text(const std::vector<std::string>& args);

// Writes the label into file, created anew (an old file or symbolic link of
// that name is removed first; the new file is made exclusively, follows no
// link and is not writable by others); copies it into the carbon copy.
// 0, or -1 when the file cannot be created.
int write_tape_label(const std::string& file, const std::vector<std::string>& args);

// Before the first member of a backup: writes the label file (its missing
// parent directories made, owned by user 0 and group 0), archives it and
// removes it. Nothing when TAPE_LABEL asks for no label.
void archive_tape_label();

}  // namespace vorn
