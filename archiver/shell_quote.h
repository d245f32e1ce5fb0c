// Quoting of outside values (file, device and host names) put into shell
// lines, so that no name is ever read as shell syntax.
#pragma once

#include <string>

namespace vorn {

// The value in single quotes, with embedded single quotes as '\''.
std::string shell_quote(const std::string& value);

// The value as it is when it consists only of characters no shell treats
// specially (letters, digits and "/._-+,=@%:"), otherwise shell_quote().
// Keeps ordinary names in command lines exactly as the suite shows them.
std::string shell_word(const std::string& value);

// For a value that passes through two shells (the local one and, through
// the remote-shell command, the one on the other machine).
std::string remote_shell_word(const std::string& value);

}  // namespace vorn
