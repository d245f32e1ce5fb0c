// Depth-first walks below an entry, and the visited-entry table. The walk
// holds entry numbers, chain offsets and slot positions, never pointers
// into the cache, so a cluster it stands on may leave the cache between
// steps and is read again when needed.
#include <cstring>

#include "catalog/dbfs_internal.h"

using namespace dbfs_format;
using namespace dbfs_impl;

namespace {

// A path below the start entry is at most this long (a key and its '/').
constexpr size_t MAX_PATH = 5000;
// Slots the visited table starts with and gains each time it is full.
constexpr size_t VISITED_STEP = 16;

// Empties the table for a new walk. The raised serial makes a cursor from an earlier walk end at
// its next dbfs_walk_next, because its visit indices no longer mean anything here.
void visit_clear(dbfs_state& s) {
    s.visited.assign(VISITED_STEP, dbfs_visited());
    ++s.walk_serial;
}

// Records an entry the walk stands on; its visited index.
int visit_hold(dbfs_state& s, uint32_t offset, int parent, const std::string& name) {
    // The first slot with no uses is taken again. With 16 slots all held, i stops at 16, the table
    // grows to 32 and the entry gets index 16.
    size_t i = 0;
    while (i < s.visited.size() && s.visited[i].uses > 0) ++i;
    if (i == s.visited.size()) s.visited.resize(s.visited.size() + VISITED_STEP);
    dbfs_visited& v = s.visited[i];
    v.uses = 1;
    v.offset = offset;
    v.parent = parent;
    v.name = name;
    return int(i);
}

// Accepts -1 and slots already released, so a caller need not check whether the cursor still holds
// an entry.
void visit_drop(dbfs_state& s, int index) {
    if (index >= 0 && size_t(index) < s.visited.size() && s.visited[size_t(index)].uses > 0)
        --s.visited[size_t(index)].uses;
}

// The data record of entry number n (the root's is zeros).
int entry_data(dbfs_state& s, uint32_t n, void* out) {
    if (n == ROOT_OFFSET) {
        memset(out, 0, s.data_size);
        return 0;
    }
    dbfs_cluster* c = nullptr;
    int r = load(s, n, true, n, c);
    if (r) return r;
    memcpy(out, c->data, s.data_size);
    return 0;
}

// Ends the walk for good. A positive r becomes DBFS_DAMAGED, since dbfs_walk_next returns 1 for a
// normal end and the caller would take a broken walk for a complete one.
int fail(dbfs_cursor& c, int r) {
    c.done = true;
    return r < 0 ? r : DBFS_DAMAGED;
}

}  // namespace

int dbfs_walk_start(dbfs_handle& h, const std::string& key, dbfs_cursor& c) {
    c = dbfs_cursor();
    if (!h.state) return DBFS_NOT_OPENED;
    dbfs_state& s = *h.state;
    acquired a(s);
    if (!a.ok) return DBFS_IO;
    dbfs_path p;
    int r = find_entry(s, key, p, true);
    if (r) return r;
    visit_clear(s);
    // Taken after visit_clear has raised the serial, so this cursor matches the state until
    // another walk starts.
    c.serial = s.walk_serial;
    c.active = true;
    c.entry = p.entry->offset;
    c.entry_is_node = !p.entry->leaf;
    // Without a holder, as for the empty key that stands for the root, the name stays empty.
    if (p.last.holder) c.name = slot_name(s, p.last.holder, p.last.slot, p.entry);
    c.visit = visit_hold(s, c.entry, -1, c.name);
    return 0;
}

