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

// A handle that goes out of scope still writes its changes, but the result of that close is lost.
// A caller that has to know about a failed write calls dbfs_close itself.
dbfs_handle::~dbfs_handle() {
    if (state) dbfs_close(*this);
}

dbfs_state::dbfs_state(const std::string& name) : file(name) {}
dbfs_state::~dbfs_state() = default;

namespace {

// Takes the state out of the process-wide list before destroying it, so the list keeps no dangling
// pointer. The state owns the file object, so an acquired guard on it must have ended, or been
// disarmed, before this is called.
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

// The cluster of entry number n without taking it into the cache: the
// cached copy, else read into scratch. 0, or non-zero when n is no cluster
// of that form.
int peek(dbfs_state& s, uint32_t n, bool named, dbfs_cluster& scratch, const dbfs_cluster*& out) {
    // The cached copy comes first because it may hold changes not yet written to the file. A copy
    // cached in the other form means n does not play the role asked for.
    if (const dbfs_cluster* c = cache_find(s, n)) {
        if (c->named != named) return 1;
        out = c;
        return 0;
    }
    if (n < ROOT_OFFSET || n >= s.file.size()) return 1;
    int r = parse(s, n, named, scratch);
    out = &scratch;
    return r;
}

// Where directory dir lists entry n: the key bytes of its slot. False when
// no cluster of dir's chain lists it.
bool listed_in(dbfs_state& s, uint32_t dir, uint32_t n, std::string& key) {
    const unsigned slots = s.slots;
    // A position in the index splits into chain cluster and slot: with 6 slots per cluster,
    // position 15 is slot 3 of chain cluster 2, counting from 0. The key bytes are not in the
    // index, so the cluster is loaded for them and its slot compared with n once more.
    if (dbfs_index* ix = index_of(s, dir)) {
        for (uint32_t p = 0; p < ix->slots(); ++p) {
            if (ix->child[p] != n) continue;
            dbfs_cluster* holder = nullptr;
            const uint32_t k = p / slots;
            if (load(s, ix->chain[k], k == 0 && dir != ROOT_OFFSET, dir, holder) != 0) return false;
            key = key_part(s, holder, p % slots);
            return holder->child[p % slots] == n;
        }
        return false;
    }
    dbfs_cluster scratch;
    cluster_arrays(s, scratch);
    const dbfs_cluster* c = nullptr;
    // A leaf has no slot table, so it can list nothing.
    if (peek(s, dir, dir != ROOT_OFFSET, scratch, c) != 0 || c->leaf) return false;
    for (;;) {
        for (unsigned i = 0; i < slots; ++i) {
            if (c->child[i] == n) {
                key = key_part(s, c, i);
                return true;
            }
        }
        // Both values are copied first because the next peek may overwrite scratch, where c may
        // point. Clusters are appended in creation order, so a continuation lies after its
        // predecessor; insisting on that also ends the walk when a damaged chain loops back.
        const uint32_t next = c->continuation, at = c->offset;
        if (next == 0 || next <= at) return false;
        if (peek(s, next, false, scratch, c) != 0) return false;
    }
}

}  // namespace

namespace dbfs_impl {

// Also drops whatever was cached, without writing it, so no unsaved cluster may be left in the
// cache when this is called.
int load_root(dbfs_state& s) {
    cache_forget(s);
    dbfs_cluster& root = *s.root;
    int r = parse(s, ROOT_OFFSET, false, root);
    if (r) return r;
    root.own = ROOT_OFFSET;
    // The count starts far above zero so that balanced pins and unpins never bring the root down
    // to unpinned.
    root.pins = 100;
    cache_enter(s, &root);
    return 0;
}

}  // namespace dbfs_impl

