// Name lists: what an archive operation covers, in one of three name spaces,
// with conversions between them.
//   unixlist  file-system paths, made absolute against a root directory;
//   tapelist  names relative to the directory recorded in an archive label;
//   keylist   keys of one catalog database.
// Every list made by a conversion is a dependent of the list it was made
// from and is destroyed with it: callers never delete conversion results.
// Error texts are callers' strings (or null) that receive "" on success or
// a message.
#pragma once

#include <memory>
#include <string>

#include "label/label.h"
#include "names/key_pattern.h"
#include "names/stringlist.h"

class database;

constexpr int NAMELIST_DEPENDENTS_MAX = 50;

class namelist : public stringlist {
public:
    enum kind { TAPE_LIST = 0, UNIX_LIST = 1, KEY_LIST = 2 };

    ~namelist() override;

    int set(int slot, const char* text) { return store(slot, text); }
    // The list's common directory, or null.
    virtual const char* get_prefix() = 0;
    // 0 when the names are acceptable.
    virtual int validate() = 0;
    virtual namelist* to_tapelist(const archive_label* label, std::string* error) = 0;
    virtual namelist* to_unixlist(std::string* error) = 0;
    virtual namelist* to_keylist(database* db, std::string* error, stringlist* not_found) = 0;

    int get_kind() const { return kind_; }
    key_pattern* get_pattern() const { return pattern_; }
    verbatim_stringlist* get_outside() const { return outside_; }
    verbatim_stringlist* get_above() const { return above_; }
    // Registers list to be destroyed with this one; 1 when all 50 slots are
    // taken (the list is then not registered).
    int add_dependent(stringlist* list);

    // Every name made absolute against directory into result (null: this
    // list itself); names change pattern space on the way when the two
    // lists' spaces differ. Returns result, or null (result destroyed) with
    // "No root/working directory specified" without a directory.
    namelist* to_abs_path(namelist* result, const char* directory, std::string* error);
    // Makes the (absolute) names relative to base: "./..." for names below
    // it, "." for base itself and names above it (which also go to the
    // above list); names elsewhere move to the outside list.
    void relativize(const char* base);
    // Common prefix of the names made absolute against directory, cut
    // before the first wildcard component; "/" for an empty list.
    const char* get_cpfx(const char* directory);
    static void collapse_slashes(std::string& text);
    int to_absolute(std::string& out, const char* name, const char* directory, int slash) const {
        return pattern_->to_absolute(out, name, directory, slash);
    }
    // Adds the keys of db that each name selects to result; names that
    // select none (or are malformed or too long) go to not_found.
    // 0, or 1 when some name was malformed or too long (error says which).
    int select_keys(stringlist* result, database* db, stringlist* not_found, std::string* error = nullptr);

protected:
    namelist(int kind, key_pattern* pattern);
    void put(int slot, const std::string& text) { set_slot(slot, text.c_str()); }

    int kind_;
    key_pattern* pattern_;

private:
    stringlist* dependents_[NAMELIST_DEPENDENTS_MAX] = {};
    verbatim_stringlist* outside_;
    verbatim_stringlist* above_;
    std::string cpfx_;
};

class unixlist : public namelist {
public:
    // Owns a new key_vorn.
    explicit unixlist(const char* root);
    // Shares pattern (not owned).
    unixlist(key_pattern* pattern, const char* root);
    ~unixlist() override;
    // Names are made absolute against the root ("/" without one).
    int store(int slot, const char* text) override;
    const char* get_prefix() override;
    int validate() override { return 0; }
    namelist* to_tapelist(const archive_label* label, std::string* error) override;
    namelist* to_unixlist(std::string* error) override;
    namelist* to_keylist(database* db, std::string* error, stringlist* not_found) override;
    void set_root(const char* directory);
    const char* get_root() const { return has_root_ ? root_.c_str() : nullptr; }
    const char* get_root_pattern() const { return has_root_ ? root_pattern_.c_str() : nullptr; }
    void set_owns_pattern(bool owns) { owns_pattern_ = owns; }

private:
    bool has_root_ = false;
    std::string root_, root_pattern_, prefix_;
    bool owns_pattern_;
};

class tapelist : public namelist {
public:
    explicit tapelist(const archive_label* label);
    // pattern null: a new key_vorn. The list owns its pattern.
    tapelist(const char* root, key_pattern* pattern);
    ~tapelist() override;
    int store(int slot, const char* text) override;
    const char* get_prefix() override;
    // 1 when some name holds a ".." component (it would lead out of the
    // archive's directory) or is empty.
    int validate() override;
    namelist* to_tapelist(const archive_label* label, std::string* error) override { return this; }
    namelist* to_unixlist(std::string* error) override;
    namelist* to_keylist(database* db, std::string* error, stringlist* not_found) override;
    void set_label(const archive_label* label);
    void set_root(const char* root);
    const archive_label* get_label() const { return has_label_ ? &label_ : nullptr; }
    const char* get_root() const { return has_root_ ? root_.c_str() : nullptr; }
    const char* get_base();

private:
    bool has_root_ = false, has_label_ = false;
    std::string root_;
    archive_label label_;
};

class keylist : public namelist {
public:
    explicit keylist(database* db);
    ~keylist() override;
    int store(int slot, const char* text) override;
    const char* get_prefix() override;
    int validate() override { return 0; }
    namelist* to_tapelist(const archive_label* label, std::string* error) override;
    namelist* to_unixlist(std::string* error) override;
    namelist* to_keylist(database* db, std::string* error, stringlist* not_found) override;
    // Gives back the reference to the old database and takes one to db.
    void set_database(database* db);
    database* get_database() const { return db_; }

private:
    database* db_ = nullptr;
    bool holds_reference_ = false;
    std::string prefix_;
};
