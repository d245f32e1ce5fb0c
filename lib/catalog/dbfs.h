// The catalog file engine: plain functions over one handle per open catalog
// file (layout in dbfs_format.h).
//
// Results are 0 for success; 1 means "not there" (missing key, entry not
// listed by its parent, nothing done); negative results are failures:
// DBFS_NOT_OPENED .. DBFS_UNFINISHED from open, DBFS_DAMAGED for a file that
// does not parse (offsets outside the file, names without terminator, slot
// tables that are too large, entries whose parent does not list them) and
// DBFS_IO for failed reads, writes and decompression. No input file makes
// the engine crash, loop or read outside its buffers.
//
// The bytes on disk are those of the plain algorithm: new entries and
// continuations are appended in creation order, changed clusters are
// rewritten in place, and the user block is written at the end at close.
//
// Memory is bounded by the cache, whatever the size of the catalog: a
// handle keeps at most DBFS_CACHE_SIZE clusters (environment; default
// 20000; a leading '"' is skipped) besides the root and those in use at the
// moment, reused least recently used first and written back when changed;
// name indexes of large directories within a budget of 64 slots per
// cluster of the cache; and the file's block cache (dbfs_file.h). At most
// five descriptors are open per process, whatever the number of open
// catalogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr int DBFS_NOT_OPENED = -1;
constexpr int DBFS_SHORT_HEADER = -2;
constexpr int DBFS_NOT_CATALOG = -3;
constexpr int DBFS_UNFINISHED = -4;
constexpr int DBFS_DAMAGED = -5;
constexpr int DBFS_IO = -6;
constexpr int DBFS_BAD_KEY = -7;  // longer than dbfs_format::MAX_KEY

struct dbfs_state;

// One open catalog file, from dbfs_open/dbfs_create to dbfs_close.
struct dbfs_handle {
    dbfs_handle();
    ~dbfs_handle();  // closes the file when still open
    dbfs_handle(const dbfs_handle&) = delete;
    dbfs_handle& operator=(const dbfs_handle&) = delete;
    bool is_open() const { return state != nullptr; }
    std::unique_ptr<dbfs_state> state;
};

int dbfs_open(const std::string& file, dbfs_handle& h);
// Creates or truncates file (mode 0700).
int dbfs_create(const std::string& file, int key_bytes, int slots, int data_size, dbfs_handle& h);
// Writes everything back and ends the handle; DBFS_IO when a write failed.
int dbfs_close(dbfs_handle& h);

// Keys are '/'-separated names; empty components are ignored; at most
// dbfs_format::MAX_KEY bytes. The empty key is the root.
int dbfs_put(dbfs_handle& h, const std::string& key, const void* data, int leaf);
int dbfs_get(dbfs_handle& h, const std::string& key, void* data_out);
int dbfs_delete(dbfs_handle& h, const std::string& key);
int dbfs_key_entry(dbfs_handle& h, const std::string& key, uint32_t& number);
// An entry by number: its data record, parent number and name. 1 when the
// number names no entry that its parent lists (removed, stale, not an entry).
int dbfs_getentry(dbfs_handle& h, uint32_t number, void* data_out, uint32_t* parent_out,
                  std::string* name_out);

int dbfs_data_size(const dbfs_handle& h);
// A null buffer removes the block; more than 65535 bytes is refused (1).
int dbfs_set_user_block(dbfs_handle& h, const void* buffer, size_t length);
size_t dbfs_user_block_length(const dbfs_handle& h);
// Copies at most max bytes of the user block; returns the number copied.
size_t dbfs_get_user_block(const dbfs_handle& h, void* buffer, size_t max);

// Compressed files. dbfs_uncompress restores the plain file under its name
// (times kept) and reopens every handle of it; the original stays as it was
// unless the decompressor succeeded and its result is the catalog.
int dbfs_is_compressed(const std::string& file);
bool dbfs_handle_compressed(const dbfs_handle& h);
int dbfs_uncompress(dbfs_handle& h);
// Stores a closed catalog file compressed (compress(1) format); 1 when not
// done (too small, not a catalog, already compressed, compressor failed).
int dbfs_compress(const std::string& file);

// A depth-first walk below one entry: each entry before those below it,
// the children of an entry in slot order. The walk holds entry numbers and
// file offsets, never clusters, so it goes on correctly while the catalog
// is searched and changed between its steps. One walk at a time per
// handle: starting a walk ends the one before (its next step returns 1).
struct dbfs_cursor {
    struct frame {
        uint32_t dir;      // entry number of the directory being scanned
        uint32_t cluster;  // offset of the chain cluster being scanned
        uint32_t slot;     // next slot there
        int visit;         // visited index of the directory
        size_t path_len;   // length of the path up to this directory
        // The engine's own: where the cluster was cached, checked before use.
        const void* hint = nullptr;
        uint64_t generation = 0;
    };
    std::vector<frame> stack;
    bool active = false;
    bool done = false;
    uint32_t entry = 0;  // current entry
    bool entry_is_node = false;
    std::string name;    // current entry's name
    std::string path;    // "/a/b" relative to the start entry
    std::vector<uint8_t> data;  // current entry's record while the catalog is unchanged
    uint64_t data_version = 0;
    int visit = -1;         // visited index of the current entry
    int parent_visit = -1;  // and of its parent (-1 for the start entry)
    uint64_t serial = 0;    // which walk of the handle this is
};
// Places the cursor on key's entry; 1 when the key is missing.
int dbfs_walk_start(dbfs_handle& h, const std::string& key, dbfs_cursor& c);
// Steps to the next entry, entering the current entry's children unless
// skip_children; 0 when an entry was reached, 1 at the end of the walk.
int dbfs_walk_next(dbfs_handle& h, dbfs_cursor& c, bool skip_children);
// The data record of the cursor's current entry.
int dbfs_walk_data(dbfs_handle& h, const dbfs_cursor& c, void* data_out);

// What a walk knows of an entry it reached. Every entry the walk stands on
// (the current one and the directories above it up to the start entry) has
// a visited index, valid until the walk leaves it.
struct dbfs_visit {
    int index = -1;          // visited index of the entry
    int parent = -1;         // visited index of its parent, -1 for the start entry
    std::string_view path;   // in a callback: the path below the start entry
    dbfs_handle* handle = nullptr;
    uint32_t entry = 0;      // entry number
};
// Walks with a callback(name, data, visit): result 1 ends the walk (which
// then returns 1), 2 skips the entries below a node.
using dbfs_callback = std::function<int(const std::string& name, const uint8_t* data, const dbfs_visit& visit)>;
int dbfs_walk_all(dbfs_handle& h, int ignored, const dbfs_callback& cb);
int dbfs_walk_key(dbfs_handle& h, const std::string& key, int ignored, const dbfs_callback& cb);
// An entry the current walk stands on, by visited index: its name, data
// record (data_out may be null) and visit (index, parent's index, entry
// number). 0, or 1 when the index names no entry the walk stands on.
int dbfs_visit_info(dbfs_handle& h, int index, std::string& name_out, void* data_out, dbfs_visit& info_out);

// Debug listing of the directory chains in memory, to standard error.
void dbfs_dump(const dbfs_handle& h);
