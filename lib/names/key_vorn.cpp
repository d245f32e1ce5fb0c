// The wildcard space: '*' any run of characters, '?' any one character,
// a backslash makes the next character literal.
#include <cstring>
#include <vector>

#include "names/key_pattern.h"

namespace {

const char* stop_of(const char* start, const char* stop) { return stop ? stop : start + std::strlen(start); }

// The backslash belongs to the set, so that from_literal escapes it too and to_literal gives back
// the same text.
bool special(char c) { return c == '*' || c == '?' || c == '\\'; }

}  // namespace

int key_vorn::is_literal(const char* start, const char* stop) const {
    // A null start counts as literal.
    if (!start)
        return 1;
    for (const char* p = start, *e = stop_of(start, stop); p < e; p++)
        if (special(*p))
            return 0;
    return 1;
}

int key_vorn::to_literal(const char* start, const char* stop, std::string* out) const {
    // The text is built aside: out stays untouched when the result is 1, and it may be the very
    // string that start and stop point into, as in get_cpfx.
    std::string copy;
    const char* e = stop_of(start, stop);
    for (const char* p = start; p < e; p++) {
        if (*p == '\\') {
            if (p + 1 >= e)
                return 1;  // nothing left to escape
            copy.push_back(*++p);
        } else if (*p == '*' || *p == '?') {
            return 1;
        } else {
            copy.push_back(*p);
        }
    }
    if (out)
        *out = std::move(copy);
    return 0;
}

std::string key_vorn::from_literal(const std::string& text) const {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (special(c))
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

int key_vorn::check(const std::string& text, std::string* error) const {
    // The extra step of i passes over the escaped character, so two backslashes are well formed
    // and three are not.
    for (size_t i = 0; i < text.size(); i++)
        if (text[i] == '\\' && ++i >= text.size()) {
            if (error)
                *error = "pattern ends in a backslash: '" + text + "'";
            return 1;
        }
    return 0;
}

int key_vorn::match(const char* subject, const char* subject_stop, const char* pattern, const char* pattern_stop,
                    int prefix, const char** rest) const {
    const char* se = stop_of(subject, subject_stop);
    const char* pe = stop_of(pattern, pattern_stop);
    const char* unused = nullptr;
    const char*& r = rest ? *rest : unused;
    r = nullptr;
    if (check(std::string(pattern, pe), nullptr))
        return 0;  // a lone backslash at the end matches nothing
    // An empty subject is matched by an empty pattern alone; even '*' gives 0.
    if (subject == se)
        return pattern == pe ? 1 : 0;
    if (pattern == pe) {
        if (!prefix)
            return 0;
        r = subject;
        return 1;
    }
    // In full mode, and when the pattern ends in '*', a NUL closes both
    // copies so that the pattern has to cover the whole subject.
    std::vector<char> s(subject, se), p(pattern, pe);
    if (!prefix || p.back() == '*') {
        s.push_back('\0');
        p.push_back('\0');
    }
    size_t si = 0, pi = 0;
    bool starred = false;
    size_t star_p = 0, star_s = 0;
    while (si < s.size() && pi < p.size()) {
        char pc = p[pi];
        if (pc == '*') {
            while (pi < p.size() && p[pi] == '*')
                pi++;
            starred = true;
            star_p = pi;
            star_s = si;
            continue;
        }
        size_t width = 1;
        bool ok;
        if (pc == '\\' && pi + 1 < p.size()) {
            ok = p[pi + 1] == s[si];
            width = 2;
        } else if (pc == '?') {
            // The closing NUL is no character of the subject, so a? does not match a.
            ok = s[si] != '\0';
        } else {
            ok = pc == s[si];
        }
        if (ok) {
            pi += width;
            si++;
        } else if (starred && star_s + 1 < s.size()) {
            // The last '*' met takes one character more and the pattern after it is tried again.
            // With a*bd against abcbd the '*' first takes nothing and d fails on c; it then takes
            // b, and b fails on c; with bc taken, bd fits the end.
            pi = star_p;
            si = ++star_s;
        } else {
            return 0;
        }
    }
    // The subject ran out first: li is not matched by the pattern lib, in prefix mode either.
    if (pi < p.size())
        return 0;
    if (si >= s.size())
        return 1;
    if (!prefix)
        return 0;
    const char* at = subject + si;
    // In prefix mode lib against lib64 ends with si = 3, which leaves rest at 64.
    r = at < se ? at : nullptr;
    return 1;
}