int dbfs_walk_next(dbfs_handle& h, dbfs_cursor& c, bool skip_children) {
    if (!h.state || !c.active || c.done) return 1;
    dbfs_state& s = *h.state;
    if (c.serial != s.walk_serial) {  // another walk of this handle began
        c.done = true;
        return 1;
    }
    acquired a(s);
    if (!a.ok) return DBFS_IO;
    // The entry returned last is entered only now, which is what lets the caller decide about its
    // children after seeing it. If it is entered, its visited slot passes to the new frame;
    // otherwise the slot is released.
    if (!skip_children && c.entry_is_node)
        c.stack.push_back({c.entry, c.entry, 0, c.visit, c.path.size(), nullptr, 0});
    else
        visit_drop(s, c.visit);
    c.visit = -1;
    while (!c.stack.empty()) {
        dbfs_cursor::frame& f = c.stack.back();
        // Only the first cluster of a directory other than the root carries a name; load has to be
        // told which form to expect.
        const bool named = f.cluster == f.dir && f.dir != ROOT_OFFSET;
        dbfs_cluster* cl = static_cast<dbfs_cluster*>(const_cast<void*>(f.hint));
        // The generation is compared before the hinted pointer is read. Offset, owner and role are
        // then compared too, as a cache cluster may have been given to something else.
        if (!cl || f.generation != s.generation || cl->offset != f.cluster || cl->own != f.dir || cl->named != named) {
            int r = load(s, f.cluster, named, f.dir, cl);
            if (r) return fail(c, r);
            f.hint = cl;
            f.generation = s.generation;
        }
        int r = 0;
        pinned keep(s, cl);
        bool chain_ends = false;
        while (f.slot < s.slots) {
            // The slot advances before the child is examined, so the next call resumes behind the
            // entry returned here.
            const unsigned i = f.slot++;
            const uint32_t child = cl->child[i];
            if (child == EMPTY_CHILD) {
                chain_ends = true;  // an empty slot ends the chain
                break;
            }
            if (child == REMOVED_CHILD) continue;
            dbfs_cluster* e = nullptr;
            r = child_of(s, cl, i, e);
            if (r) return fail(c, r);
            std::string name = slot_name(s, cl, i, e);
            if (f.path_len + 1 + name.size() > MAX_PATH) return fail(c, damaged(s, child, "path too long"));
            c.entry = child;
            c.entry_is_node = !e->leaf;
            // The record is copied because child_of may hand out a leaf in s.scratch, which the
            // next parse overwrites.
            c.data.assign(e->data, e->data + s.data_size);
            c.data_version = s.version;
            // Cuts off the previous sibling's path. With path_len 2 and "/a/b" in the path, "/a"
            // remains, and a child named c gives "/a/c".
            c.path.resize(f.path_len);
            c.path += '/';
            c.path += name;
            c.name = std::move(name);
            c.parent_visit = f.visit;
            c.visit = visit_hold(s, child, f.visit, c.name);
            return 0;
        }
        if (!chain_ends && cl->continuation) {
            if (cl->continuation <= cl->offset)
                return fail(c, damaged(s, cl->continuation, "continuation before its predecessor"));
            dbfs_cluster* next = nullptr;
            r = next_in_chain(s, cl, next);
            if (r) return fail(c, r);
            // Moving along the chain keeps the same frame: the directory, its visited slot and the
            // path length do not change.
            f.cluster = next->offset;
            f.slot = 0;
            f.hint = next;
            continue;
        }
        // A directory's slot is released only when its whole chain is done, so parent_visit stays
        // valid for the entries below it.
        visit_drop(s, f.visit);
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
    // The cursor's copy serves while the state's version is unchanged; after that the entry is
    // read again by its number.
    if (c.data_version == s.version && c.data.size() == s.data_size) {
        if (s.data_size) memcpy(data_out, c.data.data(), s.data_size);  // an empty vector's data() may be null
        return 0;
    }
    acquired a(s);
    if (!a.ok) return DBFS_IO;
    return entry_data(s, c.entry, data_out);
}

// Reports the entries below key, but not the entry of key itself. The callback's answer 1 stops
// the walk, 2 skips the children of the entry just reported, and other values go on.
int dbfs_walk_key(dbfs_handle& h, const std::string& key, int, const dbfs_callback& cb) {
    dbfs_cursor c;
    int r = dbfs_walk_start(h, key, c);
    if (r) return r;
    // The extra byte keeps data() non-null for the callback when records are empty.
    std::vector<uint8_t> data(size_t(dbfs_data_size(h)) + 1);
    bool skip = false;
    while ((r = dbfs_walk_next(h, c, skip)) == 0) {
        dbfs_walk_data(h, c, data.data());
        dbfs_visit visit;
        visit.index = c.visit;
        visit.parent = c.parent_visit;
        visit.path = c.path;
        visit.handle = &h;
        visit.entry = c.entry;
        const int answer = cb(c.name, data.data(), visit);
        if (answer == 1) return 1;
        skip = answer == 2;
    }
    // The normal end becomes 0, so a result of 1 means that the key was not found or that the
    // callback stopped the walk.
    return r == 1 ? 0 : r;
}

int dbfs_walk_all(dbfs_handle& h, int ignored, const dbfs_callback& cb) { return dbfs_walk_key(h, "", ignored, cb); }

int dbfs_visit_info(dbfs_handle& h, int index, std::string& name_out, void* data_out, dbfs_visit& info_out) {
    if (!h.state) return DBFS_NOT_OPENED;
    dbfs_state& s = *h.state;
    if (index < 0 || size_t(index) >= s.visited.size() || s.visited[size_t(index)].uses == 0) return 1;
    const dbfs_visited& v = s.visited[size_t(index)];
    // The record is read before the other outputs are set, so a failed read leaves name_out and
    // info_out as they were.
    if (data_out) {
        acquired a(s);
        if (!a.ok) return DBFS_IO;
        int r = entry_data(s, v.offset, data_out);
        if (r) return r;
    }
    name_out = v.name;
    info_out = dbfs_visit();
    info_out.index = index;
    info_out.parent = v.parent;
    info_out.handle = &h;
    info_out.entry = v.offset;
    return 0;
}
