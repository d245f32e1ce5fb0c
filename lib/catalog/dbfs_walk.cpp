// Depth-first walks below an entry. The walk holds entry numbers and slot
// positions, never pointers into a cache, and directories stay in memory
// while the handle lives: nothing a walk stands on can be reused under it.
#include <cstring>

#include "catalog/dbfs_internal.h"

using namespace dbfs_format;
using namespace dbfs_impl;

namespace {
// A path below the start entry is at most this long (a key and its '/').
constexpr size_t MAX_PATH = 5000;
}

int dbfs_walk_start(dbfs_handle& h, const std::string& key, dbfs_cursor& c) {
    c = dbfs_cursor();
    if (!h.state) return DBFS_NOT_OPENED;
    dbfs_state& s = *h.state;
    acquired a(s);
    if (!a.ok) return DBFS_IO;
    dbfs_path p;
    int r = find_entry(s, key, p, true);
    if (r) return r;
    c.active = true;
    c.entry = p.entry;
    c.entry_is_node = p.entry == ROOT_OFFSET || !p.named.leaf;
    if (p.entry != ROOT_OFFSET && p.parent) c.name = key_part(s, *p.parent, p.pos) + p.named.rest;
    return 0;
}

int dbfs_walk_next(dbfs_handle& h, dbfs_cursor& c, bool skip_children) {
    if (!h.state || !c.active || c.done) return 1;
    dbfs_state& s = *h.state;
    acquired a(s);
    if (!a.ok) return DBFS_IO;
    if (!skip_children && c.entry_is_node) c.stack.push_back({c.entry, 0, c.path.size()});
    while (!c.stack.empty()) {
        dbfs_cursor::frame& f = c.stack.back();
        dbfs_dir* d = nullptr;
        int r = get_dir(s, f.dir, d);
        if (r) {
            c.done = true;
            return r < 0 ? r : DBFS_DAMAGED;
        }
        while (f.slot < d->child.size()) {
            uint32_t pos = f.slot++;
            uint32_t child = d->child[pos];
            if (child == EMPTY_CHILD) {
                f.slot = uint32_t(d->child.size());  // an empty slot ends the chain
                break;
            }
            if (child == REMOVED_CHILD) continue;
            dbfs_named e;
            std::string name;
            r = slot_name(s, *d, pos, name, &e);
            if (r == 0 && f.path_len + 1 + name.size() > MAX_PATH) r = damaged(s, child, "path too long");
            if (r) {
                c.done = true;
                return r < 0 ? r : DBFS_DAMAGED;
            }
            c.entry = child;
            c.entry_is_node = !e.leaf;
            c.data.swap(e.data);
            c.data_version = s.version;
            c.name = std::move(name);
            c.path.resize(f.path_len);
            c.path += '/';
            c.path += c.name;
            return 0;
        }
        c.stack.pop_back();
    }
    c.done = true;
    return 1;
}

int dbfs_walk_data(dbfs_handle& h, const dbfs_cursor& c, void* data_out) {
    if (!h.state || !c.active) return 1;
    dbfs_state& s = *h.state;
    if (!data_out) return 0;
    if (c.entry == ROOT_OFFSET) {
        memset(data_out, 0, s.data_size);
        return 0;
    }
    if (c.data_version == s.version && c.data.size() == s.data_size) {
        memcpy(data_out, c.data.data(), s.data_size);
        return 0;
    }
    acquired a(s);
    if (!a.ok) return DBFS_IO;
    dbfs_named e;
    int r = entry_info(s, c.entry, e);
    if (r) return r;
    memcpy(data_out, e.data.data(), s.data_size);
    return 0;
}

int dbfs_walk_key(dbfs_handle& h, const std::string& key, int, const dbfs_callback& cb) {
    dbfs_cursor c;
    int r = dbfs_walk_start(h, key, c);
    if (r) return r;
    std::vector<uint8_t> data(size_t(dbfs_data_size(h)) + 1);
    bool skip = false;
    while ((r = dbfs_walk_next(h, c, skip)) == 0) {
        dbfs_walk_data(h, c, data.data());
        int answer = cb(c.name, data.data(), c.path, c.entry);
        if (answer == 1) return 1;
        skip = answer == 2;
    }
    return r == 1 ? 0 : r;
}

int dbfs_walk_all(dbfs_handle& h, int ignored, const dbfs_callback& cb) { return dbfs_walk_key(h, "", ignored, cb); }
