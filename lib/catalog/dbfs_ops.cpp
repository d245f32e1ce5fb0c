// Opening, creating and closing catalog files, and the operations on keys.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/base.h"
#include "catalog/dbfs_internal.h"

using namespace dbfs_format;
using namespace dbfs_impl;

dbfs_handle::dbfs_handle() = default;

dbfs_handle::~dbfs_handle() {
    if (state) dbfs_close(*this);
}

namespace {

void forget_state(dbfs_handle& h) {
    auto& states = open_states();
    for (auto it = states.begin(); it != states.end(); ++it) {
        if (*it == h.state.get()) {
            states.erase(it);
            break;
        }
    }
    h.state->file.detach();
    h.state.reset();
}

void split_key(const std::string& key, size_t from, std::vector<dbfs_path::component>& out) {
    size_t end = strnlen(key.c_str(), key.size());  // a key is a C string
    for (size_t i = from; i < end;) {
        size_t j = i;
        while (j < end && key[j] != '/') ++j;
        if (j > i) out.push_back({i, j - i});
        i = j + 1;
    }
}

// The cluster bytes of chain cluster k of d.
std::vector<uint8_t> cluster_bytes(const dbfs_state& s, const dbfs_dir& d, size_t k) {
    const unsigned n = s.slots, kb = s.key_bytes;
    std::vector<uint8_t> b;
    b.reserve(1 + d.rest.size() + 1 + s.data_size + s.table_size());
    b.push_back(TYPE_NODE);
    if (k == 0 && d.named) {
        b.insert(b.end(), d.rest.begin(), d.rest.end());
        b.push_back(0);
        b.insert(b.end(), d.data.begin(), d.data.end());
    }
    size_t at = b.size();
    b.resize(at + s.table_size(), 0);
    uint8_t* t = b.data() + at;
    for (unsigned i = 0; i < n; ++i) put32(t + 4 * i, d.child[k * n + i]);
    put32(t + 4 * n, k + 1 < d.offsets.size() ? d.offsets[k + 1] : d.continuation);
    put32(t + 4 * n + 4, d.parents[k]);
    if (kb) memcpy(t + 4 * n + 8, d.keys.data() + k * n * kb, size_t(n) * kb);
    if (s.name_sums) memcpy(t + 4 * n + 8 + size_t(n) * kb, d.sums.data() + k * n, n);
    return b;
}

bool write_dirty(dbfs_state& s) {
    bool ok = true;
    for (auto& [number, d] : s.dirs) {
        for (size_t k = 0; k < d->offsets.size(); ++k) {
            if (!d->dirty[k]) continue;
            std::vector<uint8_t> b = cluster_bytes(s, *d, k);
            ok = s.file.write_at(d->offsets[k], b.data(), b.size()) && ok;
            d->dirty[k] = 0;
        }
    }
    return ok;
}

// Appends a new child named name to d (into the first free slot of the
// chain's last cluster, or a new continuation); returns its entry number.
int insert(dbfs_state& s, dbfs_dir& d, const std::string& name, bool leaf, const uint8_t* data,
           uint32_t& number) {
    const unsigned n = s.slots, kb = s.key_bytes;
    size_t last = d.offsets.size() - 1;
    size_t pos = SIZE_MAX;
    for (size_t p = last * n; p < (last + 1) * n; ++p) {
        if (d.child[p] == EMPTY_CHILD || d.child[p] == REMOVED_CHILD) {
            pos = p;
            break;
        }
    }
    const size_t child_size = 1 + (name.size() >= kb ? name.size() - kb : 0) + 1 + s.data_size +
                              (leaf ? 4 : s.table_size());
    if (s.file.size() + 1 + s.table_size() + child_size >= REMOVED_CHILD) return DBFS_IO;
    if (pos == SIZE_MAX) {
        std::vector<uint8_t> c(1 + s.table_size(), 0);
        c[0] = TYPE_NODE;
        put32(c.data() + 1 + 4 * n + 4, d.parents[last]);
        uint64_t at = s.file.append(c.data(), c.size());
        if (at == UINT64_MAX) return DBFS_IO;
        d.dirty[last] = 1;
        d.offsets.push_back(uint32_t(at));
        d.parents.push_back(d.parents[last]);
        d.dirty.push_back(0);
        d.child.insert(d.child.end(), n, 0);
        d.child_dir.insert(d.child_dir.end(), n, nullptr);
        d.child_leaf.insert(d.child_leaf.end(), n, 0);
        d.keys.insert(d.keys.end(), size_t(n) * kb, 0);
        d.sums.insert(d.sums.end(), n, 0);
        d.continuation = 0;
        pos = (last + 1) * n;
    }
    uint32_t at = uint32_t(s.file.size());
    d.child[pos] = at;
    forget_child(d, uint32_t(pos));
    d.sums[pos] = s.name_sums ? name_sum(name) : 0;
    uint8_t* k = d.keys.data() + pos * kb;
    for (size_t i = 0; i < kb; ++i) k[i] = i < name.size() ? uint8_t(name[i]) : 0;
    d.dirty[pos / n] = 1;
    std::string rest = name.size() >= kb ? name.substr(kb) : std::string();

    std::vector<uint8_t> c;
    c.reserve(child_size);
    c.push_back(leaf ? TYPE_LEAF : TYPE_NODE);
    c.insert(c.end(), rest.begin(), rest.end());
    c.push_back(0);
    c.insert(c.end(), data, data + s.data_size);
    size_t tail = c.size();
    c.resize(child_size, 0);
    if (leaf)
        put32(c.data() + tail, d.number);
    else
        put32(c.data() + tail + 4 * n + 4, d.number);
    if (s.file.append(c.data(), c.size()) == UINT64_MAX) return DBFS_IO;

    if (!leaf) {
        auto nd = std::make_unique<dbfs_dir>();
        nd->number = at;
        nd->parent_field = d.number;
        nd->named = true;
        nd->rest = rest;
        nd->data.assign(data, data + s.data_size);
        nd->offsets.push_back(at);
        nd->parents.push_back(d.number);
        nd->dirty.push_back(0);
        nd->child.assign(n, 0);
        nd->child_dir.assign(n, nullptr);
        nd->child_leaf.assign(n, 0);
        nd->keys.assign(size_t(n) * kb, 0);
        nd->sums.assign(n, 0);
        nd->chain_complete = true;
        nd->indexed = true;
        nd->table.assign(16, 0);
        d.child_dir[pos] = nd.get();
        s.dirs[at] = std::move(nd);
    } else {
        d.child_leaf[pos] = 1;
    }
    index_add(d, uint32_t(pos), name);
    if (d.by_number_built) d.by_number[at] = uint32_t(pos);
    number = at;
    return 0;
}

}  // namespace

