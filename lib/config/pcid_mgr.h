// The record registry: every configuration record a process has seen on
// any machine, by id and file, with the one shared object of each loaded
// record and how many holders use it.
//
// A machine's records are found by scanning its system and user record
// directories (VORN_SYS_PCONF and VORN_USER_PCONF of its base
// configuration; "/usr/lib/vorn/system/pconfig" when unset), one machine
// and group at a time on first need: locally by reading the directories,
// elsewhere through "/usr/lib/vorn/bin/vorn.uci -pcidmgr machine:group/",
// which prints "id file number" per record (number non-zero for the system
// directory) and then "//EOF". A record of group g and name n lies in
// <dir>/g/n; the user directory is scanned last, so it wins.
//
// Records tell the registry when they are loaded, saved and deleted
// (notify). Internal inconsistencies (an unknown object, a duplicate load,
// a negative use count, an act other than 1 to 3) print an "ixerr" message
// and end the process with exit status 44.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class pconfig;

// A parsed record id machine:group/name.
struct pcid {
    std::string machine;  // lower case; the local host when the id has none
    std::string group;    // '/' runs folded, no leading or trailing '/'
    std::string name;     // may be empty
    // nullptr gives three empty texts. With add_slash a '/' is appended to
    // the text after the machine first (so "m:vjob" is a group).
    explicit pcid(const char* id, bool add_slash = false);
    // The scan key "machine:group/".
    std::string key() const;
    // "machine:group/name" ("machine:name" for an empty group).
    std::string full() const;
    // The group is a safe group and the name a valid record name
    // (record_names.h), so the id can name a file.
    bool is_safe() const;
};

class pcid_mgr {
public:
    enum notify_act : int { NOTIFY_SAVE = 1, NOTIFY_LOAD = 2, NOTIFY_DELETE = 3 };
    // Directory used when a machine sets neither record directory.
    static constexpr const char* DEFAULT_DIR = "/usr/lib/vorn/system/pconfig";

    // Runs the library start-up and scans "<local host>:defaults".
    pcid_mgr();
    // Scans key instead.
    explicit pcid_mgr(const char* key);
    pcid_mgr(const pcid_mgr&) = delete;
    pcid_mgr& operator=(const pcid_mgr&) = delete;

    // The loaded object of id with one more use; nullptr for no id, a
    // record not listed, or listed but not loaded.
    pconfig* get_pconfig(const char* id);
    // Gives back one use: 0, or 1 when the object is not listed. A record
    // never saved is forgotten at 0 uses; a stored one stays loaded.
    int free_pconfig(pconfig* object);
    // One more use of an object the registry holds: 0, or 1 when not listed.
    int add_use(pconfig* object);
    int is_persistent(const pconfig* object);
    // "machine:path" of the record's file, empty when its id is none or
    // not safe.
    std::string get_file(pconfig* object);
    // act 1 save: 0 accepted, 1 refused (no id, not listed). The entry takes
    // the object's id and file; a file it had before is kept aside as stale
    // until finish_save().
    // act 2 load: 0, or 1 for a new record without id.
    // act 3 delete: removes the record's file; 0, or 1 when not stored.
    int notify(pconfig* object, int act);
    // After a successful write of the object's file: removes the stale file
    // of a move, if any.
    void finish_save(pconfig* object);
    // The file a move left behind, to read comments from; empty when none.
    std::string stale_file(const pconfig* object);
    // The object is being deleted: its entry forgets it (the file stays
    // listed) or, for a record never stored, dies.
    void forget(pconfig* object);

    // Records of machine:group (no machine = local host).
    int count_group(const char* machine_group);
    // The n-th record (from 0) of machine:group, without scanning: 0, or 1
    // when there are no more. id_out is valid until the next call.
    int get_nth(const char* machine_group, int n, const char** id_out, std::string* file_out = nullptr,
                int* system_out = nullptr);
    // Files a local record under new_id (its name and group change, the
    // file moves, comments kept): 0 or 1 ("Unable to copy" on failure).
    int copy_as_file(pconfig* object, const char* new_id);

    // Building blocks.
    int rescan(const char* key);
    void set_dirs(const char* machine, const char* system_dir, const char* user_dir);
    int scan_dir(const char* machine, const char* dir, const char* group, int system);
    int scan_remote(const char* machine, const char* key);
    int find(const char* id);
    int find_object(const pconfig* object);
    int add_entry(const char* id, const char* file, pconfig* object, int system, int persistent);

private:
    struct entry {
        pconfig* object = nullptr;
        std::unique_ptr<pcid> id;
        std::string file;  // empty: none
        std::string stale_file;
        int system = 0;
        int uses = 0;
        int persistent = 0;
        int deleted = 0;
        int removed = 0;
    };
    struct dirs_record {
        std::string machine;
        std::optional<std::string> system_dir, user_dir;
    };
    void initialise(const std::string& key);
    bool matches(const entry& e, const pcid& id, bool group_only) const;
    void ensure_group(const pcid& id);
    const dirs_record* dirs_of(const std::string& machine) const;
    void list_record(const std::string& id, const std::string& file, int system);
    int notify_save(pconfig* object);
    int notify_load(pconfig* object);
    int notify_delete(pconfig* object);
    // Removes a "machine:path" file on its machine (default_machine when the
    // name has none); failures are not reported.
    void remove_file(const std::string& file, const char* default_machine);

    std::vector<entry> entries_;
    std::vector<dirs_record> dirs_;
    std::vector<pcid> scanned_;
    std::string nth_buffer_;
};

// The process-wide registry, made on first use.
pcid_mgr& the_pcid_mgr();
