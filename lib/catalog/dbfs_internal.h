// What the engine's files share: the in-memory state of one open catalog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/dbfs.h"
#include "catalog/dbfs_file.h"
#include "catalog/dbfs_format.h"

// One directory: a node entry's whole chain of clusters, held in memory
// from its first use to the end of the handle. Slot arrays run across the
// chain: slot position p lives in cluster p / n at index p % n.
struct dbfs_dir {
    uint32_t number = 0;        // entry number = offset of the first cluster
    uint32_t parent_field = 0;  // parent field of every cluster of the chain
    bool named = false;         // false for the root
    std::string rest;           // name rest as stored (named only)
    std::vector<uint8_t> data;  // data record (named only; zeros for the root)
    std::vector<uint32_t> offsets;  // offset of each chain cluster
    std::vector<uint32_t> parents;  // parent field of each chain cluster
    std::vector<uint8_t> dirty;     // per chain cluster
    std::vector<uint32_t> child;
    std::vector<uint8_t> keys;
    std::vector<uint8_t> sums;
    // What is known of each slot's child, so that a lookup need not search
    // the directories for it: its directory once loaded, or that it is a leaf.
    std::vector<dbfs_dir*> child_dir;
    std::vector<uint8_t> child_leaf;
    uint32_t continuation = 0;  // continuation offset of the last cluster read
    bool chain_complete = false;

    // Name index over the used slots: open addressing on a hash of each
    // child's full name; entries hold position + 1.
    bool indexed = false;
    std::vector<uint32_t> slot_hash;  // per slot position
    std::vector<uint32_t> table;
    size_t table_used = 0;
    // child entry number -> slot position, built for lookups by number.
    bool by_number_built = false;
    std::unordered_map<uint32_t, uint32_t> by_number;
};

// A named cluster as read from the file.
struct dbfs_named {
    uint32_t offset = 0;
    bool leaf = false;
    std::string rest;
    std::vector<uint8_t> data;
    uint32_t parent = 0;  // leaf: its parent; node: the slot table's parent field
    std::vector<uint8_t> table;  // node: the slot table bytes
};

struct dbfs_state {
    explicit dbfs_state(const std::string& name) : file(name) {}
    dbfs_file file;
    unsigned key_bytes = 0, slots = 0, data_size = 0;
    bool name_sums = false;
    bool compressed = false;
    std::vector<uint8_t> user_block;
    bool user_block_changed = false;
    uint64_t size_at_open = 0;
    std::unordered_map<uint32_t, std::unique_ptr<dbfs_dir>> dirs;
    uint64_t version = 1;  // counts changes of entries, for cursors' copies

    // The last directory prefix resolved (raw key text) and its entry.
    std::string cached_prefix;
    dbfs_dir* cached_dir = nullptr;  // null: no cache

    size_t table_size() const { return dbfs_format::slot_table_size(key_bytes, slots, name_sums); }
};

// Engine internals used by the walk and compression files.
namespace dbfs_impl {

// Reports a damaged file once per call site and returns DBFS_DAMAGED.
int damaged(dbfs_state& s, uint64_t offset, const char* what);
// Reads the named cluster at offset (bounded; DBFS_DAMAGED when it does not parse).
int read_named(dbfs_state& s, uint32_t offset, dbfs_named& out);
// The directory of a node entry, its chain read completely.
int get_dir(dbfs_state& s, uint32_t number, dbfs_dir*& out);
// The full name stored for slot position pos of dir (key bytes + child's rest).
int slot_name(dbfs_state& s, dbfs_dir& dir, uint32_t pos, std::string& name, dbfs_named* child);
// How far a key resolves: the deepest existing entry and the components
// left below it.
struct dbfs_path {
    struct component {
        size_t start, length;  // in the key text
    };
    std::vector<component> components;
    size_t resolved = 0;         // components found
    uint32_t entry = 0;          // deepest entry found (the root when none)
    dbfs_named named;            // its cluster (not for the root)
    dbfs_dir* parent = nullptr;  // the directory that lists it
    uint32_t pos = 0;            // its slot position there
};
// DBFS_BAD_KEY for a key longer than MAX_KEY.
int resolve(dbfs_state& s, const std::string& key, dbfs_path& p, bool use_cache);
// The whole key's entry (after making the file plain); 1 when missing.
int find_entry(dbfs_state& s, const std::string& key, dbfs_path& p, bool use_cache);
// Makes the file plain before an operation that needs the tree.
int need_tree(dbfs_state& s);
int uncompress_state(dbfs_state& s);
int load_root(dbfs_state& s);
// A named entry's cluster, from its directory in memory when it has one.
int entry_info(dbfs_state& s, uint32_t number, dbfs_named& out);
// The directory of slot pos's child (read when needed): 0, 1 for a leaf.
int child_dir(dbfs_state& s, dbfs_dir& d, uint32_t pos, dbfs_dir*& out);
// Forgets what was known of slot pos's child (removed or reused).
void forget_child(dbfs_dir& d, uint32_t pos);
// Finds child x of d: 0 with its slot position and cluster, 1 when missing.
int lookup(dbfs_state& s, dbfs_dir& d, const std::string& x, uint32_t& pos, dbfs_named& child);
void index_add(dbfs_dir& d, uint32_t pos, const std::string& name);
std::string key_part(const dbfs_state& s, const dbfs_dir& d, uint32_t pos);
uint32_t name_hash(const char* p, size_t n);
uint8_t name_sum(const std::string& name);
// RAII acquisition of the descriptor.
struct acquired {
    explicit acquired(dbfs_state& s) : f(s.file), ok(s.file.acquire()) {}
    ~acquired() {
        if (ok) f.release();
    }
    dbfs_file& f;
    bool ok;
};
std::vector<dbfs_state*>& open_states();

}  // namespace dbfs_impl
