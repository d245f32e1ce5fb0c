// Reading the tree: clusters, directory chains, the name index, key
// resolution. Every read is bounded by the file size and by the format's
// limits, and every link is checked before it is followed: a child lies
// after the cluster that lists it and names that cluster's directory as its
// parent, and a continuation lies after its predecessor, so no damaged file
// can make a walk or a lookup loop.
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

uint32_t name_hash(const char* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(p[i])) * 16777619u;
    return h ? h : 1;
}

uint8_t name_sum(const std::string& name) {
    unsigned sum = 0;
    for (unsigned char ch : name) sum += ch;
    return uint8_t(sum);
}

int read_named(dbfs_state& s, uint32_t offset, dbfs_named& out) {
    if (offset <= ROOT_OFFSET || offset >= s.file.size()) return damaged(s, offset, "entry offset outside the file");
    const size_t tail = s.data_size + s.table_size();
    // Most names are short: one small read, a longer one only when needed.
    uint8_t small[512];
    std::vector<uint8_t> big;
    const uint8_t* buf = small;
    size_t got = s.file.read_upto(offset, small, sizeof small);
    const uint8_t* nul = got > 1 ? static_cast<const uint8_t*>(memchr(small + 1, 0, got - 1)) : nullptr;
    if (!nul && got == sizeof small) {
        big.resize(1 + MAX_KEY + 1 + tail);
        got = s.file.read_upto(offset, big.data(), big.size());
        buf = big.data();
        nul = static_cast<const uint8_t*>(memchr(buf + 1, 0, std::min(got - 1, MAX_KEY + 1)));
    }
    if (got == 0) return damaged(s, offset, "unreadable cluster");
    if (buf[0] != TYPE_LEAF && buf[0] != TYPE_NODE) return damaged(s, offset, "bad cluster type");
    if (!nul) return damaged(s, offset, "name without terminator");
    out.offset = offset;
    out.leaf = buf[0] == TYPE_LEAF;
    out.rest.assign(reinterpret_cast<const char*>(buf + 1), size_t(nul - (buf + 1)));
    size_t at = size_t(nul - buf) + 1;
    size_t need = at + s.data_size + (out.leaf ? 4 : s.table_size());
    if (need > got) {
        // The cluster goes on past what was read: read the rest of it.
        if (buf == small) {
            big.assign(small, small + got);
            big.resize(need);
            if (!s.file.read(offset + got, big.data() + got, need - got))
                return damaged(s, offset, "cluster runs past the end of the file");
            buf = big.data();
        } else {
            return damaged(s, offset, "cluster runs past the end of the file");
        }
    }
    out.data.assign(buf + at, buf + at + s.data_size);
    at += s.data_size;
    if (out.leaf) {
        out.parent = get32(buf + at);
        out.table.clear();
    } else {
        out.table.assign(buf + at, buf + at + s.table_size());
        out.parent = get32(buf + at + 4 * s.slots + 4);
    }
    return 0;
}

// Adds one cluster's slot table to the chain arrays.
static void add_cluster(dbfs_state& s, dbfs_dir& d, uint32_t offset, const uint8_t* t) {
    const unsigned n = s.slots, kb = s.key_bytes;
    d.offsets.push_back(offset);
    d.dirty.push_back(0);
    for (unsigned i = 0; i < n; ++i) d.child.push_back(get32(t + 4 * i));
    d.child_dir.insert(d.child_dir.end(), n, nullptr);
    d.child_leaf.insert(d.child_leaf.end(), n, 0);
    d.continuation = get32(t + 4 * n);
    d.parents.push_back(get32(t + 4 * n + 4));
    d.keys.insert(d.keys.end(), t + 4 * n + 8, t + 4 * n + 8 + size_t(kb) * n);
    if (s.name_sums) {
        const uint8_t* sums = t + 4 * n + 8 + size_t(kb) * n;
        d.sums.insert(d.sums.end(), sums, sums + n);
    } else {
        d.sums.insert(d.sums.end(), n, 0);
    }
}

