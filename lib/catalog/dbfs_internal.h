// What the engine's files share: the in-memory state of one open catalog.
//
// Memory is bounded whatever the size of the catalog:
//   - a cache of cluster copies, reused least recently used first, holding
//     at most DBFS_CACHE_SIZE clusters besides the root and the clusters
//     pinned at the moment (a pinned cluster is never reused);
//   - name indexes of large directories, so that a lookup in a directory
//     of a million entries does not scan its chain, holding at most
//     INDEX_SLOTS_PER_CLUSTER slots per cluster of the cache in all;
//     the least recently used index goes first;
//   - the visited-entry table of the walk, as deep as the walk;
//   - the file's block cache and append buffer (dbfs_file.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/dbfs.h"
#include "catalog/dbfs_file.h"
#include "catalog/dbfs_format.h"

// The in-memory copy of one cluster.
struct dbfs_cluster {
    // The recent list (every cluster but the root): older is towards the
    // least recently used end.
    dbfs_cluster* older = nullptr;
    dbfs_cluster* newer = nullptr;
    uint32_t offset = 0;        // 0: the structure holds no cluster
    uint32_t own = 0;           // entry number of its chain (its first cluster's offset)
    uint32_t continuation = 0;  // nodes
    uint32_t parent = 0;        // parent field (leaf: after the data; node: in the table)
    int pins = 0;
    bool dirty = false;
    bool named = false;  // an entry's first cluster (not the root, not a continuation)
    bool leaf = false;
    bool indexed = false;  // a directory's index was seen (a hint: false does not mean none)
    std::string rest;    // named clusters: the name rest as stored
    // One allocation: child offsets (n), data record (ds), key bytes (kb * n),
    // name sums (n); sized by the header.
    std::unique_ptr<uint32_t[]> memory;
    uint32_t* child = nullptr;
    uint8_t* data = nullptr;
    uint8_t* keys = nullptr;
    uint8_t* sums = nullptr;
    // Where the cached child of each slot and the chain's next cluster were
    // last seen, so that following them needs no search. A structure that
    // was reused since holds another offset: a link is used only after its
    // target's offset (and role) is checked.
    std::unique_ptr<dbfs_cluster*[]> kids;
    dbfs_cluster* next_link = nullptr;
    uint64_t used_at = 0;  // the cache's clock at the last move to the recent end
};

// Name index of one large directory: the offsets of its chain clusters and,
// per slot position p (cluster p / n, index p % n), the child offset and a
// hash of the child's whole name, with an open-addressing table over the
// hashes.
struct dbfs_index {
    uint32_t dir = 0;
    std::vector<uint32_t> chain;
    std::vector<uint32_t> child;  // EMPTY_CHILD, REMOVED_CHILD or an offset
    std::vector<uint32_t> hash;   // 0 for empty and removed slots
    std::vector<uint32_t> table;  // position + 1; 0 free
    size_t table_used = 0;
    std::vector<dbfs_cluster*> cached;  // per chain cluster: where it was last seen
    dbfs_index* older = nullptr;
    dbfs_index* newer = nullptr;
    size_t slots() const { return child.size(); }
};

// One entry of the visited-entry table.
struct dbfs_visited {
    int uses = 0;        // 0: free
    uint32_t offset = 0; // entry number
    int parent = -1;     // visited index of its parent, -1 for the walk's start
    std::string name;
};

struct dbfs_state {
    explicit dbfs_state(const std::string& name);
    ~dbfs_state();
    dbfs_state(const dbfs_state&) = delete;
    dbfs_state& operator=(const dbfs_state&) = delete;

    dbfs_file file;
    unsigned key_bytes = 0, slots = 0, data_size = 0;
    bool name_sums = false;
    bool compressed = false;
    std::vector<uint8_t> user_block;
    bool user_block_changed = false;
    uint64_t size_at_open = 0;
    uint64_t version = 1;  // counts changes of entries, for cursors' copies
    bool failed = false;   // a write-back failed: close reports DBFS_IO

