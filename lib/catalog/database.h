// Catalog databases: one entry per archived name, arranged as a tree of
// '/'-separated names, each with a data record of a fixed size (0 to 255
// bytes per database), and one free-form user block per database (for
// archive catalogs, the archive label).
//
// Keys: empty components are ignored (/a//b/ and a/b are the same entry),
// the empty key is the root (no name, zero data), a key is at most 4999
// bytes. Entry numbers are unique, stable while the entry exists, and the
// root's parent number is 0.
//
// Results are an int: 0 success, non-zero failure (1 "missing" where said),
// unless said otherwise.
//
// Database names are "machine:name part" (machine lower-cased; without ':'
// the local host). A name part beginning with "archive(" is an archive
// catalog ("%s:archive(%s)", machine and catalog file path); any other name
// part is the path of a catalog file on that machine: opened by the local
// engine on this machine (dbfs_database), else through `vorn.dbserve` on
// the machine (rmt_database).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A walk position; each object has one cursor, so the value only travels.
using db_cursor = int;

class database {
public:
    virtual ~database();

    virtual int open(const std::string& name) = 0;
    virtual int create(const std::string& name, int data_size) = 0;
    // Every change is on disk afterwards.
    virtual int close() = 0;
    // Missing entries along the key are made (those in the middle as nodes
    // with a zeroed record); an existing entry gets its record replaced and
    // keeps its leaf flag.
    virtual int put(const std::string& key, const void* data, int leaf) = 0;
    // Copies the record when data_out is not null; 1 when the key is missing.
    virtual int get(const std::string& key, void* data_out) = 0;
    // 1 when missing; the entries below a removed entry become unreachable.
    virtual int remove(const std::string& key) = 0;
    // A null buffer removes the block; at most 65535 bytes.
    virtual int set_user_block(const void* buffer, size_t length) = 0;
    // The user block (empty when there is none).
    virtual int get_user_block(std::vector<uint8_t>& block) = 0;
    // Places the cursor on key's entry for a walk below it; 1 when missing.
    virtual int find(const std::string& key, db_cursor* cursor) = 0;
    // The name of the current entry; valid until the next step.
    virtual int cursor_key(const char** name, db_cursor cursor) = 0;
    // The path of the current entry below the find entry ("/etc/passwd").
    virtual int cursor_path(const char** path, db_cursor cursor) = 0;
    virtual int cursor_data(void* data_out, db_cursor cursor) = 0;
    // Depth first, each entry before those below it; without recursive
    // the entries below the current node are passed over (except on the
    // first step after find). 0 when an entry was reached, non-zero at the
    // end of the walk.
    virtual int next(db_cursor cursor, int recursive) = 0;
    virtual int free_cursor(db_cursor cursor) = 0;
    // Bytes of every data record (not a status).
    virtual int data_size() = 0;
    // An entry by number: data record (when data_out), parent number and
    // name. Non-zero for a number that names no entry (removed, stale).
    virtual int get_entry(uint32_t number, void* data_out, uint32_t* parent, std::string* name) = 0;

    // The shared object of a database name, with one more reference; opened
    // (or created, with create set) by its first reference. Null when that
    // fails. Objects stay listed for the life of the process; a released
    // one is reopened by the next get_database of its name.
    static database* get_database(const std::string& name, int create, int data_size);

    // Archive catalogs are made by the part that knows their labels; it
    // registers its maker here (nothing else in this library names it).
    using archive_maker = database* (*)();
    static void set_archive_maker(archive_maker maker);

    // One more reference; the first opens or creates. 1 when that failed
    // (the reference is then not taken), else 0.
    int acquire();
    // One reference less; the last closes. Nothing on a closed object.
    void release();
    // True when key exists and at least one entry lies below it.
    bool has_children(const std::string& key);

    const std::string& get_name() const { return name_; }
    const std::string& get_machine() const { return machine_; }
    int reference_count() const { return references_; }
    // What get_database sets on a new object (also for objects made
    // directly, as the catalog server's tests and benchmark do).
    void set_identity(const std::string& machine, const std::string& name, int create, int data_size);

protected:
    database() = default;
    database(const database&) = delete;
    database& operator=(const database&) = delete;

private:
    int open_or_create();

    std::string name_;     // the name part; archive catalogs: the whole name
    std::string machine_;  // lower-cased
    int references_ = 0;
    database* next_ = nullptr;
    int create_request_ = 0;
    int create_data_size_ = 0;
};
