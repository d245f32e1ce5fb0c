// The requested names of a restore or verification run and the name
// transforms of the restore key words. Pure string work: nothing here
// touches the disk except the symbolic-link lookups of add_link_targets.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vorn {

// Longest requested name; longer lines of a names file are cut.
constexpr std::size_t requested_name_max = 400;

// The argument names followed by every line of the names file (F), newline
// removed. The file is read to its end; a null stream adds nothing.
std::vector<std::string> build_name_list(std::FILE* names_file, const std::vector<std::string>& argument_names);

// Key letter h: for every requested name that is a symbolic link on disk,
// its target (made relative as the restore needs) is requested too.
// Returns the number of names added.
std::size_t add_link_targets(std::vector<std::string>& names, bool relative);

// True when a requested name holds a wildcard ("*" or "?").
bool has_wildcards(const std::vector<std::string>& names);

// Name transforms, each in place.
void strip_root(std::string& name);        // "/" or "//" at the front
void strip_drive(std::string& name);       // "C:" at the front
void dos_name(std::string& name, bool compressed);
void base_name(std::string& name);         // text after the last "/"
void trim_components(std::string& name, int n);   // n below 8 means 14
void strip_z_suffix(std::string& name);    // a final ".Z"

// The name cut at its last "/"; false (dir untouched) when it has none.
bool dir_part(const std::string& name, std::string& dir);

// The "~" form of a new name typed at the overwrite prompt: "~" stands for
// the directory of old_name ("." when it has none).
std::string expand_tilde(const std::string& old_name, const std::string& typed);

}  // namespace vorn
