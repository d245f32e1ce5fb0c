/*
 * Replaces shell special characters by two-letter codes and turns them back. Both directions work
 * from positions in one table, so its order must be the same on the encoding and the decoding
 * side.
 */
#include "base/specials.h"

#include <cstring>

const char SPECIAL_CHARACTERS[26] = " \\;'\"`~!@#$%^&*(),./?<>|Z";

namespace {
// The closing NUL of the array is not an entry, which leaves 25.
constexpr size_t SPECIAL_COUNT = sizeof SPECIAL_CHARACTERS - 1;
}

std::string encode_specials(const std::string& in)
{
    std::string out;
    out.reserve(in.size() * 2);
    for (char c : in) {
        const void* at = c == '\0' ? nullptr : memchr(SPECIAL_CHARACTERS, c, SPECIAL_COUNT);
        if (at == nullptr) {
            out += c;
        } else {
            out += 'Z';
            // '$' is at position 10 and becomes "ZK". 'Z' is in the table itself and becomes "ZY",
            // so a 'Z' in encoded text always starts a code.
            out += static_cast<char>('A' + (static_cast<const char*>(at) - SPECIAL_CHARACTERS));
        }
    }
    return out;
}

std::string decode_specials(const std::string& in, bool* ok)
{
    if (ok != nullptr)
        *ok = true;
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != 'Z') {
            out += in[i];
            continue;
        }
        if (i + 1 < in.size() && in[i + 1] >= 'A' && in[i + 1] < static_cast<char>('A' + SPECIAL_COUNT)) {
            out += SPECIAL_CHARACTERS[in[i + 1] - 'A'];
            ++i;
        } else {
            // Only the 'Z' is copied here; the character after it is handled in the next round.
            out += 'Z';
            if (ok != nullptr)
                *ok = false;
        }
    }
    return out;
}
