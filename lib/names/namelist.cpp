// What every name list shares: dependents, absolute paths, names relative
// to an archive's directory and the common prefix.
#include "names/namelist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/base.h"

namespace {

// Ends the process. The format must hold exactly one %s, which takes the name.
[[noreturn]] void list_ixerr(const char* format, const std::string& name) {
    fprintf(stderr, format, name.c_str());
    exit(IXERR_EXIT);
}

}  // namespace

// Both side lists are registered as dependents, so the destructor deletes them and nothing else
// may.
namelist::namelist(int kind, key_pattern* pattern)
    : kind_(kind), pattern_(pattern), outside_(new verbatim_stringlist), above_(new verbatim_stringlist) {
    add_dependent(outside_);
    add_dependent(above_);
}

// The pattern is not deleted here; that is left to the derived class, as keylist does.
namelist::~namelist() {
    for (stringlist*& d : dependents_) {
        delete d;
        d = nullptr;
    }
}

// The table has a fixed number of places. On 0 the list belongs to this object; on 1 no place was
// free and it still belongs to the caller.
int namelist::add_dependent(stringlist* list) {
    for (stringlist*& d : dependents_)
        if (!d) {
            d = list;
            return 0;
        }
    return 1;
}

// A single '/' at either end stays: //usr//bin/ becomes /usr/bin/.
void namelist::collapse_slashes(std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '/' || out.empty() || out.back() != '/')
            out.push_back(c);
    text.swap(out);
}

// With result null or this list the names are rewritten in place; otherwise they are added to
// result, which then becomes a dependent. Without a directory, a separate result is deleted before
// null is returned, so the caller must not touch it again.
namelist* namelist::to_abs_path(namelist* result, const char* directory, std::string* error) {
    if (!directory || !*directory) {
        if (result != this)
            delete result;
        if (error)
            *error = "No root/working directory specified";
        return nullptr;
    }
    const bool same_space =
        !result || result == this || result->pattern_->get_wildcard_flag() == pattern_->get_wildcard_flag();
    for (int i = 0; const char* name = get(i); i++) {
        std::string absolute;
        to_absolute(absolute, name, directory, 0);
        if (!result || result == this) {
            put(get_index(i), absolute);
            continue;
        }
        if (!same_space) {
            std::string literal;
            // Between spaces a name travels as plain text: a\*b of the wildcard space becomes a*b
            // in the literal one. A real wildcard has no literal form, and the program ends.
            if (pattern_->to_literal(absolute.data(), absolute.data() + absolute.size(), &literal))
                list_ixerr("nl::to_abs_path: ixerr: '%s' cannot switch pattern spaces\n", absolute);
            absolute = result->pattern_->from_literal(literal);
        }
        result->add(absolute.c_str());
    }
    if (error)
        error->clear();
    if (!result || result == this)
        return this;
    add_dependent(result);
    return result;
}

// For the base /usr/share, the name /usr/share/man/x becomes ./man/x and /usr/share becomes a dot.
// /usr, which lies above the base, becomes a dot too and is noted in above_; /etc/x is moved to
// outside_ and its slot emptied.
void namelist::relativize(const char* base_text) {
    std::string base = base_text ? base_text : "/";
    collapse_slashes(base);
    if (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string dot = pattern_->from_literal(".");
    size_t k = 0;
    for (char c : base)
        k += c == '/';
    for (int slot = 0; slot < capacity(); slot++) {
        const char* stored = get_slot(slot);
        if (!stored)
            continue;
        // The name is copied because its slot is overwritten or emptied below while the text is
        // still needed.
        const std::string name = stored;
        if (base.size() == 1) {
            put(slot, dot + name);
            continue;
        }
        // The leading part of the name with as many components as the base.
        size_t cut = 0, seen = 0;
        // With a base of 2 components the cut falls on the third '/': offset 10 in
        // /usr/share/man/x. A name with fewer is taken whole.
        for (; cut < name.size(); cut++)
            if (name[cut] == '/' && ++seen == k + 1)
                break;
        const char* below = nullptr;
        // The base takes the role of the subject, as it is plain text while the name may hold
        // wildcards. In directory mode a name shorter than the base still matches, and below then
        // points at the part of the base it lacks.
        if (!pattern_->match_path(base.c_str(), name.c_str(), name.c_str() + cut, 0, &below, 1)) {
            outside_->add(name.c_str());
            set_slot(slot, nullptr);
        } else if (cut >= name.size()) {
            if (below && *below)
                above_->add(name.c_str());
            put(slot, dot);
        } else {
            put(slot, dot + name.substr(cut));
        }
    }
}

// The result stays valid until the next call, which overwrites cpfx_.
const char* namelist::get_cpfx(const char* directory) {
    if (count() == 0) {
        cpfx_ = "/";
        return cpfx_.c_str();
    }
    // A name made absolute (ending in '/') and cut before its first
    // component that holds a wildcard.
    auto cut_name = [&](const char* name) {
        std::string absolute;
        to_absolute(absolute, name, directory, 1);
        size_t start = 1;
        while (start < absolute.size()) {
            size_t end = absolute.find('/', start);
            if (pattern_->to_literal(absolute.data() + start, absolute.data() + end, nullptr))
                return absolute.substr(0, start);
            start = end + 1;
        }
        return absolute;
    };
    std::string prefix = cut_name(get(0));
    // From here the prefix is plain text, as match_prefix wants for its subject; the cut names
    // stay in the pattern space.
    if (pattern_->to_literal(prefix.data(), prefix.data() + prefix.size(), &prefix))
        list_ixerr("namelist::get_cpfx(): ixerr '%s' has wildcards\n", prefix);
    for (int i = 1; const char* name = get(i); i++) {
        const std::string cut = cut_name(name);
        const char* mismatch = nullptr;
        // A prefix that leads to this name as well needs no change. Otherwise it shrinks:
        // /usr/lib/ against /usr/share/ differs at offset 5 and leaves /usr/.
        if (pattern_->match_prefix(prefix.c_str(), cut.c_str(), nullptr, 0, &mismatch, nullptr) || !mismatch)
            continue;
        size_t at = size_t(mismatch - prefix.c_str());
        if (at > prefix.size())
            list_ixerr("namelist::get_cpfx(): ixerr '%s' !s1\n", prefix);
        prefix.resize(prefix[at] == '/' ? at + 1 : at);
        if (prefix.empty() || prefix.back() != '/')
            prefix += "/";
    }
    // The closing '/' served the comparison only; the root keeps its own.
    if (prefix.size() > 1)
        prefix.pop_back();
    cpfx_ = prefix;
    return cpfx_.c_str();
}