    // Cluster cache.
    size_t cache_limit = 0;  // DBFS_CACHE_SIZE
    std::vector<std::unique_ptr<dbfs_cluster>> clusters;
    dbfs_cluster* root = nullptr;
    dbfs_cluster* oldest = nullptr;
    dbfs_cluster* newest = nullptr;
    uint64_t clock = 0;
    uint64_t generation = 0;  // grows when every cluster is dropped
    // offset -> cluster, open addressing with linear probing; the offsets
    // (0: free) apart from the clusters, so that a probe reads little.
    std::vector<uint32_t> map_offsets;
    std::vector<dbfs_cluster*> map_clusters;
    size_t map_used = 0;
    // A leaf read on the way of a lookup or a walk, not taken into the cache
    // (most entries are leaves, read once); valid until the next read.
    dbfs_cluster scratch;

    // Name indexes.
    std::unordered_map<uint32_t, std::unique_ptr<dbfs_index>> indexes;  // by directory
    dbfs_index* index_oldest = nullptr;
    dbfs_index* index_newest = nullptr;  // also the one asked for last
    size_t index_slots = 0;   // slots of all indexes
    size_t index_budget = 0;  // at most this many
    std::vector<uint32_t> unindexable;  // directories larger than the budget

    // Key cache: the last directory prefix resolved (raw key text) and the
    // first cluster of that directory, pinned while it is the cache.
    std::string cached_prefix;
    dbfs_cluster* cached_dir = nullptr;

    // Where the last lookup that scanned a whole chain without finding its
    // name ended: the next insert into that directory starts from there.
    uint32_t tail_dir = 0, tail_cluster = 0;
    // Work buffers: a zero data record, the bytes of a cluster to write.
    std::vector<uint8_t> zeros, bytes;

    // Visited-entry table of the walk (16 entries at first, grown by 16).
    std::vector<dbfs_visited> visited;
    uint64_t walk_serial = 0;

    size_t table_size() const { return dbfs_format::slot_table_size(key_bytes, slots, name_sums); }
};

