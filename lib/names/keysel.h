// The key selector: expands names of a list (in the list's pattern space)
// into the keys of a catalog database that they select, one path component
// at a time: a literal component costs one lookup per selected key, a
// wildcard component one walk over the entries directly below each selected
// key. A name that extends the previous one continues its walk.
//
// Keys built by the selector begin with '/' (for example /usr/bin/ls); the
// root key is "".
#pragma once

#include <string>

#include "names/key_pattern.h"
#include "names/namelist.h"

class keysel {
public:
    // pattern is not owned.
    keysel(key_pattern* pattern, database* db);
    virtual ~keysel();
    keysel(const keysel&) = delete;
    keysel& operator=(const keysel&) = delete;

    // The directory below which names are looked up (null: the root).
    void set_directory(const char* text);
    void set_database(database* db);
    // A new empty result; the old one is destroyed when delete_old is set.
    void reset_result(int delete_old);
    // Walks name; with prefix the last component also selects names it
    // begins. 0, or 1 when the walked path would exceed KEY_PATH_MAX (the
    // result is then empty).
    int select(const char* name, int prefix);
    keylist* get_result() const { return result_; }
    int count() const { return result_->count(); }
    const char* get(int n) const { return result_->get(n); }
    // 1 when the result is a single key with entries below it; out is then
    // the current path with its last component completed and a '/' added.
    int complete_directory(std::string* out);

private:
    int walk(const char* name, int prefix);
    void walk_components(const std::string& path, size_t start, int prefix);
    void expand_children(int slot, const std::string& key, const char* pattern, const char* pattern_stop, int prefix);

    std::string current_path_;
    int last_prefix_ = 0;
    keylist* result_ = nullptr;
    database* db_ = nullptr;
    std::string directory_, directory_pattern_;
    key_pattern* pattern_;
};
