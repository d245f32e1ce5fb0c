/*
 * Binds the shared bounded line reader to the process's standard input.
 */
#include "terminal.h"

#include <cstdio>

#include "base/strutil.h"

bool read_terminal_line(std::string& line, size_t max) { return read_bounded_line(stdin, line, max); }
