// The archiver's command line: a word of tar-style key letters, the
// argument words those letters take (in the order of the letters), -z
// words, and the names left over. Also the size words and date words the
// options use, and the usage screen.
#pragma once

#include <ctime>
#include <string>

namespace vorn {

// Parses argv into g_run. Errors end the run with their documented exit
// codes (1 for bad letters and values, 5 for an unopenable names file).
void parse_command_line(int argc, char** argv);

// A size word: a decimal number whose last character may be a unit letter
// (M/m x1,024, G/g x1,048,576, T/t x1,073,741,824), optionally followed by
// "b" or "B" when the word has at least three characters. False when the
// word is not of that form.
bool parse_size_word(const std::string& word, unsigned long long& value);

// A date word of -zDATE= and -zDATEBEFORE=: an existing file's
// modification time, or one of the documented shapes in local time.
// False when invalid.
bool parse_date_word(const std::string& word, time_t now, time_t& out);

// Parses one -z word (without "-z"): prints its line, applies its effect.
void apply_z_word(const std::string& word);

// The usage screen (exit 1) and the version line.
[[noreturn]] void usage_screen();
void print_version();

}  // namespace vorn
