/*
 * Expands a name into catalog keys level by level, keeping the keys found and the path walked for
 * the next call. select goes to walk, which either trims the previous result, when the new path
 * extends the old one, or starts again from the directory key. walk_components then takes the keys
 * one component deeper at a time and puts the final set back into the result. The result,
 * current_path_ and last_prefix_ describe the same walk and have to change together, or a later
 * name would continue from keys that do not belong to its path.
 */
#include "names/keysel.h"

#include <cstring>
#include <vector>

#include "catalog/database.h"

namespace {

std::vector<std::string> keys_of(keylist* list) {
    std::vector<std::string> keys;
    for (int i = 0; const char* k = list->get(i); i++)
        keys.push_back(k);
    return keys;
}

// Runs of '/' and a '/' at the end add nothing: /usr//bin/ counts 2, and the empty root key 0.
size_t components_of(const std::string& path) {
    size_t n = 0;
    for (size_t i = 0; i < path.size(); i++)
        if (path[i] != '/' && (i == 0 || path[i - 1] == '/'))
            n++;
    return n;
}

void put_keys(keylist* list, const std::vector<std::string>& keys) {
    list->clear();
    for (const std::string& k : keys)
        list->add(k.c_str());
}

// The entries directly below key whose names the pattern component matches:
// key followed by each entry's path.
void children_matching(database* db, const key_pattern* pattern, const std::string& key, const char* component,
                       const char* component_stop, int prefix, std::vector<std::string>& out) {
    db_cursor cursor = 0;
    if (db->find(key, &cursor) != 0)
        return;
    while (db->next(cursor, 0) == 0) {
        const char* name = nullptr;
        const char* path = nullptr;
        if (db->cursor_key(&name, cursor) != 0 || !name)
            continue;
        // A null component lets each entry through, which is how a name ending in '/' lists a
        // directory.
        if (component && !pattern->match_path(name, component, component_stop, prefix, nullptr, 0))
            continue;
        if (db->cursor_path(&path, cursor) == 0 && path)
            out.push_back(key + path);
    }
    db->free_cursor(cursor);
}

}  // namespace

keysel::keysel(key_pattern* pattern, database* db) : db_(db), pattern_(pattern) { reset_result(0); }

keysel::~keysel() { delete result_; }

// The directory is held in two forms: the plain text is the key a walk starts from, the escaped
// one goes in front of names, which are in the pattern space.
void keysel::set_directory(const char* text) {
    directory_ = text ? text : "";
    directory_pattern_ = pattern_->from_literal(directory_);
}

void keysel::set_database(database* db) {
    db_ = db;
    result_->set_database(db);
}

void keysel::reset_result(int delete_old) {
    // With delete_old 0 the old list is no longer deleted by the selector; it is left to whoever
    // took it through get_result.
    if (delete_old)
        delete result_;
    result_ = new keylist(db_);
    current_path_.clear();
    last_prefix_ = 0;
}

int keysel::select(const char* name, int prefix) { return walk(name, prefix); }

int keysel::walk(const char* name, int prefix) {
    std::string path = directory_pattern_ + "/" + name;
    namelist::collapse_slashes(path);
    if (path.size() > KEY_PATH_MAX) {
        // The path is forgotten together with the keys, so the next name starts a fresh walk.
        result_->clear();
        current_path_.clear();
        last_prefix_ = 0;
        return 1;
    }
    const bool ends_with_slash = path.back() == '/';
    const size_t cur = current_path_.size();
    // The old path has to end at a component boundary of the new one: after /usr/lib, the name
    // /usr/lib/x continues but /usr/lib64 starts again. After a prefix walk this is not needed, as
    // the old last component was itself only the beginning of a name.
    const bool continues =
        cur > 0 && path.compare(0, cur, current_path_) == 0 &&
        (last_prefix_ || path.size() == cur || path[cur] == '/' || current_path_.back() == '/');
    size_t start;
    if (continues) {
        if (path == current_path_)
            return 0;
        std::vector<std::string> kept;
        const int prefix_mode = !ends_with_slash && prefix;
        // Keys that no longer lead to the new path are dropped. After a prefix walk of /usr/li
        // that found /usr/lib and /usr/libexec, the name /usr/lib keeps just the first.
        for (const std::string& k : keys_of(result_))
            if (pattern_->match_prefix(k.c_str(), path.c_str(), nullptr, prefix_mode, nullptr, nullptr))
                kept.push_back(k);
        put_keys(result_, kept);
        // The walk goes on at the first component beyond the current path.
        start = cur;
        // The rest of a component that was extended is skipped, since the trimming above has
        // already compared it whole. From /usr/li to /usr/lib, start moves from 7 to 8, the end of
        // the path, and no lookup follows.
        if (start > 0 && path[start - 1] != '/')
            while (start < path.size() && path[start] != '/')
                start++;
    } else {
        put_keys(result_, {directory_});
        std::string dir = directory_pattern_;
        namelist::collapse_slashes(dir);
        // The directory's own components are not walked; with /usr the walk starts at offset 4.
        // For the root it starts at 0.
        start = dir.size() == 1 ? 0 : dir.size();
    }
    current_path_ = path;
    last_prefix_ = prefix;
    walk_components(path, start, prefix);
    return 0;
}