int load_root(dbfs_state& s) {
    std::vector<uint8_t> t(1 + s.table_size());
    if (!s.file.read(ROOT_OFFSET, t.data(), t.size())) return damaged(s, ROOT_OFFSET, "root runs past the end of the file");
    if (t[0] != TYPE_NODE) return damaged(s, ROOT_OFFSET, "root is not a node");
    auto d = std::make_unique<dbfs_dir>();
    d->number = ROOT_OFFSET;
    d->named = false;
    d->data.assign(s.data_size, 0);
    add_cluster(s, *d, ROOT_OFFSET, t.data() + 1);
    d->parent_field = d->parents[0];
    s.cached_dir = nullptr;
    s.cached_prefix.clear();
    s.dirs.clear();
    s.dirs[ROOT_OFFSET] = std::move(d);
    return 0;
}

static int complete_chain(dbfs_state& s, dbfs_dir& d) {
    std::vector<uint8_t> t(1 + s.table_size());
    while (d.continuation != 0) {
        uint32_t next = d.continuation;
        if (next <= d.offsets.back() || next >= s.file.size())
            return damaged(s, next, "continuation outside the file or before its predecessor");
        if (!s.file.read(next, t.data(), t.size())) return damaged(s, next, "continuation runs past the end of the file");
        if (t[0] != TYPE_NODE) return damaged(s, next, "continuation is not a node");
        add_cluster(s, d, next, t.data() + 1);
    }
    d.chain_complete = true;
    return 0;
}

int get_dir(dbfs_state& s, uint32_t number, dbfs_dir*& out) {
    auto it = s.dirs.find(number);
    if (it == s.dirs.end()) {
        dbfs_named e;
        int r = read_named(s, number, e);
        if (r) return r;
        if (e.leaf) return 1;
        auto d = std::make_unique<dbfs_dir>();
        d->number = number;
        d->named = true;
        d->rest = std::move(e.rest);
        d->data = std::move(e.data);
        add_cluster(s, *d, number, e.table.data());
        d->parent_field = d->parents[0];
        it = s.dirs.emplace(number, std::move(d)).first;
    }
    dbfs_dir& d = *it->second;
    if (!d.chain_complete) {
        int r = complete_chain(s, d);
        if (r) return r;
    }
    out = &d;
    return 0;
}

// A directory in memory may hold changes not yet written: it is the truth.
static void from_dir(const dbfs_dir& d, dbfs_named& out) {
    out.offset = d.number;
    out.leaf = false;
    out.rest = d.rest;
    out.data = d.data;
    out.parent = d.parent_field;
}

int entry_info(dbfs_state& s, uint32_t number, dbfs_named& out) {
    auto it = s.dirs.find(number);
    if (it != s.dirs.end()) {
        from_dir(*it->second, out);
        return 0;
    }
    return read_named(s, number, out);
}

void forget_child(dbfs_dir& d, uint32_t pos) {
    d.child_dir[pos] = nullptr;
    d.child_leaf[pos] = 0;
}

int child_dir(dbfs_state& s, dbfs_dir& d, uint32_t pos, dbfs_dir*& out) {
    if (d.child_leaf[pos]) return 1;
    if (!d.child_dir[pos]) {
        int r = get_dir(s, d.child[pos], d.child_dir[pos]);
        if (r) {
            d.child_dir[pos] = nullptr;
            return r;
        }
    }
    out = d.child_dir[pos];
    return 0;
}

std::string key_part(const dbfs_state& s, const dbfs_dir& d, uint32_t pos) {
    if (s.key_bytes == 0) return std::string();
    const char* k = reinterpret_cast<const char*>(d.keys.data()) + size_t(pos) * s.key_bytes;
    return std::string(k, strnlen(k, s.key_bytes));
}

// The child of slot pos, checked to be a real entry of d.
static int load_child(dbfs_state& s, dbfs_dir& d, uint32_t pos, dbfs_named& child) {
    uint32_t c = d.child[pos];
    uint32_t holder = d.offsets[pos / s.slots];
    if (c == EMPTY_CHILD || c == REMOVED_CHILD) return 1;
    if (c <= holder || c >= s.file.size()) return damaged(s, holder, "child offset outside the file or before its directory");
    int r = 0;
    if (d.child_dir[pos]) {
        from_dir(*d.child_dir[pos], child);
    } else if (d.child_leaf[pos]) {
        r = read_named(s, c, child);
    } else {
        auto it = s.dirs.find(c);
        if (it != s.dirs.end()) {
            d.child_dir[pos] = it->second.get();
            from_dir(*it->second, child);
        } else {
            r = read_named(s, c, child);
            if (r == 0 && child.leaf) d.child_leaf[pos] = 1;
        }
    }
    if (r) return r;
    if (child.parent != d.number) return damaged(s, c, "entry does not name its directory as parent");
    return 0;
}