// Returns 0 or an error code, and on an error leaves the handle empty. A catalog the handle
// already holds is closed first, and the result of that close is dropped.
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
    // The unfinished mark takes 13 bytes with its NUL, and comparing it at offset 5 reaches byte
    // 18, five more than the header. The zero fill keeps the comparisons defined when the file is
    // shorter.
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
        // Low byte first: bytes 0x2C 0x01 give 44 + 256 = 300.
        size_t ublen = size_t(hdr[AT_USER_LENGTH]) | size_t(hdr[AT_USER_LENGTH + 1]) << 8;
        s.name_sums = hdr[AT_FLAGS] & FLAG_NAME_SUMS;
        s.compressed = hdr[AT_FLAGS] & FLAG_COMPRESSED;
        // Needs the sizes read just above, since the arrays of a cluster are sized by the header.
        cache_init(s);
        // These checks come before the root is parsed, as its size follows from header bytes that
        // may be damaged. With 5 key bytes, 6 slots and name sums the table takes 24 + 8 + 30 + 6
        // = 68 bytes, so the file needs at least 13 + 1 + 68 = 82 plus the user block.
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
            // The user block is the tail of the file in the plain and the compressed form alike,
            // so it is found without expanding anything.
            if (!s.file.read(s.file.size() - ublen, s.user_block.data(), ublen)) r = DBFS_IO;
        }
    }
    // dbfs_close compares against this size to see whether clusters were appended behind the user
    // block.
    s.size_at_open = s.file.size();
    if (r) {
        // The guard refers to the file inside the state about to be destroyed, so it is released
        // by hand and disarmed; otherwise its destructor would touch freed memory.
        a.f.release();
        a.ok = false;
        forget_state(h);
    }
    return r;
}

// The table limit is checked with name sums counted, because every catalog made here has them.
// With 255 slots, for example, 14 key bytes still fit (4853 bytes) and 15 do not (5108).
int dbfs_create(const std::string& file, int key_bytes, int slots, int data_size, dbfs_handle& h) {
    if (h.state) dbfs_close(h);
    if (key_bytes < 0 || key_bytes > 255 || slots < 1 || slots > 255 || data_size < 0 || data_size > 255 ||
        slot_table_size(key_bytes, slots, true) > MAX_SLOT_TABLE)
        return DBFS_NOT_OPENED;
    // An existing file of this name loses its contents here, so the arguments are checked before.
    // The descriptor only creates the file; the state opens its own.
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
    cache_init(s);
    // Header, type byte and an empty slot table. The zero fill already means no children, no
    // continuation, no parent and no user block.
    std::vector<uint8_t> b(HEADER_SIZE + 1 + s.table_size(), 0);
    memcpy(b.data(), MAGIC, 4);
    b[AT_KEY_BYTES] = uint8_t(key_bytes);
    b[AT_SLOTS] = uint8_t(slots);
    b[AT_DATA_SIZE] = uint8_t(data_size);
    b[AT_FLAGS] = FLAG_NAME_SUMS;
    b[ROOT_OFFSET] = TYPE_NODE;
    s.file.append(b.data(), b.size());
    int r = s.file.flush() ? load_root(s) : DBFS_IO;
    if (r == 0) s.root->dirty = true;
    s.size_at_open = s.file.size();
    if (r) {
        a.f.release();
        a.ok = false;
        forget_state(h);
    }
    return r;
}

// The state is gone afterwards even when a write failed, so a failed close cannot be repeated: a
// second call finds an empty handle and returns 0.
int dbfs_close(dbfs_handle& h) {
    if (!h.state) return 0;
    dbfs_state& s = *h.state;
    int r = 0;
    {
        acquired a(s);
        if (!a.ok) {
            r = DBFS_IO;
        } else {
            clear_key_cache(s);
            // s.failed brings in write-backs that failed earlier, while the catalog was in use.
            bool ok = cache_flush(s) && !s.failed;
            // Appending to a file moves its end past the user block: write
            // the block again at the new end, so it stays readable.
            if (!s.user_block.empty() && s.file.size() > s.size_at_open) s.user_block_changed = true;
            if (s.user_block_changed) {
                // In these steps the call stands before "&& ok", so each one still runs after an
                // earlier one failed.
                if (!s.user_block.empty()) ok = s.file.append(s.user_block.data(), s.user_block.size()) != UINT64_MAX && ok;
                uint8_t len[2] = {uint8_t(s.user_block.size()), uint8_t(s.user_block.size() >> 8)};
                // The block has to be written out before the header gives its new length. For an
                // emptied block only the length changes, to 0.
                ok = s.file.flush() && ok;
                ok = s.file.write_at(AT_USER_LENGTH, len, 2) && ok;
            }
            ok = s.file.flush() && ok;
            if (!ok || s.file.failed()) r = DBFS_IO;
        }
    }
    // The guard's scope has ended by now, so the descriptor is released before the state that owns
    // it goes.
    forget_state(h);
    return r;
}

