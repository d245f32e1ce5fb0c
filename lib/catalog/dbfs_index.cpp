// Name indexes of large directories. The file has no index of its own: a
// name is found by scanning the directory's chain, six slots per cluster.
// For a directory of many entries that scan is what a lookup costs, so the
// engine keeps, for directories whose chain is long, a hash of every
// child's name by slot position. The indexes together hold at most the
// budget of slots; the least recently used goes first, and a directory
// larger than the whole budget is scanned.
#include <cstring>

#include "catalog/dbfs_internal.h"

using namespace dbfs_format;

namespace dbfs_impl {

namespace {

void unlink_index(dbfs_state& s, dbfs_index* ix) {
    (ix->older ? ix->older->newer : s.index_oldest) = ix->newer;
    (ix->newer ? ix->newer->older : s.index_newest) = ix->older;
    ix->older = ix->newer = nullptr;
}

void link_index(dbfs_state& s, dbfs_index* ix) {
    ix->older = s.index_newest;
    ix->newer = nullptr;
    (s.index_newest ? s.index_newest->newer : s.index_oldest) = ix;
    s.index_newest = ix;
}

void forget(dbfs_state& s, dbfs_index* ix) {
    if (dbfs_cluster* dir = cache_find(s, ix->dir)) dir->indexed = false;
    unlink_index(s, ix);
    s.index_slots -= ix->slots();
    s.indexes.erase(ix->dir);
}

// Makes room for more slots by forgetting the least recently used indexes
// other than keep; false when keep alone would not fit.
bool make_room(dbfs_state& s, size_t more, const dbfs_index* keep) {
    const size_t own = keep ? keep->slots() : 0;
    if (own + more > s.index_budget) return false;
    while (s.index_slots + more > s.index_budget) {
        dbfs_index* victim = s.index_oldest;
        if (victim == keep) victim = victim->newer;
        if (!victim) return false;
        forget(s, victim);
    }
    return true;
}

void table_put(dbfs_index& ix, uint32_t position) {
    const size_t mask = ix.table.size() - 1;
    size_t i = ix.hash[position] & mask;
    while (ix.table[i]) i = (i + 1) & mask;
    ix.table[i] = position + 1;
    ++ix.table_used;
}

// A table for at least entries positions, filled from the hashes; at most
// three quarters of it are used.
void table_rebuild(dbfs_index& ix, size_t entries) {
    size_t size = 64;
    while (size * 3 <= entries * 4) size *= 2;
    ix.table.assign(size, 0);
    ix.table_used = 0;
    for (uint32_t p = 0; p < ix.slots(); ++p)
        if (ix.hash[p]) table_put(ix, p);
}

void mark_unindexable(dbfs_state& s, uint32_t dir) {
    if (s.unindexable.size() < 64) s.unindexable.push_back(dir);
}

}  // namespace

uint32_t name_hash(const char* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(p[i])) * 16777619u;
    return h ? h : 1;
}

dbfs_index* index_of(dbfs_state& s, uint32_t dir) {
    if (s.indexes.empty()) return nullptr;
    if (s.index_newest && s.index_newest->dir == dir) return s.index_newest;
    auto it = s.indexes.find(dir);
    if (it == s.indexes.end()) return nullptr;
    dbfs_index* ix = it->second.get();
    if (ix != s.index_newest) {
        unlink_index(s, ix);
        link_index(s, ix);
    }
    return ix;
}

