/*
 * Keeps names as absolute paths: store() resolves each one on the way in, so a later set_root()
 * does not alter names already stored. Tape names are made in two steps, absolute first and then
 * cut to the label's directory. Keys go into a new list registered as a dependent of this one.
 */
#include <cstring>

#include "names/namelist.h"

unixlist::unixlist(const char* root) : namelist(UNIX_LIST, new key_vorn), owns_pattern_(true) { set_root(root); }

unixlist::unixlist(key_pattern* pattern, const char* root) : namelist(UNIX_LIST, pattern), owns_pattern_(false) {
    set_root(root);
}

unixlist::~unixlist() {
    if (owns_pattern_)
        delete pattern_;
}

void unixlist::set_root(const char* directory) {
    has_root_ = directory != nullptr;
    root_ = directory ? directory : "";
    // Needs pattern_, which the base constructor has set by the time either constructor calls
    // this.
    root_pattern_ = pattern_->from_literal(root_);
}

int unixlist::store(int slot, const char* text) {
    if (!text) {
        set_slot(slot, nullptr);
        return 0;
    }
    // Without a root the list holds absolute paths; a relative name is
    // taken from the root directory "/".
    std::string absolute;
    int rc = to_absolute(absolute, text, has_root_ && !root_.empty() ? root_.c_str() : "/", 0);
    put(slot, absolute);
    return rc;
}

const char* unixlist::get_prefix() {
    prefix_ = get_cpfx(has_root_ ? root_.c_str() : "/");
    if (prefix_.size() == 1)
        return prefix_.c_str();
    // A name longer than the prefix lies below it, so the prefix is a directory. Otherwise it is
    // itself a listed name and loses its last component: "/home/a" alone gives "/home", and "/a"
    // gives "/".
    for (int i = 0; const char* name = get(i); i++)
        if (std::strlen(name) > prefix_.size())
            return prefix_.c_str();
    size_t slash = prefix_.rfind('/');
    prefix_.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
    return prefix_.c_str();
}

namelist* unixlist::to_tapelist(const archive_label* label, std::string* error) {
    if (label && label->expert_mode) {
        if (error)
            *error = "Unixlist Given, Expert-Mode Archive";
        return nullptr;
    }
    namelist* tape = to_abs_path(new tapelist(label), get_root(), error);
    // Without a root, to_abs_path() has destroyed the new list and returned null.
    if (tape)
        tape->relativize(label ? label->directory.c_str() : "/");
    return tape;
}

namelist* unixlist::to_unixlist(std::string* error) {
    if (error)
        error->clear();
    return this;
}

namelist* unixlist::to_keylist(database* db, std::string* error, stringlist* not_found) {
    keylist* keys = new keylist(db);
    add_dependent(keys);
    std::string message;
    // The result code is dropped: keys that were found are still returned, and bad names show up
    // only in error and not_found.
    select_keys(keys, db, not_found, &message);
    if (error)
        *error = message;
    return keys;
}