// Overwrites the record of an existing entry, or creates the missing components of the key. A null
// data stores zeros. The leaf flag counts only for a newly made last component; an existing entry
// keeps its kind.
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
    // Raised before the change itself, so it also moves when the call ends up changing nothing.
    ++s.version;
    const uint8_t* record = static_cast<const uint8_t*>(data);
    const uint8_t* zeros = s.zeros.data();
    if (!record) record = zeros;
    if (p.resolved == p.components.size()) {
        if (p.entry == s.root) return 0;  // the root keeps no data
        // The entry may be a leaf held only in s.scratch. Without adopting it the change would be
        // lost at the next read, as the cache would know nothing of it.
        dbfs_cluster* entry = cache_adopt(s, p.entry);
        memcpy(entry->data, record, s.data_size);
        entry->dirty = true;
        return 0;
    }
    dbfs_cluster* cur = p.entry;
    if (cur->leaf) return 1;  // nothing goes below a leaf
    dbfs_cluster* holder = nullptr;
    // For components a, b, c with only a found, b becomes a directory with a zero record, then c
    // gets the caller's record and leaf flag. If a later insert fails, the directories made before
    // it remain.
    for (size_t i = p.resolved; i < p.components.size(); ++i) {
        const bool last = i + 1 == p.components.size();
        const auto& c = p.components[i];
        uint32_t number = 0;
        dbfs_cluster* made = nullptr;
        r = insert(s, cur, key.substr(c.start, c.length), last ? leaf != 0 : false, last ? record : zeros,
                   number, made);
        if (r) return r;
        // made is null after a leaf, so holder keeps the directory that the last entry went into.
        holder = cur;
        cur = made;
    }
    if (p.components.size() >= 2 && p.resolved + 1 < p.components.size()) {
        // New directories were made: the last one is where the next key goes.
        const auto& c = p.components[p.components.size() - 2];
        // The prefix is the key text up to the end of the second-last component: one that starts
        // at 4 and is 3 long gives the first 7 bytes.
        set_key_cache(s, key, c.start + c.length, holder);
    }
    return 0;
}

// data_out needs room for the catalog's data size; null only tests whether the key exists. The
// record is copied at once because the entry may sit in s.scratch, which the next read overwrites.
int dbfs_get(dbfs_handle& h, const std::string& key, void* data_out) {
    if (!h.state) return DBFS_NOT_OPENED;
    dbfs_state& s = *h.state;
    acquired a(s);
    if (!a.ok) return DBFS_IO;
    dbfs_path p;
    int r = find_entry(s, key, p, true);
    if (r) return r;
    if (data_out) {
        if (p.entry == s.root)
            memset(data_out, 0, s.data_size);
        else
            memcpy(data_out, p.entry->data, s.data_size);
    }
    return 0;
}

// The number is the file offset of the entry's first cluster, 13 for the root, and is what
// dbfs_getentry takes. It stays 0 on failure.
int dbfs_key_entry(dbfs_handle& h, const std::string& key, uint32_t& number) {
    number = 0;
    if (!h.state) return DBFS_NOT_OPENED;
    dbfs_state& s = *h.state;
    acquired a(s);
    if (!a.ok) return DBFS_IO;
    dbfs_path p;
    int r = find_entry(s, key, p, true);
    if (r) return r;
    number = p.entry->offset;
    return 0;
}

