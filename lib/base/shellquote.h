// Building shell lines from outside values, and the remote-shell prefix.
#pragma once

#include <string>

// The value as one word of a /bin/sh line: enclosed in single quotes, each
// single quote written as '\''. The empty value gives ''.
std::string shell_quote(const std::string& value);

// The value as one word of a /bin/sh line in the shortest safe form: as it
// is when it is not empty and holds only letters, digits and "_-./:,+=@%"
// (nothing a shell treats specially; names stored in other records keep
// their plain form), else shell_quote(value).
std::string shell_word(const std::string& value);

// A machine name fit for a command line: letters, digits, '.', '-' and '_',
// not starting with '-', 1 to 255 characters.
bool valid_machine_name(const std::string& name);

// VORN_RCMD (a format such as "rcmd %s") with its first "%s" replaced by the
// machine name, shell-quoted, and any further "%s" by nothing; "%%" gives
// '%'. The format is never handed to printf, so other '%' sequences stay as
// they are. An empty format means "rcmd %s".
std::string fill_rcmd(const std::string& rcmd_format, const std::string& machine);
