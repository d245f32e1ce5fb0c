/*
 * Turns a value into one shell word: plain words pass unchanged, others are quoted, twice where
 * two shells read them.
 */
#include "shell_quote.h"

namespace vorn {

std::string shell_quote(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        // Nothing can be escaped inside single quotes, so the quote is closed, added escaped and
        // reopened.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += "'";
    return out;
}

static bool plain_word(const std::string& value) {
    // Unquoted, an empty value would vanish from the command line.
    if (value.empty()) return false;
    for (unsigned char c : value) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        for (char safe : std::string("/._-+,=@%:")) ok = ok || c == static_cast<unsigned char>(safe);
        if (!ok) return false;
    }
    return true;
}

std::string shell_word(const std::string& value) {
    return plain_word(value) ? value : shell_quote(value);
}

std::string remote_shell_word(const std::string& value) {
    return plain_word(value) ? value : shell_quote(shell_quote(value));
}

}  // namespace vorn
