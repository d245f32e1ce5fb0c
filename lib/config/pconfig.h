// Configuration records: a table of NAME=value variables with an id of the
// form machine:group/name, stored as one shell-variable file on the
// record's machine in a directory the record registry (pcid_mgr) chooses.
//
// Records are shared through the registry: get_pconfig() hands out the one
// loaded object of an id with one more use, free_pconfig() gives the use
// back. Every record carries PCONFIG_MACH (its machine, never written to
// its file), PCONFIG_GROUP, PCONFIG_NAME, PCONFIG_DESC and PCONFIG_DISPNAME.
//
// The group must be a safe group and the name a valid record name
// (record_names.h): any printable text, blanks and UTF-8 included, without
// '/' and ':'. The file of a record is named with the safe form of its name
// (record_file_name), never with the raw text. An id whose group holds
// "/.." or characters outside the safe set, or whose name is not valid,
// names no file; such a record is never read or written and save()
// refuses it.
//
// Deleting a record object never removes its file; only destroy() does.
// Saving a record under a new id (new name or group, or moved between the
// system and the user directory) writes the new file first, from the old
// one so that its comments and other lines stay, and removes the old file
// only once that write succeeded.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "config/get_vars.h"

class pcid_mgr;

class pconfig {
public:
    // Keys of every record.
    static constexpr const char* KEY_MACH = "PCONFIG_MACH";
    static constexpr const char* KEY_GROUP = "PCONFIG_GROUP";
    static constexpr const char* KEY_NAME = "PCONFIG_NAME";
    static constexpr const char* KEY_DESC = "PCONFIG_DESC";
    static constexpr const char* KEY_DISPNAME = "PCONFIG_DISPNAME";
    // Mode bit of merge(): copy also over values this record has.
    static constexpr int MERGE_REPLACE = 128;
    // Backup tables 0 to BACKUPS - 1.
    static constexpr int BACKUPS = 4;
    // Longest id get_id() gives; a longer one counts as none.
    static constexpr size_t ID_MAX = 499;

    // With an id (non-empty): loads the record of that id ("Daily" alone is
    // the local host and the empty group). Without: a new unnamed record of
    // group (may be nullptr) on the local host with a generated name.
    // registry nullptr means the_pcid_mgr().
    explicit pconfig(const char* id = nullptr, const char* group = nullptr, pcid_mgr* registry = nullptr);
    // Tells the registry the object is gone; the file stays.
    virtual ~pconfig();
    pconfig(const pconfig&) = delete;
    pconfig& operator=(const pconfig&) = delete;

    // Rereads the file (adding and replacing); 0 also when the read fails.
    virtual int refresh();
    // 0 saved; 1 refused (a non-root user's system record outside group
    // "defaults", no name, an invalid name, the registry refused) or failed.
    virtual int save();
    // Removes the record's file: 0, or 1 when it was not stored. The object
    // stays valid and may be saved again.
    virtual int destroy();
    // Backup table n (0..3) := a copy of every variable with its flags.
    virtual int backup(int n);
    // The variables of backup n with their flags replace the record's (the
    // generated name of an unnamed record stays). A missing backup is an
    // internal error (exit 44).
    virtual int restore(int n);
    // PCONFIG_DISPNAME, else "[DESC ](machine:name)" with the machine's host
    // part when it is in the local domain and "unnamed" for an unnamed
    // record. Valid until the next call.
    virtual const char* get_dispname();
    // Rewrites the machine parts of this class's reference keys (host
    // renaming); the base version does nothing.
    virtual int replace_machine_refs(const char* old_machine, const char* new_machine);

    // nullptr or "" gives a new record; else the loaded object of the id
    // with one more use, or a new object loaded from it. Complete ids with
    // expand_id() first.
    static pconfig* get_pconfig(const char* id);
    static void free_pconfig(pconfig* record);
    void add_use();
    // "machine:group/name": machine lower-cased or the local host, group
    // lower-cased or default_group, name as given.
    static std::string expand_id(const char* id, const char* default_group);

    // nullptr when PCONFIG_NAME is empty; else machine:group/name (the '/'
    // left out for an empty group; "machine:" left out when host names the
    // record's machine). Valid until the next call.
    const char* get_id(const char* host = nullptr);

    const char* get_value(const char* name) const { return vars_.get_variable(name); }
    const char* get_machine() const { return get_value(KEY_MACH); }
    int get_count() const { return vars_.get_count(); }
    int get_entry(int index, const char** name_out, const char** value_out) const
    {
        return vars_.get_entry(index, name_out, value_out);
    }
    static int is_true(const char* value) { return get_vars::is_true(value); }

    // get_vars::set_variable with the same mode bits: 0, or 1 when refused
    // (a bad name or value; an invalid PCONFIG_NAME or PCONFIG_GROUP). A new
    // PCONFIG_NAME of an unnamed record makes it named; nullptr for it
    // changes nothing.
    int set_value(const char* name, const char* value, int mode = 0);

    int is_system() const { return system_; }
    void set_system(int flag) { system_ = flag != 0 ? 1 : 0; }
    int is_unnamed() const { return unnamed_; }
    // The registry's persistent flag: 1 when the record is stored in its file.
    int is_persistent() const;

    // A reference to another record: none for an empty or unset variable;
    // the value when it holds ':'; else PCONFIG_MACH ":" value.
    std::optional<std::string> get_ref_value(const char* name) const;
    // Stores id as group/name when it names this record's machine, else as
    // machine:group/name. Result as set_value.
    int set_ref_value(const char* name, const char* id, int mode = 0);
    // Copies other's variables except the five PCONFIG_ keys; without
    // MERGE_REPLACE only where this record has no value. mode is passed to
    // set_variable (get_vars::MODE_DEFAULT: copies are default values).
    int merge(const pconfig& other, int mode);
    // Trims the value and folds inner runs of white space into one blank.
    int squeeze_value(const char* name);
    // In each blank-separated word "machine:rest" whose machine is the same
    // host as old_machine, the machine becomes new_machine (nullptr: the
    // machine and its ':' go).
    int replace_machine_ref(const char* name, const char* old_machine, const char* new_machine);
    // Writes "NAME=value\nexport NAME\n" for every variable into the file
    // target ("machine:path", no ':' = local), mode 0700: 0 or 1. The values
    // are quoted as quote_value() has it, so sourcing the file runs nothing;
    // the file is created and must not exist (1 when it does).
    int write_exports(const char* target);

    pcid_mgr* get_registry() const { return registry_; }
    // The id the object was loaded with, or nullptr for a new record.
    const char* get_loaded_id() const { return loaded_id_ ? loaded_id_->c_str() : nullptr; }
    // The variable table, for subclasses and the registry.
    get_vars& variables() { return vars_; }
    const get_vars& variables() const { return vars_; }

private:
    // Points the table at the registry's file of this record: false when
    // the record names no file.
    bool take_file();

    std::optional<std::string> loaded_id_;
    pcid_mgr* registry_;
    std::string id_buffer_;
    std::string dispname_buffer_;
    // Machine of the record's file as the registry names it; the table's
    // own machine is left empty for this machine.
    std::string file_machine_;
    get_vars vars_;
    std::unique_ptr<get_vars> backups_[BACKUPS];
    int system_ = 0;
    int unnamed_ = 0;
};