namespace dbfs_impl {

int resolve(dbfs_state& s, const std::string& key, dbfs_path& p, bool use_cache) {
    if (strnlen(key.c_str(), key.size()) > MAX_KEY) return DBFS_BAD_KEY;
    size_t from = 0;
    p.entry = ROOT_OFFSET;
    p.parent = nullptr;
    dbfs_dir* d = nullptr;
    if (use_cache && s.cached_dir && key.compare(0, s.cached_prefix.size(), s.cached_prefix) == 0 &&
        (key.size() == s.cached_prefix.size() || key[s.cached_prefix.size()] == '/')) {
        from = s.cached_prefix.size();
        d = s.cached_dir;
        p.entry = d->number;
    }
    p.components.clear();
    split_key(key, from, p.components);
    p.resolved = 0;
    if (d && p.components.empty()) {
        int r = entry_info(s, p.entry, p.named);
        if (r) return r;
    }
    // The deepest directory reached with components left below it becomes
    // the key cache, so that the next key of the same directory starts there.
    size_t cache_end = 0;
    dbfs_dir* cache_dir = nullptr;
    std::string name;
    for (size_t i = 0; i < p.components.size(); ++i) {
        const auto& c = p.components[i];
        int r = d ? 0 : get_dir(s, p.entry, d);
        if (r < 0) return r;
        if (r) break;  // below a leaf nothing exists
        if (i > 0) {
            cache_end = p.components[i - 1].start + p.components[i - 1].length;
            cache_dir = d;
        }
        uint32_t pos = 0;
        name.assign(key, c.start, c.length);
        r = lookup(s, *d, name, pos, p.named);
        if (r < 0) return r;
        if (r) break;
        p.entry = d->child[pos];
        p.parent = d;
        p.pos = pos;
        ++p.resolved;
        dbfs_dir* holder = d;
        d = nullptr;
        if (!p.named.leaf && i + 1 < p.components.size()) {
            r = child_dir(s, *holder, pos, d);
            if (r < 0) return r;
            if (r) break;
        }
    }
    if (use_cache && cache_dir) {
        s.cached_prefix.assign(key, 0, cache_end);
        s.cached_dir = cache_dir;
    }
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

}  // namespace dbfs_impl

int dbfs_open(const std::string& file, dbfs_handle& h) {
    if (h.state) dbfs_close(h);
    h.state = std::make_unique<dbfs_state>(file);
    open_states().push_back(h.state.get());
    dbfs_state& s = *h.state;
    acquired a(s);
    if (!a.ok) {
        forget_state(h);
        return DBFS_NOT_OPENED;
    }
    uint8_t hdr[HEADER_SIZE + 5] = {};
    size_t got = s.file.read_upto(0, hdr, sizeof hdr);
    int r = 0;
    if (got < 4) {
        fprintf(stderr, "dbfs_open(): short header %s\n", file.c_str());
        r = DBFS_SHORT_HEADER;
    } else if (memcmp(hdr, MAGIC, 4) != 0) {
        fprintf(stderr, "dbfs_open(): not a dbfs database %s\n", file.c_str());
        r = DBFS_NOT_CATALOG;
    } else if (memcmp(hdr + 4, UNFINISHED_MARK, UNFINISHED_MARK_SIZE) == 0 ||
               memcmp(hdr + 5, UNFINISHED_MARK, UNFINISHED_MARK_SIZE) == 0) {
        fprintf(stderr, "dbfs_open(): not a completed dbfs database %s\n", file.c_str());
        r = DBFS_UNFINISHED;
    } else if (got < HEADER_SIZE) {
        fprintf(stderr, "dbfs_open(): short header %s\n", file.c_str());
        r = DBFS_SHORT_HEADER;
    }
    if (r == 0) {
        s.key_bytes = hdr[AT_KEY_BYTES];
        s.slots = hdr[AT_SLOTS];
        s.data_size = hdr[AT_DATA_SIZE];
        size_t ublen = size_t(hdr[AT_USER_LENGTH]) | size_t(hdr[AT_USER_LENGTH + 1]) << 8;
        s.name_sums = hdr[AT_FLAGS] & FLAG_NAME_SUMS;
        s.compressed = hdr[AT_FLAGS] & FLAG_COMPRESSED;
        if (s.table_size() > MAX_SLOT_TABLE) {
            fprintf(stderr, "dbfs_c_load(): buffer size exceeded, %d/%d\n", int(s.table_size()), int(MAX_SLOT_TABLE));
            r = DBFS_DAMAGED;
        } else if (s.slots == 0) {
            r = damaged(s, AT_SLOTS, "no slots per cluster");
        } else if (s.compressed && s.file.size() < COMPRESSED_PREFIX) {
            r = damaged(s, AT_FLAGS, "compressed file shorter than its prefix");
        } else if (s.file.size() < HEADER_SIZE + 1 + s.table_size() + ublen) {
            r = damaged(s, AT_USER_LENGTH, "file too short for its root and user block");
        } else {
            r = load_root(s);
        }
        if (r == 0 && ublen) {
            s.user_block.resize(ublen);
            if (!s.file.read(s.file.size() - ublen, s.user_block.data(), ublen)) r = DBFS_IO;
        }
    }
    s.size_at_open = s.file.size();
    if (r) {
        a.f.release();
        a.ok = false;
        forget_state(h);
    }
    return r;
}

int dbfs_create(const std::string& file, int key_bytes, int slots, int data_size, dbfs_handle& h) {
    if (h.state) dbfs_close(h);
    if (key_bytes < 0 || key_bytes > 255 || slots < 1 || slots > 255 || data_size < 0 || data_size > 255 ||
        slot_table_size(key_bytes, slots, true) > MAX_SLOT_TABLE)
        return DBFS_NOT_OPENED;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
    if (fd < 0) {
        fprintf(stderr, "dbfs_create(): unable to create %s\n", file.c_str());
        return DBFS_NOT_OPENED;
    }
    close(fd);
    h.state = std::make_unique<dbfs_state>(file);
    open_states().push_back(h.state.get());
    dbfs_state& s = *h.state;
    acquired a(s);
    if (!a.ok) {
        fprintf(stderr, "dbfs_create(): unable to create %s\n", file.c_str());
        forget_state(h);
        return DBFS_NOT_OPENED;
    }
    s.key_bytes = unsigned(key_bytes);
    s.slots = unsigned(slots);
    s.data_size = unsigned(data_size);
    s.name_sums = true;
    std::vector<uint8_t> b(HEADER_SIZE + 1 + s.table_size(), 0);
    memcpy(b.data(), MAGIC, 4);
    b[AT_KEY_BYTES] = uint8_t(key_bytes);
    b[AT_SLOTS] = uint8_t(slots);
    b[AT_DATA_SIZE] = uint8_t(data_size);
    b[AT_FLAGS] = FLAG_NAME_SUMS;
    b[ROOT_OFFSET] = TYPE_NODE;
    s.file.append(b.data(), b.size());
    int r = s.file.flush() ? load_root(s) : DBFS_IO;
    if (r == 0) {
        dbfs_dir& root = *s.dirs[ROOT_OFFSET];
        root.chain_complete = true;
        root.indexed = true;
        root.table.assign(16, 0);
        root.dirty[0] = 1;
    }
    s.size_at_open = s.file.size();
    if (r) {
        a.f.release();
        a.ok = false;
        forget_state(h);
    }
    return r;
}

int dbfs_close(dbfs_handle& h) {
    if (!h.state) return 0;
    dbfs_state& s = *h.state;
    int r = 0;
    {
        acquired a(s);
        if (!a.ok) {
            r = DBFS_IO;
        } else {
            bool ok = write_dirty(s);
            // Appending to a file moves its end past the user block: write
            // the block again at the new end, so it stays readable.
            if (!s.user_block.empty() && s.file.size() > s.size_at_open) s.user_block_changed = true;
            if (s.user_block_changed) {
                if (!s.user_block.empty()) ok = s.file.append(s.user_block.data(), s.user_block.size()) != UINT64_MAX && ok;
                uint8_t len[2] = {uint8_t(s.user_block.size()), uint8_t(s.user_block.size() >> 8)};
                ok = s.file.flush() && ok;
                ok = s.file.write_at(AT_USER_LENGTH, len, 2) && ok;
            }
            ok = s.file.flush() && ok;
            if (!ok || s.file.failed()) r = DBFS_IO;
        }
    }
    forget_state(h);
    return r;
}

int dbfs_put(dbfs_handle& h, const std::string& key, const void* data, int leaf) {
    if (!h.state) return DBFS_NOT_OPENED;
    dbfs_state& s = *h.state;
    acquired a(s);
    if (!a.ok) return DBFS_IO;
    int r = need_tree(s);
    if (r) return r;
    dbfs_path p;
    r = resolve(s, key, p, true);
    if (r) return r;
    ++s.version;
    const uint8_t* record = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> zeros(s.data_size, 0);
    if (!record) record = zeros.data();
    if (p.resolved == p.components.size()) {
        if (p.entry == ROOT_OFFSET) return 0;  // the root keeps no data
        if (p.named.leaf) {
            uint32_t at = p.entry + 1 + uint32_t(p.named.rest.size()) + 1;
            return s.file.write_at(at, record, s.data_size) ? 0 : DBFS_IO;
        }
        dbfs_dir* d = nullptr;
        r = get_dir(s, p.entry, d);
        if (r) return r < 0 ? r : DBFS_DAMAGED;
        d->data.assign(record, record + s.data_size);
        d->dirty[0] = 1;
        return 0;
    }
    uint32_t cur = p.entry;
    dbfs_dir* holder = nullptr;
    for (size_t i = p.resolved; i < p.components.size(); ++i) {
        dbfs_dir* d = nullptr;
        r = get_dir(s, cur, d);
        if (r) return r < 0 ? r : 1;  // nothing goes below a leaf
        holder = d;
        bool last = i + 1 == p.components.size();
        const auto& c = p.components[i];
        r = insert(s, *d, key.substr(c.start, c.length), last ? leaf != 0 : false, last ? record : zeros.data(), cur);
        if (r) return r;
    }
    if (p.components.size() >= 2 && p.resolved + 1 < p.components.size()) {
        // New directories were made: the last one is where the next key goes.
        const auto& c = p.components[p.components.size() - 2];
        s.cached_prefix.assign(key, 0, c.start + c.length);
        s.cached_dir = holder;
    }
    return 0;
}

int dbfs_get(dbfs_handle& h, const std::string& key, void* data_out) {
    if (!h.state) return DBFS_NOT_OPENED;
    dbfs_state& s = *h.state;
    acquired a(s);
    if (!a.ok) return DBFS_IO;
    dbfs_path p;
    int r = find_entry(s, key, p, true);
    if (r) return r;
    if (data_out) {
        if (p.entry == ROOT_OFFSET)
            memset(data_out, 0, s.data_size);
        else
            memcpy(data_out, p.named.data.data(), s.data_size);
    }
    return 0;
}

int dbfs_key_entry(dbfs_handle& h, const std::string& key, uint32_t& number) {
    number = 0;
    if (!h.state) return DBFS_NOT_OPENED;
    dbfs_state& s = *h.state;
    acquired a(s);
    if (!a.ok) return DBFS_IO;
    dbfs_path p;
    int r = find_entry(s, key, p, true);
    if (r) return r;
    number = p.entry;
    return 0;
}

int dbfs_delete(dbfs_handle& h, const std::string& key) {
    if (!h.state) return DBFS_NOT_OPENED;
    dbfs_state& s = *h.state;
    acquired a(s);
    if (!a.ok) return DBFS_IO;
    s.cached_prefix.clear();
    s.cached_dir = nullptr;
    dbfs_path p;
    int r = find_entry(s, key, p, false);
    if (r) return r;
    ++s.version;
    if (p.entry == ROOT_OFFSET) {
        fputs("dbfs_delete(): ixerr: !c->parc!\n", stderr);
        fprintf(stderr, "(trying to delete '%s')\n", key.c_str());
        exit(IXERR_EXIT);
    }
    if (!p.named.rest.empty()) {
        if (p.named.leaf) {
            uint8_t mark = REMOVED_BYTE;
            if (!s.file.write_at(p.entry + 1, &mark, 1)) return DBFS_IO;
        } else {
            dbfs_dir* d = nullptr;
            r = get_dir(s, p.entry, d);
            if (r) return r < 0 ? r : DBFS_DAMAGED;
            d->rest[0] = char(REMOVED_BYTE);
            d->dirty[0] = 1;
        }
    }
    dbfs_dir& parent = *p.parent;
    parent.child[p.pos] = REMOVED_CHILD;
    forget_child(parent, p.pos);
    if (s.key_bytes) parent.keys[size_t(p.pos) * s.key_bytes] = REMOVED_BYTE;
    parent.dirty[p.pos / s.slots] = 1;
    if (parent.by_number_built) parent.by_number.erase(p.entry);
    return 0;
}

int dbfs_getentry(dbfs_handle& h, uint32_t number, void* data_out, uint32_t* parent_out, std::string* name_out) {
    if (!h.state) return DBFS_NOT_OPENED;
    dbfs_state& s = *h.state;
    acquired a(s);
    if (!a.ok) return DBFS_IO;
    int r = need_tree(s);
    if (r) return r;
    if (number == ROOT_OFFSET) {
        if (data_out) memset(data_out, 0, s.data_size);
        if (parent_out) *parent_out = 0;
        if (name_out) name_out->clear();
        return 0;
    }
    dbfs_named e;
    if (number <= ROOT_OFFSET || number >= s.file.size() || entry_info(s, number, e) != 0 || e.parent == 0) return 1;
    // Only an entry that its directory still lists is an entry.
    dbfs_dir* d = nullptr;
    if (get_dir(s, e.parent, d) != 0) return 1;
    if (!d->by_number_built) {
        d->by_number.clear();
        for (uint32_t pos = 0; pos < d->child.size(); ++pos)
            if (d->child[pos] != EMPTY_CHILD && d->child[pos] != REMOVED_CHILD) d->by_number.emplace(d->child[pos], pos);
        d->by_number_built = true;
    }
    auto it = d->by_number.find(number);
    if (it == d->by_number.end() || d->child[it->second] != number) return 1;
    if (data_out) memcpy(data_out, e.data.data(), s.data_size);
    if (parent_out) *parent_out = e.parent;
    if (name_out) *name_out = key_part(s, *d, it->second) + e.rest;
    return 0;
}

int dbfs_data_size(const dbfs_handle& h) { return h.state ? int(h.state->data_size) : 0; }

int dbfs_set_user_block(dbfs_handle& h, const void* buffer, size_t length) {
    if (!h.state) return DBFS_NOT_OPENED;
    if (buffer && length > MAX_USER_BLOCK) return 1;
    dbfs_state& s = *h.state;
    {
        acquired a(s);
        if (!a.ok) return DBFS_IO;
        int r = need_tree(s);
        if (r) return r;
    }
    const uint8_t* b = static_cast<const uint8_t*>(buffer);
    if (b)
        s.user_block.assign(b, b + length);
    else
        s.user_block.clear();
    s.user_block_changed = true;
    return 0;
}

size_t dbfs_user_block_length(const dbfs_handle& h) { return h.state ? h.state->user_block.size() : 0; }

size_t dbfs_get_user_block(const dbfs_handle& h, void* buffer, size_t max) {
    if (!h.state) return 0;
    size_t n = std::min(max, h.state->user_block.size());
    if (n) memcpy(buffer, h.state->user_block.data(), n);
    return n;
}

bool dbfs_handle_compressed(const dbfs_handle& h) { return h.state && h.state->compressed; }

void dbfs_dump(const dbfs_handle& h) {
    if (!h.state) return;
    const dbfs_state& s = *h.state;
    for (const auto& [number, d] : s.dirs) {
        for (size_t k = 0; k < d->offsets.size(); ++k) {
            fprintf(stderr, "dir %u cluster %u cont %u parent %u rest '%s':", number, d->offsets[k],
                    k + 1 < d->offsets.size() ? d->offsets[k + 1] : d->continuation, d->parents[k],
                    k == 0 ? d->rest.c_str() : "");
            for (unsigned i = 0; i < s.slots; ++i) fprintf(stderr, " %u", d->child[k * s.slots + i]);
            fputc('\n', stderr);
        }
    }
}
