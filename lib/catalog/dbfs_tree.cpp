// Directories: following chains and children, looking names up, inserting
// and removing entries, resolving keys. Every link is checked before it is
// followed: a child lies after the cluster that lists it and names that
// cluster's chain as its parent, and a continuation lies after its
// predecessor, so no damaged file can make a walk or a lookup loop.
#include <cstdio>
#include <cstring>

#include "catalog/dbfs_internal.h"

using namespace dbfs_format;

namespace dbfs_impl {

std::vector<dbfs_state*>& open_states() {
    static std::vector<dbfs_state*> states;
    return states;
}

int damaged(dbfs_state& s, uint64_t offset, const char* what) {
    fprintf(stderr, "dbfs: damaged catalog %s at offset %llu: %s\n", s.file.name().c_str(),
            (unsigned long long)offset, what);
    return DBFS_DAMAGED;
}

uint8_t name_sum(const std::string& name) {
    unsigned sum = 0;
    for (unsigned char ch : name) sum += ch;
    return uint8_t(sum);
}

std::string key_part(const dbfs_state& s, const dbfs_cluster* holder, unsigned i) {
    if (s.key_bytes == 0) return std::string();
    const char* k = reinterpret_cast<const char*>(holder->keys) + size_t(i) * s.key_bytes;
    return std::string(k, strnlen(k, s.key_bytes));
}

std::string slot_name(const dbfs_state& s, const dbfs_cluster* holder, unsigned i, const dbfs_cluster* child) {
    return key_part(s, holder, i) + child->rest;
}

int next_in_chain(dbfs_state& s, dbfs_cluster* c, dbfs_cluster*& out) {
    out = nullptr;
    const uint32_t next = c->continuation;
    if (next == 0) return 0;
    if (next <= c->offset || next >= s.file.size())
        return damaged(s, next, "continuation outside the file or before its predecessor");
    if (c->next_link && c->next_link->offset == next && c->next_link->own == c->own && !c->next_link->named) {
        out = c->next_link;
        cache_touch(s, out);
        return 0;
    }
    pinned keep(s, c);
    int r = load(s, next, false, c->own, out);
    if (r == 0) link_chain(c, out);
    return r;
}

int child_of(dbfs_state& s, dbfs_cluster* holder, unsigned i, dbfs_cluster*& out) {
    const uint32_t c = holder->child[i];
    if (c == EMPTY_CHILD || c == REMOVED_CHILD) return 1;
    if (c <= holder->offset || c >= s.file.size())
        return damaged(s, holder->offset, "child offset outside the file or before its directory");
    if (holder->kids[i] && holder->kids[i]->offset == c && holder->kids[i]->named) {
        out = holder->kids[i];
        cache_touch(s, out);
    } else if (dbfs_cluster* cached = cache_find(s, c)) {
        if (!cached->named) return damaged(s, c, "cluster reached in two roles");
        cache_touch(s, cached);
        link_child(holder, i, cached);
        out = cached;
    } else {
        int r = parse(s, c, true, s.scratch);
        if (r) return r;
        s.scratch.own = c;
        if (s.scratch.leaf) {
            out = &s.scratch;
        } else {
            pinned keep(s, holder);
            out = cache_adopt(s, &s.scratch);
            link_child(holder, i, out);
        }
    }
    if (out->parent != holder->own) return damaged(s, c, "entry does not name its directory as parent");
    return 0;
}

namespace {

// The lookup rule of the format: name sum, then the key bytes compared as
// a string of at most kb bytes; the rest is compared with the child.
bool slot_may_hold(const dbfs_state& s, const dbfs_cluster* c, unsigned i, const std::string& x, uint8_t sum) {
    const uint32_t child = c->child[i];
    if (child == EMPTY_CHILD || child == REMOVED_CHILD) return false;
    if (s.name_sums && c->sums[i] != sum) return false;
    const uint8_t* k = c->keys + size_t(i) * s.key_bytes;
    for (size_t j = 0; j < s.key_bytes; ++j) {
        const uint8_t b = j < x.size() ? uint8_t(x[j]) : 0;
        if (k[j] != b) return false;
        if (b == 0) break;
    }
    return true;
}

bool known_unindexable(const dbfs_state& s, uint32_t dir) {
    for (uint32_t d : s.unindexable)
        if (d == dir) return true;
    return false;
}

// The last cluster of dir's chain.
int chain_end(dbfs_state& s, dbfs_cluster* dir, dbfs_index* ix, dbfs_cluster*& out) {
    if (ix) {
        const uint32_t last = ix->chain.back();
        if (last == dir->offset) {
            out = dir;
            return 0;
        }
        return load(s, last, false, dir->own, out);
    }
    pinned keep(s, dir);
    dbfs_cluster* c = dir;
    if (s.tail_dir == dir->own && s.tail_cluster > dir->offset) {
        // Any cluster of the chain will do as a start; the hint is checked.
        dbfs_cluster* hinted = nullptr;
        if (load(s, s.tail_cluster, false, dir->own, hinted) == 0) c = hinted;
    }
    for (;;) {
        dbfs_cluster* next = nullptr;
        int r = next_in_chain(s, c, next);
        if (r) return r;
        if (!next) break;
        c = next;
    }
    out = c;
    return 0;
}

// The bytes of a new cluster: an empty node (slot table of zeros but the
// parent field) or a leaf.
void new_bytes(const dbfs_state& s, bool named, bool leaf, const std::string& rest, const uint8_t* data,
               uint32_t parent, std::vector<uint8_t>& b) {
    b.assign(1, leaf ? TYPE_LEAF : TYPE_NODE);
    if (named) {
        b.insert(b.end(), rest.begin(), rest.end());
        b.push_back(0);
        b.insert(b.end(), data, data + s.data_size);
    }
    const size_t at = b.size();
    b.resize(at + (leaf ? 4 : s.table_size()), 0);
    put32(b.data() + at + (leaf ? 0 : 4 * s.slots + 4), parent);
}

void put_name(const dbfs_state& s, dbfs_cluster* holder, unsigned i, const std::string& name) {
    uint8_t* k = holder->keys + size_t(i) * s.key_bytes;
    for (size_t j = 0; j < s.key_bytes; ++j) k[j] = j < name.size() ? uint8_t(name[j]) : 0;
    holder->sums[i] = s.name_sums ? name_sum(name) : 0;
}

}  // namespace

int lookup(dbfs_state& s, dbfs_cluster* dir, const std::string& x, found_child& out) {
    if (dir->indexed) {
        if (dbfs_index* ix = index_of(s, dir->own)) return index_lookup(s, *ix, x, out);
    }
    const uint8_t sum = name_sum(x);
    const char* rest = x.size() >= s.key_bytes ? x.c_str() + s.key_bytes : "";
    pinned keep_dir(s, dir);
    dbfs_cluster* c = dir;
    size_t clusters = 0;
    while (c) {
        pinned keep(s, c);
        if (++clusters == INDEX_MIN_CLUSTERS + 1 && !known_unindexable(s, dir->own)) {
            // A large directory: look it up through its index from now on
            // (the index may be there: the flag goes with the cluster).
            int error = 0;
            dbfs_index* ix = index_of(s, dir->own);
            if (!ix) ix = index_build(s, dir, error);
            if (ix) {
                dir->indexed = true;
                return index_lookup(s, *ix, x, out);
            }
            if (error) return error;
        }
        for (unsigned i = 0; i < s.slots; ++i) {
            if (!slot_may_hold(s, c, i, x, sum)) continue;
            dbfs_cluster* child = nullptr;
            int r = child_of(s, c, i, child);
            if (r < 0) return r;
            if (r == 0 && child->rest == rest) {
                out = {c, i, child};
                return 0;
            }
        }
        dbfs_cluster* next = nullptr;
        int r = next_in_chain(s, c, next);
        if (r) return r;
        if (!next) {
            s.tail_dir = dir->own;
            s.tail_cluster = c->offset;
        }
        c = next;
    }
    return 1;
}

int insert(dbfs_state& s, dbfs_cluster* dir, const std::string& name, bool leaf, const uint8_t* data,
           uint32_t& number, dbfs_cluster*& out) {
    const unsigned n = s.slots, kb = s.key_bytes;
    out = nullptr;
    pinned keep_dir(s, dir);
    // Every insert keeps the directory's index, if it has one, up to date.
    dbfs_index* ix = dir->indexed || !s.indexes.empty() ? index_of(s, dir->own) : nullptr;
    dir->indexed = ix != nullptr;
    dbfs_cluster* last = nullptr;
    int r = chain_end(s, dir, ix, last);
    if (r) return r;
    pinned keep_last(s, last);
    unsigned slot = n;
    for (unsigned i = 0; i < n && slot == n; ++i)
        if (last->child[i] == EMPTY_CHILD || last->child[i] == REMOVED_CHILD) slot = i;

    const std::string rest = name.size() >= kb ? name.substr(kb) : std::string();
    const size_t child_size = 1 + rest.size() + 1 + s.data_size + (leaf ? 4 : s.table_size());
    // Entry numbers are 32 bits, and 0xFFFFFFFF marks a removed child.
    if (s.file.size() + 1 + s.table_size() + child_size >= REMOVED_CHILD) return DBFS_IO;

    dbfs_cluster* holder = last;
    std::vector<uint8_t>& bytes = s.bytes;
    if (slot == n) {
        // The chain is full: a continuation goes to the end of the file.
        new_bytes(s, false, false, "", nullptr, last->parent, bytes);
        const uint64_t at = s.file.append(bytes.data(), bytes.size());
        if (at == UINT64_MAX) return DBFS_IO;
        dbfs_cluster* cont = cache_take(s);
        cont->offset = uint32_t(at);
        cont->own = dir->own;
        cont->parent = last->parent;
        cache_enter(s, cont);
        last->continuation = cont->offset;
        last->dirty = true;
        link_chain(last, cont);
        if (s.tail_dir == dir->own) s.tail_cluster = cont->offset;
        if (ix) ix = index_add_cluster(s, ix, cont->offset);
        holder = cont;
        slot = 0;
    }
    pinned keep_holder(s, holder);
    const uint32_t at = uint32_t(s.file.size());
    holder->child[slot] = at;
    put_name(s, holder, slot, name);
    holder->dirty = true;
    if (ix) index_add(s, *ix, uint32_t((ix->chain.size() - 1) * n + slot), name, at);

    new_bytes(s, true, leaf, rest, data, dir->own, bytes);
    if (s.file.append(bytes.data(), bytes.size()) == UINT64_MAX) return DBFS_IO;
    number = at;
    if (leaf) return 0;  // nothing goes below a leaf: it need not be cached
    dbfs_cluster* c = cache_take(s);
    c->offset = at;
    c->own = at;
    c->named = true;
    c->rest = rest;
    memcpy(c->data, data, s.data_size);
    c->parent = dir->own;
    cache_enter(s, c);
    link_child(holder, slot, c);
    out = c;
    return 0;
}

void remove_slot(dbfs_state& s, dbfs_cluster* holder, unsigned i) {
    const uint32_t child = holder->child[i];
    holder->kids[i] = nullptr;
    holder->child[i] = REMOVED_CHILD;
    if (s.key_bytes) holder->keys[size_t(i) * s.key_bytes] = REMOVED_BYTE;
    holder->dirty = true;
    if (dbfs_index* ix = index_of(s, holder->own)) {
        for (uint32_t p = 0; p < ix->slots(); ++p) {
            if (ix->child[p] == child) {
                index_remove(*ix, p);
                break;
            }
        }
    }
}

void clear_key_cache(dbfs_state& s) {
    if (s.cached_dir) cache_done(s.cached_dir);
    s.cached_dir = nullptr;
    s.cached_prefix.clear();
}

void set_key_cache(dbfs_state& s, const std::string& key, size_t length, dbfs_cluster* dir) {
    if (dir != s.cached_dir) {
        cache_use(s, dir);
        clear_key_cache(s);
        s.cached_dir = dir;
    }
    s.cached_prefix.assign(key, 0, length);
}

namespace {

void split_key(const std::string& key, size_t from, std::vector<dbfs_path::component>& out) {
    const size_t end = strnlen(key.c_str(), key.size());  // a key is a C string
    for (size_t i = from; i < end;) {
        size_t j = i;
        while (j < end && key[j] != '/') ++j;
        if (j > i) out.push_back({i, j - i});
        i = j + 1;
    }
}

// A cluster pinned while it is the candidate for the key cache.
struct candidate {
    explicit candidate(dbfs_state& s) : s(s) {}
    ~candidate() {
        if (c) cache_done(c);
    }
    void set(dbfs_cluster* to) {
        if (to == c) return;
        if (to) cache_use(s, to);
        if (c) cache_done(c);
        c = to;
    }
    dbfs_state& s;
    dbfs_cluster* c = nullptr;
};

}  // namespace

int resolve(dbfs_state& s, const std::string& key, dbfs_path& p, bool use_cache) {
    if (strnlen(key.c_str(), key.size()) > MAX_KEY) return DBFS_BAD_KEY;
    size_t from = 0;
    dbfs_cluster* d = s.root;
    p.last = found_child();
    if (use_cache && s.cached_dir && key.compare(0, s.cached_prefix.size(), s.cached_prefix) == 0 &&
        (key.size() == s.cached_prefix.size() || key[s.cached_prefix.size()] == '/')) {
        from = s.cached_prefix.size();
        d = s.cached_dir;
    }
    p.entry = d;
    p.components.clear();
    split_key(key, from, p.components);
    p.resolved = 0;
    // The deepest directory reached with components left below it becomes
    // the key cache, so that the next key of the same directory starts there.
    size_t cache_end = 0;
    candidate cache_dir(s);
    std::string name;
    for (size_t i = 0; i < p.components.size(); ++i) {
        if (d->leaf) break;  // below a leaf nothing exists
        if (i > 0) {
            cache_end = p.components[i - 1].start + p.components[i - 1].length;
            cache_dir.set(d);
        }
        const auto& c = p.components[i];
        name.assign(key, c.start, c.length);
        found_child f;
        int r = lookup(s, d, name, f);
        if (r < 0) return r;
        if (r) break;
        p.entry = f.child;
        p.last = f;
        ++p.resolved;
        d = f.child;
    }
    if (use_cache && cache_dir.c) set_key_cache(s, key, cache_end, cache_dir.c);
    return 0;
}

int find_entry(dbfs_state& s, const std::string& key, dbfs_path& p, bool use_cache) {
    int r = need_tree(s);
    if (r) return r;
    r = resolve(s, key, p, use_cache);
    if (r == DBFS_BAD_KEY) return 1;
    if (r) return r;
    return p.resolved == p.components.size() ? 0 : 1;
}

int need_tree(dbfs_state& s) {
    if (!s.compressed) return 0;
    return uncompress_state(s);
}

}  // namespace dbfs_impl
