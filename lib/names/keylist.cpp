/*
 * Ties a list of literal keys to a catalog database and turns it into the other kinds of list. A
 * conversion copies the names into a new list and hands that to add_dependent, so the source list
 * owns it and the caller must not delete it. select_keys works for lists of either pattern space:
 * it runs their names through one keysel and gathers the catalog keys they select.
 */
#include "catalog/database.h"
#include "names/keysel.h"
#include "names/namelist.h"

keylist::keylist(database* db) : namelist(KEY_LIST, new key_literal) { set_database(db); }

keylist::~keylist() {
    set_database(nullptr);
    // The constructor made this pattern for the list, and the base destructor, which runs next,
    // deletes just the dependents.
    delete pattern_;
}

void keylist::set_database(database* db) {
    if (db_ && holds_reference_)
        db_->release();
    db_ = db;
    // A reference that could not be taken (the catalog failed to reopen) is
    // not given back later, so another holder's reference is never dropped.
    holds_reference_ = db_ && db_->acquire() == 0;
}

int keylist::store(int slot, const char* text) {
    set_slot(slot, text);
    return 0;
}

const char* keylist::get_prefix() {
    prefix_ = get_cpfx("/");
    // A prefix without entries below it is cut to its parent: for the single key /usr/bin/ls the
    // result is /usr/bin, and for /ls it is empty, the root key. Without a database the last
    // component is dropped in each case.
    if (!(db_ && db_->has_children(prefix_))) {
        size_t slash = prefix_.rfind('/');
        prefix_.resize(slash == std::string::npos ? 0 : slash);
    }
    return prefix_.c_str();
}

namelist* keylist::to_tapelist(const archive_label* label, std::string* error) {
    if (label && label->expert_mode) {
        if (error)
            *error = "Keylist Given, Expert-Mode Archive";
        return nullptr;
    }
    tapelist* tape = new tapelist(label);
    // A '*' in a key is an ordinary character, so keys are escaped for the tape list's space
    // before they are added.
    for (int i = 0; const char* key = get(i); i++)
        tape->add(tape->get_pattern()->from_literal(key).c_str());
    add_dependent(tape);
    tape->relativize(label ? label->directory.c_str() : "/");
    if (error)
        error->clear();
    return tape;
}

namelist* keylist::to_unixlist(std::string* error) {
    unixlist* list = new unixlist(new key_literal, "/");
    list->set_owns_pattern(true);
    for (int i = 0; const char* key = get(i); i++)
        list->add(key);
    add_dependent(list);
    if (error)
        error->clear();
    return list;
}

namelist* keylist::to_keylist(database* db, std::string* error, stringlist* not_found) {
    if (error)
        error->clear();
    // The result can be this very list, so a change made to it may be a change to the source.
    if (db == db_)
        return this;
    keylist* copy = new keylist(db);
    copy_to(*copy);
    add_dependent(copy);
    return copy;
}

// A malformed or overlong name sets the result to 1 and the loop goes on with the next one. A
// valid name that selects nothing goes to not_found as well, but leaves the result at 0. Since the
// selector lives through the loop, a name that extends the one before it reuses that walk.
int namelist::select_keys(stringlist* result, database* db, stringlist* not_found, std::string* error) {
    keysel selector(pattern_, db);
    int rc = 0;
    if (error)
        error->clear();
    auto refuse = [&](const char* name, const std::string& why) {
        rc = 1;
        if (error)
            *error += why + "\n";
        if (not_found)
            not_found->add(name);
    };
    for (int i = 0; const char* name = get(i); i++) {
        std::string why;
        if (pattern_->check(name, &why)) {
            refuse(name, why);
            continue;
        }
        if (selector.select(name, 0)) {
            refuse(name, "name longer than " + std::to_string(KEY_PATH_MAX) + " characters: '" +
                             std::string(name).substr(0, 64) + "...'");
            continue;
        }
        if (selector.count() == 0 && not_found)
            not_found->add(name);
        for (int k = 0; const char* key = selector.get(k); k++)
            result->add(key);
    }
    return rc;
}
