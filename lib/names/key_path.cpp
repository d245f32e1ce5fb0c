// Component-wise path comparison and normalisation, common to both spaces:
// the virtual match compares one component with another.
#include <cstring>
#include <vector>

#include "base/base.h"
#include "names/key_pattern.h"

namespace {

// Gives stop for the last component, which has no '/' after it; callers compare with stop to know
// that they are at the last one.
const char* component_end(const char* p, const char* stop) {
    while (p < stop && *p != '/')
        p++;
    return p;
}

}  // namespace

// Subject and pattern are walked in step, '/' against '/' and component against component, so a
// '*' cannot cross a '/'. In directory mode the pattern may end above the subject: /usr against
// /usr/lib/x gives 1 with rest at /lib/x. Runs of '/' are not collapsed here, so /a//b does not
// match /a/b.
int key_pattern::match_path(const char* subject, const char* pattern, const char* pattern_stop, int prefix,
                            const char** rest_out, int directory_mode) const {
    const char* se = subject + std::strlen(subject);
    const char* pe = pattern_stop ? pattern_stop : pattern + std::strlen(pattern);
    const char* rest = nullptr;
    const char* s = subject;
    const char* p = pattern;
    int result = 0;
    for (;;) {
        if (s == se && p == pe) {
            // A rest set by the last component is kept: in prefix mode pattern /usr/lib against
            // /usr/lib64 leaves it at 64, while an exact match gives the empty end of the subject.
            if (!rest)
                rest = se;
            result = 1;
            break;
        }
        if (s == se)
            break;
        if (p == pe) {
            if (directory_mode) {
                if (!rest || !*rest)
                    rest = s;
                result = 1;
            } else if (prefix && pe > pattern && pe[-1] == '/' && !std::memchr(s, '/', size_t(se - s))) {
                // A prefix pattern ending in '/' takes in one more component: /usr/ matches
                // /usr/bin with rest at bin, but not /usr/bin/ls.
                rest = s;
                result = 1;
            }
            break;
        }
        if (*s == '/' && *p == '/') {
            s++, p++;
            continue;
        }
        if (*s == '/' || *p == '/')
            break;
        const char* sc = component_end(s, se);
        const char* pc = component_end(p, pe);
        const char* r = nullptr;
        const bool last = pc == pe;
        if (!match(s, sc, p, pc, prefix && last, &r))
            break;
        if (r)
            rest = r;
        s = sc, p = pc;
    }
    if (rest_out)
        *rest_out = result ? rest : nullptr;
    return result;
}

// Tests whether the subject is a leading part of the pattern: subject /usr against pattern
// /usr/lib gives 1, with pattern_done 0 because /lib is left over. On success mismatch is null.
int key_pattern::match_prefix(const char* subject, const char* pattern, const char* pattern_stop, int prefix,
                              const char** mismatch_out, int* pattern_done_out) const {
    const char* se = subject + std::strlen(subject);
    const char* pe = pattern_stop ? pattern_stop : pattern + std::strlen(pattern);
    const char* s = subject;
    const char* p = pattern;
    const char* mismatch = nullptr;
    int done = 0, result = 0;
    for (;;) {
        if (s == se) {
            done = p == pe;
            result = 1;
            break;
        }
        if (p == pe) {
            done = 1;
            const char* slash = static_cast<const char*>(std::memchr(s, '/', size_t(se - s)));
            if (prefix && !slash) {
                result = 1;
            } else {
                mismatch = prefix && slash ? slash : s;
            }
            break;
        }
        if (*s == '/' && *p == '/') {
            s++, p++;
            continue;
        }
        if (*s == '/' || *p == '/') {
            mismatch = s;
            break;
        }
        const char* sc = component_end(s, se);
        const char* pc = component_end(p, pe);
        if (!match(s, sc, p, pc, prefix && pc == pe, nullptr)) {
            // The start of the component is handed back, not the first differing character, so
            // that get_cpfx cuts its prefix between whole components.
            mismatch = s;
            break;
        }
        s = sc, p = pc;
    }
    if (mismatch_out)
        *mismatch_out = mismatch;
    if (pattern_done_out)
        *pattern_done_out = done;
    return result;
}

int key_pattern::to_absolute(std::string& out, const char* name, const char* directory, int slash) const {
    std::string path;
    // The directory is literal text while name is in the pattern space, so the directory is
    // escaped before the two are joined. From /usr/share, ../lib/./x becomes /usr/lib/x.
    if (name[0] != '/')
        path = from_literal(directory ? directory : "") + "/" + name;
    else
        path = name;
    std::vector<std::string> kept;
    for (size_t i = 0; i < path.size();) {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        std::string c = path.substr(i, j - i);
        i = j + 1;
        if (c.empty())
            continue;  // runs of '/' count as one
        if (to_literal(c.data(), c.data() + c.size(), nullptr) != 0) {
            kept.push_back(c);  // a wildcard component is never resolved
        } else if (match_path(c.c_str(), ".", nullptr, 0, nullptr, 0)) {
            continue;
        } else if (match_path(c.c_str(), "..", nullptr, 0, nullptr, 0)) {
            if (!kept.empty())
                kept.pop_back();
        } else {
            kept.push_back(c);
        }
    }
    out.clear();
    for (const std::string& c : kept)
        out += "/" + c;
    if (out.empty() || slash)
        out += "/";
    return out.size() > KEY_PATH_MAX ? 1 : 0;
}