int dbfs_delete(dbfs_handle& h, const std::string& key) {
    if (!h.state) return DBFS_NOT_OPENED;
    dbfs_state& s = *h.state;
    acquired a(s);
    if (!a.ok) return DBFS_IO;
    // The cached directory may be the entry being deleted or lie below it, so the key cache is
    // emptied and the search runs without it.
    clear_key_cache(s);
    dbfs_path p;
    int r = find_entry(s, key, p, false);
    if (r) return r;
    ++s.version;
    if (p.entry == s.root) {
        fputs("dbfs_delete(): ixerr: !c->parc!\n", stderr);
        fprintf(stderr, "(trying to delete '%s')\n", key.c_str());
        // Deleting the root ends the whole process instead of returning an error.
        exit(IXERR_EXIT);
    }
    // Adopting the entry may reuse the least recently used cluster; the pin keeps that from being
    // the holder, which is still needed below.
    pinned keep(s, p.last.holder);
    dbfs_cluster* entry = cache_adopt(s, p.entry);
    // A name no longer than the key bytes has no rest to mark: with 5 key bytes "abcdefg" has the
    // rest "fg", while "abc" has none and its removal shows only in the slot.
    if (!entry->rest.empty()) {
        entry->rest[0] = char(REMOVED_BYTE);
        entry->dirty = true;
    }
    remove_slot(s, p.last.holder, p.last.slot);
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
    // Only an entry that its directory still lists is an entry. Nothing read
    // here enters the cache: the number may point at anything.
    dbfs_cluster scratch;
    cluster_arrays(s, scratch);
    const dbfs_cluster* e = nullptr;
    // Bytes at an arbitrary number may happen to parse as a cluster, so passing here proves
    // little; listed_in decides. Returns 1 for whatever is not an entry.
    if (number <= ROOT_OFFSET || peek(s, number, true, scratch, e) != 0 || e->parent == 0) return 1;
    // Copied before listed_in runs, since its loads may reuse the cached cluster that e points to.
    const std::string rest = e->rest;
    const uint32_t parent = e->parent;
    std::vector<uint8_t> record(e->data, e->data + s.data_size);
    std::string key;
    if (!listed_in(s, parent, number, key)) return 1;
    // A catalog without record bytes leaves record empty, its data() null.
    if (data_out && s.data_size) memcpy(data_out, record.data(), s.data_size);
    if (parent_out) *parent_out = parent;
    if (name_out) *name_out = key + rest;
    return 0;
}

int dbfs_data_size(const dbfs_handle& h) { return h.state ? int(h.state->data_size) : 0; }

// Only the copy in memory changes; dbfs_close writes it to the file. A null buffer removes the
// block whatever the length. Longer blocks are refused because the header has two bytes for the
// length.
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

// Returns the number of bytes copied, which is less than the block's length when max is smaller.
// The copy includes changes not yet written.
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
    auto line = [&](const dbfs_cluster& c) {
        fprintf(stderr, "cluster %u chain %u cont %u parent %u pins %d%s rest '%s':", c.offset, c.own, c.continuation,
                c.parent, c.pins, c.dirty ? " dirty" : "", c.rest.c_str());
        if (!c.leaf)
            for (unsigned i = 0; i < s.slots; ++i) fprintf(stderr, " %u", c.child[i]);
        fputc('\n', stderr);
    };
    fputs("dbfs clusters:\n", stderr);
    // A structure with offset 0 holds no cluster at the moment and is skipped.
    for (const auto& c : s.clusters)
        if (c->offset) line(*c);
    fputs("dbfs recent list, least recent first:", stderr);
    for (const dbfs_cluster* c = s.oldest; c; c = c->newer) fprintf(stderr, " %u", c->offset);
    fputc('\n', stderr);
}
