// Running the archiver for the configuration archive, and the tool's
// temporary files.
#pragma once

#include <string>

// A new file made with mkstemp from name_template (ending in XXXXXX) in
// TMPDIR: its descriptor with path_out its name, or -1 (errno set).
int make_temporary_file(const char* name_template, std::string& path_out);
// A new directory (mode 0700) the same way: its name, or "" (errno set).
std::string make_temporary_dir(const char* name_template);
// Removes path and everything below it, following no symbolic link.
void remove_tree(const std::string& path);

// Runs the shell line (whose values the caller quoted) with standard
// input from /dev/null and standard output and error appended to output_fd;
// the line's exit status, 128 + the signal for a killed one, -1 when it
// could not be started.
int run_into(const std::string& line, int output_fd);
