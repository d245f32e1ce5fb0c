// The literal space of catalog keys: byte-equal comparison.
#include <cstring>

#include "names/key_pattern.h"

// Nothing is special in this space, so the text is its own literal and the result is 0 throughout.
int key_literal::to_literal(const char* start, const char* stop, std::string* out) const {
    if (out)
        out->assign(start, stop ? stop : start + std::strlen(start));
    return 0;
}

// With prefix set, pattern lib against subject lib64 gives 1 and rest points at 64; with prefix 0
// it gives 0. Equal texts give 1 in both modes and leave rest null.
int key_literal::match(const char* subject, const char* subject_stop, const char* pattern, const char* pattern_stop,
                       int prefix, const char** rest) const {
    const char* se = subject_stop ? subject_stop : subject + std::strlen(subject);
    const char* pe = pattern_stop ? pattern_stop : pattern + std::strlen(pattern);
    if (rest)
        *rest = nullptr;
    const size_t sn = size_t(se - subject), pn = size_t(pe - pattern);
    if (sn < pn || std::memcmp(subject, pattern, pn) != 0)
        return 0;
    if (sn == pn)
        return 1;
    if (!prefix)
        return 0;
    if (rest)
        *rest = subject + pn;
    return 1;
}
