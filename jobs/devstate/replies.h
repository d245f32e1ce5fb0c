// Reading the NAME="value" replies of the device utilities (internal to the
// device objects). The command runner keeps the double quotes of a value.
#pragma once

#include <optional>
#include <string>

class unicmd;

// The value without its double quotes: a leading one is skipped, the text
// ends at the next one. Nothing when the reply does not name it.
std::optional<std::string> reply_text(const unicmd& runner, const char* name);
// A decimal number read from the value after its opening double quote;
// nothing when the reply does not name it or the value holds no number
// (garbage counts as missing, never as 0).
std::optional<long> reply_number(const unicmd& runner, const char* name);