dbfs_index* index_build(dbfs_state& s, dbfs_cluster* dir, int& error) {
    error = 0;
    const unsigned n = s.slots;
    auto ix = std::make_unique<dbfs_index>();
    ix->dir = dir->own;
    pinned keep_dir(s, dir);
    // The chain first: it says how large the index is.
    for (dbfs_cluster* c = dir; c;) {
        if ((ix->chain.size() + 1) * n > s.index_budget) {
            mark_unindexable(s, dir->own);
            return nullptr;
        }
        ix->chain.push_back(c->offset);
        ix->child.insert(ix->child.end(), c->child, c->child + n);
        dbfs_cluster* next = nullptr;
        error = next_in_chain(s, c, next);
        if (error) return nullptr;
        c = next;
    }
    if (!make_room(s, ix->slots(), nullptr)) {
        mark_unindexable(s, dir->own);
        return nullptr;
    }
    // Then every child's name: its key bytes and its rest. Children are read
    // without taking them into the cache, unless they are there already.
    ix->hash.assign(ix->slots(), 0);
    dbfs_cluster scratch;
    cluster_arrays(s, scratch);
    for (size_t k = 0; k < ix->chain.size(); ++k) {
        dbfs_cluster* holder = nullptr;
        error = k == 0 ? 0 : load(s, ix->chain[k], false, dir->own, holder);
        if (k == 0) holder = dir;
        if (error) return nullptr;
        pinned keep(s, holder);
        for (unsigned i = 0; i < n; ++i) {
            const uint32_t c = holder->child[i];
            if (c == EMPTY_CHILD || c == REMOVED_CHILD) continue;
            if (c <= holder->offset || c >= s.file.size()) {
                error = damaged(s, holder->offset, "child offset outside the file or before its directory");
                return nullptr;
            }
            const dbfs_cluster* child = cache_find(s, c);
            if (!child || !child->named) {
                error = parse(s, c, true, scratch);
                if (error) return nullptr;
                child = &scratch;
            }
            if (child->parent != dir->own) {
                error = damaged(s, c, "entry does not name its directory as parent");
                return nullptr;
            }
            const std::string name = slot_name(s, holder, i, child);
            ix->hash[k * n + i] = name_hash(name.data(), name.size());
        }
    }
    size_t named = 0;
    for (uint32_t h : ix->hash) named += h != 0;
    ix->cached.assign(ix->chain.size(), nullptr);
    table_rebuild(*ix, 2 * named);
    s.index_slots += ix->slots();
    dbfs_index* made = ix.get();
    s.indexes[made->dir] = std::move(ix);
    link_index(s, made);
    dir->indexed = true;
    return made;
}

int index_lookup(dbfs_state& s, dbfs_index& ix, const std::string& x, found_child& out) {
    const unsigned n = s.slots;
    const uint32_t h = name_hash(x.data(), x.size());
    const size_t mask = ix.table.size() - 1;
    for (size_t i = h & mask; ix.table[i]; i = (i + 1) & mask) {
        const uint32_t p = ix.table[i] - 1;
        if (ix.hash[p] != h) continue;
        const uint32_t k = p / n, slot = p % n;
        const bool named = k == 0 && ix.dir != ROOT_OFFSET;
        dbfs_cluster* holder = ix.cached[k];
        if (!holder || holder->offset != ix.chain[k] || holder->own != ix.dir || holder->named != named) {
            int r = load(s, ix.chain[k], named, ix.dir, holder);
            if (r) return r;
            ix.cached[k] = holder;
        } else {
            cache_touch(s, holder);
        }
        int r = 0;
        if (holder->child[slot] != ix.child[p]) return damaged(s, holder->offset, "directory changed under its index");
        dbfs_cluster* child = nullptr;
        r = child_of(s, holder, slot, child);
        if (r < 0) return r;
        if (r == 0 && slot_name(s, holder, slot, child) == x) {
            out = {holder, slot, child};
            return 0;
        }
    }
    return 1;
}

dbfs_index* index_add_cluster(dbfs_state& s, dbfs_index* ix, uint32_t offset) {
    if (!make_room(s, s.slots, ix)) {
        mark_unindexable(s, ix->dir);
        forget(s, ix);
        return nullptr;
    }
    ix->chain.push_back(offset);
    ix->cached.push_back(nullptr);
    ix->child.insert(ix->child.end(), s.slots, EMPTY_CHILD);
    ix->hash.insert(ix->hash.end(), s.slots, 0);
    s.index_slots += s.slots;
    return ix;
}

void index_add(dbfs_state&, dbfs_index& ix, uint32_t position, const std::string& name, uint32_t child) {
    ix.child[position] = child;
    ix.hash[position] = name_hash(name.data(), name.size());
    if ((ix.table_used + 1) * 4 > ix.table.size() * 3)
        table_rebuild(ix, 2 * (ix.table_used + 1));  // takes the new position too
    else
        table_put(ix, position);
}

void index_remove(dbfs_index& ix, uint32_t position) {
    // The table keeps the position; its hash no longer matches any name.
    ix.child[position] = REMOVED_CHILD;
    ix.hash[position] = 0;
}

void index_forget_all(dbfs_state& s) {
    for (const auto& [dir, ix] : s.indexes)
        if (dbfs_cluster* c = cache_find(s, dir)) c->indexed = false;
    s.indexes.clear();
    s.index_oldest = s.index_newest = nullptr;
    s.index_slots = 0;
    s.unindexable.clear();
}

}  // namespace dbfs_impl
