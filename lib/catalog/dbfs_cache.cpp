// The cluster cache: copies of clusters, found by offset, reused least
// recently used first; pinned clusters are never reused. A dirty cluster is
// written back when its structure is reused and at close.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalog/dbfs_internal.h"

using namespace dbfs_format;

namespace dbfs_impl {

namespace {

// The limit comes from DBFS_CACHE_SIZE when it is set. Zero, a negative number or text without
// leading digits gives 1, not the default, so there is room for at least one cluster.
size_t cache_size_from_environment() {
    const char* text = getenv("DBFS_CACHE_SIZE");
    if (!text) return DEFAULT_CACHE_SIZE;
    // The value may still carry its quotes: the opening one is skipped here, and atol stops at the
    // closing one.
    if (*text == '"') ++text;
    long n = atol(text);
    return n > 0 ? size_t(n) : 1;
}

// The product wraps modulo 2^32. The mask acts as a modulus only because the table size is a power
// of two: it starts at 64 and map_grow doubles it. Offset 1 in a table of 64 goes to slot 51.
size_t hash_offset(uint32_t offset, size_t mask) { return size_t((offset * 2654435761u) >> 7) & mask; }

void map_grow(dbfs_state& s);

// Offset 0 marks a free slot, so c->offset must be set and nonzero before the call. An offset that
// is already present is not noticed and would get a second entry.
void map_insert(dbfs_state& s, dbfs_cluster* c) {
    // Keeps the table at most half full, so the probe loops meet a free slot and end: 64 slots
    // take 32 clusters, and the 33rd doubles the table first. Growing changes the mask, so it
    // comes before the hash.
    if ((s.map_used + 1) * 2 > s.map_offsets.size()) map_grow(s);
    const size_t mask = s.map_offsets.size() - 1;
    size_t i = hash_offset(c->offset, mask);
    while (s.map_offsets[i]) i = (i + 1) & mask;
    s.map_offsets[i] = c->offset;
    s.map_clusters[i] = c;
    ++s.map_used;
}

void map_reset(dbfs_state& s, size_t size) {
    s.map_offsets.assign(size, 0);
    s.map_clusters.assign(size, nullptr);
    s.map_used = 0;
}

// Entries are inserted anew because the wider mask can give them another home slot. The old
// vectors are swapped out first, as map_reset overwrites those in s.
void map_grow(dbfs_state& s) {
    std::vector<dbfs_cluster*> old;
    old.swap(s.map_clusters);
    std::vector<uint32_t> old_offsets;
    old_offsets.swap(s.map_offsets);
    map_reset(s, std::max<size_t>(64, old.size() * 2));
    for (size_t i = 0; i < old.size(); ++i)
        if (old_offsets[i]) map_insert(s, old[i]);
}

// Linear probing with backward-shift removal: no tombstones.
void map_erase(dbfs_state& s, uint32_t offset) {
    if (s.map_offsets.empty()) return;
    const size_t mask = s.map_offsets.size() - 1;
    size_t i = hash_offset(offset, mask);
    while (s.map_offsets[i] && s.map_offsets[i] != offset) i = (i + 1) & mask;
    if (!s.map_offsets[i]) return;
    s.map_offsets[i] = 0;
    --s.map_used;
    // Lookups stop at a free slot, so a hole inside a run would hide the entries behind it. With
    // the hole at 10, an entry at 11 whose home is 10 moves down and the hole becomes 11; one at
    // 12 whose home is 12 stays. The walk ends at the next free slot.
    for (size_t j = (i + 1) & mask; s.map_offsets[j]; j = (j + 1) & mask) {
        const size_t home = hash_offset(s.map_offsets[j], mask);
        // Moves back when its home is not cyclically within (i, j].
        if ((j > i && (home <= i || home > j)) || (j < i && home <= i && home > j)) {
            s.map_offsets[i] = s.map_offsets[j];
            s.map_clusters[i] = s.map_clusters[j];
            s.map_offsets[j] = 0;
            i = j;
        }
    }
}

void unlink_recent(dbfs_state& s, dbfs_cluster* c) {
    (c->older ? c->older->newer : s.oldest) = c->newer;
    (c->newer ? c->newer->older : s.newest) = c->older;
    c->older = c->newer = nullptr;
}

// The clock counts relinks, not lookups; cache_touch measures a cluster's age by it.
void link_newest(dbfs_state& s, dbfs_cluster* c) {
    c->used_at = ++s.clock;
    c->older = s.newest;
    c->newer = nullptr;
    (s.newest ? s.newest->newer : s.oldest) = c;
    s.newest = c;
}

void link_oldest(dbfs_state& s, dbfs_cluster* c) {
    c->newer = s.oldest;
    c->older = nullptr;
    (s.oldest ? s.oldest->older : s.newest) = c;
    s.oldest = c;
}

// Rounds up to whole words: 6 slots, 5 key bytes and 10 data bytes make 24 + 10 + 30 + 6 = 70
// bytes, so 18 words.
size_t memory_words(const dbfs_state& s) {
    const size_t bytes = 4 * size_t(s.slots) + s.data_size + size_t(s.key_bytes) * s.slots + s.slots;
    return (bytes + 3) / 4;
}

// Empties a structure (arrays kept and cleared).
void clear_cluster(const dbfs_state& s, dbfs_cluster& c) {
    // Pins and the recency links are left alone; the callers look after those.
    c.next_link = nullptr;
    for (unsigned i = 0; i < s.slots; ++i) c.kids[i] = nullptr;
    c.offset = c.own = c.continuation = c.parent = 0;
    c.dirty = c.named = c.leaf = c.indexed = false;
    c.rest.clear();
    memset(c.memory.get(), 0, memory_words(s) * 4);
}

// The vector holds unique_ptrs, so cluster pointers stay valid when it grows. The new structure is
// in neither the map nor the recency list yet.
dbfs_cluster* new_cluster(dbfs_state& s) {
    s.clusters.push_back(std::make_unique<dbfs_cluster>());
    dbfs_cluster* c = s.clusters.back().get();
    cluster_arrays(s, *c);
    return c;
}

}  // namespace

// One block holds child offsets, data, keys and sums in that order. The offsets come first because
// they need word alignment, and parse clears keys and sums with one memset, so these two must stay
// adjacent.
void cluster_arrays(const dbfs_state& s, dbfs_cluster& c) {
    c.memory.reset(new uint32_t[memory_words(s)]());
    c.kids.reset(new dbfs_cluster*[s.slots]());
    c.child = c.memory.get();
    c.data = reinterpret_cast<uint8_t*>(c.child + s.slots);
    c.keys = c.data + s.data_size;
    c.sums = c.keys + size_t(s.key_bytes) * s.slots;
}

void cache_init(dbfs_state& s) {
    s.cache_limit = cache_size_from_environment();
    s.index_budget = s.cache_limit * INDEX_SLOTS_PER_CLUSTER;
    s.clusters.clear();
    s.oldest = s.newest = nullptr;
    map_reset(s, 64);
    // The root becomes clusters[0] and is not linked into the recency list, so cache_take cannot
    // pick it and cache_forget keeps it by resizing to 1.
    s.root = new_cluster(s);
    cluster_arrays(s, s.scratch);
    s.zeros.assign(size_t(s.data_size) + 1, 0);  // never empty: its data() is a real pointer
}

// Dirty clusters are discarded unwritten, so changes worth keeping must be flushed first. Pointers
// to clusters other than the root and scratch are invalid afterwards.
void cache_forget(dbfs_state& s) {
    ++s.generation;
    s.cached_dir = nullptr;
    s.cached_prefix.clear();
    s.tail_dir = s.tail_cluster = 0;
    index_forget_all(s);
    s.clusters.resize(1);
    s.oldest = s.newest = nullptr;
    map_reset(s, 64);
    clear_cluster(s, *s.root);
    clear_cluster(s, s.scratch);
    s.root->pins = 0;
}

dbfs_cluster* cache_find(dbfs_state& s, uint32_t offset) {
    if (s.map_offsets.empty()) return nullptr;
    const size_t mask = s.map_offsets.size() - 1;
    for (size_t i = hash_offset(offset, mask); s.map_offsets[i]; i = (i + 1) & mask)
        if (s.map_offsets[i] == offset) return s.map_clusters[i];
    return nullptr;
}

dbfs_cluster* cache_take(dbfs_state& s) {
    dbfs_cluster* c = nullptr;
    // The root is not counted against the limit.
    if (s.clusters.size() - 1 >= s.cache_limit) {
        for (dbfs_cluster* at = s.oldest; at; at = at->newer) {
            if (at->pins == 0) {
                c = at;
                break;
            }
        }
    }
    if (!c) {
        c = new_cluster(s);  // room left, or every cluster pinned
    } else {
        unlink_recent(s, c);
        // Offset 0 means a dropped structure, which has nothing to write and no map entry. The
        // write and the map removal must precede clear_cluster, which wipes both content and
        // offset. A failed write is recorded in s.failed and the structure is reused all the same.
        if (c->offset) {
            if (!cache_write(s, c)) s.failed = true;
            map_erase(s, c->offset);
        }
        clear_cluster(s, *c);
    }
    link_newest(s, c);
    return c;
}

void cache_enter(dbfs_state& s, dbfs_cluster* c) { map_insert(s, c); }

// For a structure that is not in the map, as after a failed parse in load: the map is not touched
// here. At the oldest end it is the first candidate for the next cache_take.
void cache_drop(dbfs_state& s, dbfs_cluster* c) {
    clear_cluster(s, *c);
    unlink_recent(s, c);
    link_oldest(s, c);
}

// Pins nest, so each call needs its own cache_done.
void cache_use(dbfs_state&, dbfs_cluster* c) { ++c->pins; }

void cache_done(dbfs_cluster* c) {
    if (c->pins <= 0) {
        fputs("dbfs_c_done(): cluster not in use\n", stderr);
        c->pins = 0;
        return;
    }
    --c->pins;
}

// A recently linked cluster is left in place to save list work: with a limit of 100 it moves only
// when more than 25 ticks old. The root must be skipped, since unlinking a cluster outside the
// list would set both list ends to null.
void cache_touch(dbfs_state& s, dbfs_cluster* c) {
    if (c == s.root || s.clock - c->used_at <= s.cache_limit / 4) return;
    unlink_recent(s, c);
    link_newest(s, c);
}

void link_child(dbfs_cluster* holder, unsigned i, dbfs_cluster* child) { holder->kids[i] = child; }

void link_chain(dbfs_cluster* c, dbfs_cluster* next) { c->next_link = next; }

// Writes the layout that parse reads, so the two must change together: type byte, then for named
// clusters the rest of the name, a zero and the data, then either the parent alone (leaf) or the
// whole table (node).
void cluster_bytes(const dbfs_state& s, const dbfs_cluster& c, std::vector<uint8_t>& b) {
    const unsigned n = s.slots, kb = s.key_bytes;
    b.clear();
    b.push_back(c.leaf ? TYPE_LEAF : TYPE_NODE);
    if (c.named) {
        b.insert(b.end(), c.rest.begin(), c.rest.end());
        b.push_back(0);
        b.insert(b.end(), c.data, c.data + s.data_size);
    }
    const size_t at = b.size();
    if (c.leaf) {
        b.resize(at + 4);
        put32(b.data() + at, c.parent);
        return;
    }
    b.resize(at + s.table_size(), 0);
    uint8_t* t = b.data() + at;
    for (unsigned i = 0; i < n; ++i) put32(t + 4 * i, c.child[i]);
    put32(t + 4 * n, c.continuation);
    put32(t + 4 * n + 4, c.parent);
    if (kb) memcpy(t + 4 * n + 8, c.keys, size_t(n) * kb);
    if (s.name_sums) memcpy(t + 4 * n + 8 + size_t(n) * kb, c.sums, n);
}

// A cluster with offset 0 has no place in the file yet. write_at cannot extend the file, so the
// cluster's bytes must already exist at its offset.
bool cache_write(dbfs_state& s, dbfs_cluster* c) {
    if (!c->dirty || !c->offset) return true;
    c->dirty = false;
    cluster_bytes(s, *c, s.bytes);
    return s.file.write_at(c->offset, s.bytes.data(), s.bytes.size());
}

bool cache_flush(dbfs_state& s) {
    bool ok = true;
    // cache_write stands before the && so that the remaining clusters are still written after one
    // fails.
    for (auto& c : s.clusters) ok = cache_write(s, c.get()) && ok;
    return ok;
}

// Nothing in out changes until the checks have passed, so a damaged cluster leaves it as it was.
// The own field is left to the caller.
int parse(dbfs_state& s, uint32_t offset, bool named, dbfs_cluster& out) {
    const unsigned n = s.slots, kb = s.key_bytes;
    const uint64_t size = s.file.size();
    if (offset < ROOT_OFFSET || offset >= size || (named && offset == ROOT_OFFSET))
        return damaged(s, offset, "cluster offset outside the file");
    // Most names are short: one small read, a longer one only when needed.
    uint8_t small[192];
    std::vector<uint8_t> big;
    const uint8_t* buf = small;
    size_t got = s.file.read_upto(offset, small, sizeof small);
    if (got == 0) return damaged(s, offset, "unreadable cluster");
    size_t at = 1;
    if (named) {
        const uint8_t* nul = got > 1 ? static_cast<const uint8_t*>(memchr(small + 1, 0, got - 1)) : nullptr;
        // A full buffer without a terminator may just mean a long name; a shorter read means the
        // file ended, and reading again would not help.
        if (!nul && got == sizeof small) {
            big.resize(1 + MAX_KEY + 1);
            got = s.file.read_upto(offset, big.data(), big.size());
            buf = big.data();
            nul = got > 1 ? static_cast<const uint8_t*>(memchr(buf + 1, 0, got - 1)) : nullptr;
        }
        if (!nul) return damaged(s, offset, "name without terminator");
        // Now the index just past the terminator. For a rest of "abc" the zero is at 4, so at is 5
        // and the length taken below is at - 2 = 3.
        at = size_t(nul - buf) + 1;
    }
    const uint8_t type = buf[0];
    if (type != TYPE_LEAF && type != TYPE_NODE) return damaged(s, offset, "bad cluster type");
    if (!named && type != TYPE_NODE) return damaged(s, offset, "root or continuation is not a node");
    const bool leaf = type == TYPE_LEAF;
    const size_t need = at + (named ? s.data_size : 0) + (leaf ? 4 : s.table_size());
    if (need > got) {
        // The cluster goes on past what was read: read all of it.
        std::vector<uint8_t> whole(need);
        if (!s.file.read(offset, whole.data(), need)) return damaged(s, offset, "cluster runs past the end of the file");
        big.swap(whole);
        buf = big.data();
    }
    out.offset = offset;
    out.named = named;
    out.leaf = leaf;
    if (named) {
        out.rest.assign(reinterpret_cast<const char*>(buf + 1), at - 2);
        memcpy(out.data, buf + at, s.data_size);
        at += s.data_size;
    } else {
        out.rest.clear();
    }
    if (leaf) {
        out.parent = get32(buf + at);
        out.continuation = 0;
        memset(out.child, 0, 4 * size_t(n));
        memset(out.keys, 0, size_t(kb) * n + n);
        return 0;
    }
    const uint8_t* t = buf + at;
    for (unsigned i = 0; i < n; ++i) out.child[i] = get32(t + 4 * i);
    out.continuation = get32(t + 4 * n);
    out.parent = get32(t + 4 * n + 4);
    if (kb) memcpy(out.keys, t + 4 * n + 8, size_t(n) * kb);
    if (s.name_sums)
        memcpy(out.sums, t + 4 * n + 8 + size_t(n) * kb, n);
    else
        memset(out.sums, 0, n);
    return 0;
}

int load(dbfs_state& s, uint32_t offset, bool named, uint32_t own, dbfs_cluster*& out) {
    if (dbfs_cluster* c = cache_find(s, offset)) {
        // One offset must keep one role: a hit with another named or own value means two links
        // lead to the same cluster, which is reported as damage.
        if (c->named != named || c->own != own) return damaged(s, offset, "cluster reached in two roles");
        cache_touch(s, c);
        out = c;
        return 0;
    }
    dbfs_cluster* c = cache_take(s);
    int r = parse(s, offset, named, *c);
    if (r) {
        cache_drop(s, c);
        return r;
    }
    c->own = own;
    // Entered only after parse succeeded, so a damaged cluster is never found by a later lookup.
    cache_enter(s, c);
    out = c;
    return 0;
}

// Moves the scratch cluster into a cached structure; other clusters are returned unchanged. The
// caller must go on with the returned pointer, because scratch is emptied.
dbfs_cluster* cache_adopt(dbfs_state& s, dbfs_cluster* c) {
    if (c != &s.scratch) return c;
    dbfs_cluster* kept = cache_take(s);
    // child, data, keys and sums point into memory, so they must be swapped along with it. kids
    // stays behind: cache_take has already nulled it in kept.
    std::swap(kept->memory, s.scratch.memory);
    std::swap(kept->child, s.scratch.child);
    std::swap(kept->data, s.scratch.data);
    std::swap(kept->keys, s.scratch.keys);
    std::swap(kept->sums, s.scratch.sums);
    kept->rest.swap(s.scratch.rest);
    kept->offset = s.scratch.offset;
    kept->own = s.scratch.own;
    kept->continuation = s.scratch.continuation;
    kept->parent = s.scratch.parent;
    kept->named = s.scratch.named;
    kept->leaf = s.scratch.leaf;
    clear_cluster(s, s.scratch);
    cache_enter(s, kept);
    return kept;
}

}  // namespace dbfs_impl
