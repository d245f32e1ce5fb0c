// Answers typed on the terminal.
#pragma once

#include <cstddef>
#include <string>

// Reads one line from standard input into line (without its newline),
// keeping its first max characters and dropping the rest of a longer line.
// false at the end of the input with nothing read.
bool read_terminal_line(std::string& line, size_t max);