void keysel::walk_components(const std::string& path, size_t start, int prefix) {
    if (!db_) {
        result_->clear();  // nothing to select from
        return;
    }
    std::vector<std::string> keys = keys_of(result_);
    // A key that already reaches as deep as the component (a walk that
    // continues one which listed a directory's entries) is kept as it is.
    size_t depth = components_of(path.substr(0, start));
    for (size_t at = start; at < path.size();) {
        if (path[at] == '/') {
            at++;
            continue;
        }
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const char* component = path.data() + at;
        const char* component_stop = path.data() + end;
        const bool last = end >= path.size();
        std::string literal;
        // A last component in prefix mode may begin several names, so it needs the walk over the
        // entries even when it holds no wildcard.
        const bool wildcard = pattern_->to_literal(component, component_stop, &literal) != 0 || (last && prefix);
        std::vector<std::string> next;
        depth++;
        if (!wildcard) {
            for (const std::string& k : keys) {
                // After /usr/ has listed /usr/bin, the name /usr/bin continues with depth 2 for
                // its last component; the key has 2 components already, and a lookup would append
                // bin a second time.
                if (components_of(k) >= depth) {
                    next.push_back(k);
                    continue;
                }
                // A key without this entry drops out of the set, as does one that would grow too
                // long.
                std::string key = k + "/" + literal;
                if (key.size() <= KEY_PATH_MAX && db_->get(key, nullptr) == 0)
                    next.push_back(key);
            }
        } else {
            const std::string pattern(component, component_stop);
            for (const std::string& k : keys) {
                if (components_of(k) >= depth)
                    next.push_back(k);
                else
                    children_matching(db_, pattern_, k, pattern.c_str(), nullptr, prefix, next);
            }
        }
        keys.swap(next);
        at = end;
    }
    // A '/' at the end asks for what is inside: for /usr/ the key /usr is replaced by its entries,
    // while /usr/bin, already below the path, stays.
    if (!path.empty() && path.back() == '/') {
        std::vector<std::string> next;
        for (const std::string& k : keys) {
            if (pattern_->match_path(k.c_str(), path.c_str(), nullptr, 1, nullptr, 1))
                next.push_back(k);
            else
                children_matching(db_, pattern_, k, nullptr, nullptr, 0, next);
        }
        keys.swap(next);
    }
    put_keys(result_, keys);
}

// When a prefix walk of /usr/li has found just /usr/lib, and that has entries, out becomes
// /usr/lib/. On a result of 0 out is empty.
int keysel::complete_directory(std::string* out) {
    if (out)
        out->clear();
    if (result_->count() != 1)
        return 0;
    const std::string key = result_->get(0);
    if (!db_ || !db_->has_children(key))
        return 0;
    const size_t key_slash = key.rfind('/');
    const std::string last_name = pattern_->from_literal(key_slash == std::string::npos ? key : key.substr(key_slash + 1));
    const size_t slash = current_path_.rfind('/');
    std::string completed;
    if (slash == std::string::npos)
        completed = "/" + last_name + "/";
    else
        completed = current_path_.substr(0, slash + 1) + last_name + "/";
    if (out)
        *out = completed;
    return 1;
}