namespace dbfs_impl {

// Chains longer than this many clusters get a name index.
constexpr size_t INDEX_MIN_CLUSTERS = 8;
constexpr size_t INDEX_SLOTS_PER_CLUSTER = 64;
constexpr size_t DEFAULT_CACHE_SIZE = 20000;

// Reports a damaged file and returns DBFS_DAMAGED.
int damaged(dbfs_state& s, uint64_t offset, const char* what);

// --- Cluster cache (dbfs_cache.cpp) ---

// Sets up an empty cache sized by DBFS_CACHE_SIZE and the root structure.
void cache_init(dbfs_state& s);
// Drops every cluster but the root (nothing is written), every index and
// the key cache.
void cache_forget(dbfs_state& s);
dbfs_cluster* cache_find(dbfs_state& s, uint32_t offset);
// A structure to fill: a new one while the cache has room, else the least
// recently used unpinned one (written back first when dirty), else a new
// one. It is unpinned, the most recent, holds no cluster and is not listed.
dbfs_cluster* cache_take(dbfs_state& s);
// Lists a filled structure under its offset.
void cache_enter(dbfs_state& s, dbfs_cluster* c);
// Gives a taken structure back unfilled (its load failed).
void cache_drop(dbfs_state& s, dbfs_cluster* c);
void cache_use(dbfs_state& s, dbfs_cluster* c);   // pin, most recent
void cache_done(dbfs_cluster* c);                 // unpin
// Most recent; a cluster among the most recent quarter stays where it is.
void cache_touch(dbfs_state& s, dbfs_cluster* c);
// Remembers where the child of slot i of holder and the cluster after c in
// its chain are cached.
void link_child(dbfs_cluster* holder, unsigned i, dbfs_cluster* child);
void link_chain(dbfs_cluster* c, dbfs_cluster* next);
// Writes c at its offset when dirty; false when the write failed.
bool cache_write(dbfs_state& s, dbfs_cluster* c);
// Writes every dirty cluster; false when a write failed.
bool cache_flush(dbfs_state& s);

// The cluster at offset, from the cache or read into it. named: an entry's
// first cluster; else a continuation (or the root). own: the entry number
// of the chain (named clusters: their own offset). 0, or DBFS_DAMAGED when
// it does not parse or is cached in another form.
int load(dbfs_state& s, uint32_t offset, bool named, uint32_t own, dbfs_cluster*& out);
// Reads the cluster at offset into out without caching it.
int parse(dbfs_state& s, uint32_t offset, bool named, dbfs_cluster& out);
// A structure with arrays sized by the header, holding nothing.
void cluster_arrays(const dbfs_state& s, dbfs_cluster& c);
// The bytes of c as they are on disk.
void cluster_bytes(const dbfs_state& s, const dbfs_cluster& c, std::vector<uint8_t>& out);

// --- RAII pin ---
struct pinned {
    pinned(dbfs_state& s, dbfs_cluster* c) : c(c) {
        if (c) cache_use(s, c);
    }
    ~pinned() {
        if (c) cache_done(c);
    }
    pinned(const pinned&) = delete;
    pinned& operator=(const pinned&) = delete;
    dbfs_cluster* c;
};

// --- Directories (dbfs_tree.cpp) ---

// The continuation of chain cluster c, checked (after c, same chain).
int next_in_chain(dbfs_state& s, dbfs_cluster* c, dbfs_cluster*& out);
// The child of slot i of chain cluster holder, checked to be a real entry of
// the chain (after holder, naming the chain as its parent). A leaf that is
// not cached may come as s.scratch (valid until the next read): pass it to
// cache_adopt before changing it or keeping it.
int child_of(dbfs_state& s, dbfs_cluster* holder, unsigned i, dbfs_cluster*& out);
// c itself when it is cached; s.scratch moved into the cache.
dbfs_cluster* cache_adopt(dbfs_state& s, dbfs_cluster* c);
// The full name of slot i of holder whose child is child.
std::string slot_name(const dbfs_state& s, const dbfs_cluster* holder, unsigned i, const dbfs_cluster* child);
std::string key_part(const dbfs_state& s, const dbfs_cluster* holder, unsigned i);
uint8_t name_sum(const std::string& name);

// A child found in a directory: the chain cluster whose slot lists it, the
// slot there and the child's cluster (both pinned by the caller if kept).
struct found_child {
    dbfs_cluster* holder = nullptr;
    unsigned slot = 0;
    dbfs_cluster* child = nullptr;
};
// Child x of the directory whose first cluster is dir: 0, 1 when missing.
int lookup(dbfs_state& s, dbfs_cluster* dir, const std::string& x, found_child& out);
// Appends a new entry named name below dir; out is its cluster when it is a
// node (cached, for what goes below it), else null. number: its offset.
int insert(dbfs_state& s, dbfs_cluster* dir, const std::string& name, bool leaf, const uint8_t* data,
           uint32_t& number, dbfs_cluster*& out);
// Marks slot i of holder removed.
void remove_slot(dbfs_state& s, dbfs_cluster* holder, unsigned i);

// How far a key resolves: the deepest entry found and the components left.
struct dbfs_path {
    struct component {
        size_t start, length;  // in the key text
    };
    std::vector<component> components;
    size_t resolved = 0;            // components found
    dbfs_cluster* entry = nullptr;  // the deepest entry's cluster (the root when none)
    found_child last;               // where it is listed (holder null for the root)
};
// DBFS_BAD_KEY for a key longer than MAX_KEY. The clusters of p stay in the
// cache until the next load; pin what is kept longer.
int resolve(dbfs_state& s, const std::string& key, dbfs_path& p, bool use_cache);
// The whole key's entry (after making the file plain); 1 when missing.
int find_entry(dbfs_state& s, const std::string& key, dbfs_path& p, bool use_cache);
void clear_key_cache(dbfs_state& s);
void set_key_cache(dbfs_state& s, const std::string& key, size_t length, dbfs_cluster* dir);

// --- Name indexes (dbfs_index.cpp) ---

dbfs_index* index_of(dbfs_state& s, uint32_t dir);
// Builds the index of the directory whose first cluster is dir, when its
// chain is long enough and the budget allows; null when not built.
dbfs_index* index_build(dbfs_state& s, dbfs_cluster* dir, int& error);
// Child x through the index: 0, 1 when missing.
int index_lookup(dbfs_state& s, dbfs_index& ix, const std::string& x, found_child& out);
void index_add(dbfs_state& s, dbfs_index& ix, uint32_t position, const std::string& name, uint32_t child);
// Adds a continuation to the index; null when the index was dropped for
// want of room (the directory is scanned from then on).
dbfs_index* index_add_cluster(dbfs_state& s, dbfs_index* ix, uint32_t offset);
void index_remove(dbfs_index& ix, uint32_t position);
void index_forget_all(dbfs_state& s);
uint32_t name_hash(const char* p, size_t n);

// --- The rest ---

// Makes the file plain before an operation that needs the tree.
int need_tree(dbfs_state& s);
int uncompress_state(dbfs_state& s);
int load_root(dbfs_state& s);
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