int slot_name(dbfs_state& s, dbfs_dir& d, uint32_t pos, std::string& name, dbfs_named* child) {
    dbfs_named local;
    dbfs_named& e = child ? *child : local;
    int r = load_child(s, d, pos, e);
    if (r) return r;
    name = key_part(s, d, pos) + e.rest;
    return 0;
}

// The lookup rule of the format: name sum, key bytes compared as a string
// of at most kb bytes, then the rest stored with the child.
static int slot_matches(dbfs_state& s, dbfs_dir& d, uint32_t pos, const std::string& x, dbfs_named& child) {
    uint32_t c = d.child[pos];
    if (c == EMPTY_CHILD || c == REMOVED_CHILD) return 1;
    if (s.name_sums && d.sums[pos] != name_sum(x)) return 1;
    const uint8_t* k = d.keys.data() + size_t(pos) * s.key_bytes;
    for (size_t i = 0; i < s.key_bytes; ++i) {
        uint8_t b = i < x.size() ? uint8_t(x[i]) : 0;
        if (k[i] != b) return 1;
        if (b == 0) break;
    }
    int r = load_child(s, d, pos, child);
    if (r) return r;
    const char* rest = x.size() >= s.key_bytes ? x.c_str() + s.key_bytes : "";
    return child.rest == rest ? 0 : 1;
}

static void index_put(dbfs_dir& d, uint32_t pos, uint32_t h) {
    if ((d.table_used + 1) * 2 > d.table.size()) {
        std::vector<uint32_t> old;
        old.swap(d.table);
        d.table.assign(std::max<size_t>(16, old.size() * 2), 0);
        d.table_used = 0;
        for (uint32_t v : old)
            if (v) index_put(d, v - 1, d.slot_hash[v - 1]);
    }
    d.slot_hash[pos] = h;
    size_t mask = d.table.size() - 1;
    size_t i = h & mask;
    while (d.table[i]) i = (i + 1) & mask;
    d.table[i] = pos + 1;
    ++d.table_used;
}

void index_add(dbfs_dir& d, uint32_t pos, const std::string& name) {
    if (!d.indexed) return;
    if (d.slot_hash.size() < d.child.size()) d.slot_hash.resize(d.child.size(), 0);
    index_put(d, pos, name_hash(name.data(), name.size()));
}

static int build_index(dbfs_state& s, dbfs_dir& d) {
    d.slot_hash.assign(d.child.size(), 0);
    d.table.assign(16, 0);
    d.table_used = 0;
    d.indexed = true;
    std::string name;
    for (uint32_t pos = 0; pos < d.child.size(); ++pos) {
        uint32_t c = d.child[pos];
        if (c == EMPTY_CHILD) {
            pos = (pos / s.slots + 1) * s.slots - 1;  // the rest of this cluster is unused
            continue;
        }
        if (c == REMOVED_CHILD) continue;
        int r = slot_name(s, d, pos, name, nullptr);
        if (r) {
            d.indexed = false;
            return r;
        }
        index_put(d, pos, name_hash(name.data(), name.size()));
    }
    return 0;
}

int lookup(dbfs_state& s, dbfs_dir& d, const std::string& x, uint32_t& pos, dbfs_named& child) {
    if (!d.indexed) {
        int r = build_index(s, d);
        if (r) return r;
    }
    uint32_t h = name_hash(x.data(), x.size());
    size_t mask = d.table.size() - 1;
    for (size_t i = h & mask; d.table[i]; i = (i + 1) & mask) {
        uint32_t p = d.table[i] - 1;
        if (d.slot_hash[p] != h) continue;
        int r = slot_matches(s, d, p, x, child);
        if (r < 0) return r;
        if (r == 0) {
            pos = p;
            return 0;
        }
    }
    return 1;
}

int need_tree(dbfs_state& s) {
    if (!s.compressed) return 0;
    return uncompress_state(s);
}

}  // namespace dbfs_impl
