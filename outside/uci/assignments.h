// Reading shell-variable files without a shell.
//
// A line is taken as one shell assignment: optional leading blanks, an
// optional "export ", NAME=VALUE, then optional blanks and either nothing,
// a '#' comment or a ';' and a rest that is ignored. VALUE is made of bare
// characters (up to unquoted white space or ';', a backslash escaping the
// next character), double-quoted text (a backslash before \ ` " $ is
// removed, any other backslash stays) and single-quoted text (literal).
// Nothing is expanded or run: "$NAME", "$(...)" and backquotes are data.
#pragma once

#include <cstdio>
#include <string>

enum class line_kind {
    none,        // comment, blank line, "export NAME", any non-assignment
    assignment,  // name and value were set
    malformed,   // starts as an assignment but cannot be read as one
};

// line holds no newline.
line_kind parse_assignment(const std::string& line, std::string& name, std::string& value,
                           std::string* why = nullptr);

// Prints "NAME=value\n" for each assignment of the file, in file order, and
// reports each malformed line on standard error ("<path>:<line>: <why>").
// Returns 0, 1 when the file cannot be opened or read, 3 when some lines
// were malformed (the others are printed all the same).
int print_assignments(const char* path, FILE* out);
