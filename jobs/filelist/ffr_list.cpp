// The block list of a fast restore: the ranges of the requested members,
// looked up in the archive's catalog, written as ffr_list.dat.
#include "filelist/ffr_list.h"

#include <algorithm>
#include <cstdint>

#include "archcat/archive_database.h"
#include "archcat/catalog_entry.h"
#include "archop/archop.h"
#include "base/base.h"
#include "base/strutil.h"
#include "filelist/filelist.h"
#include "filelist/texts.h"

using namespace filelist_text;

namespace {

// Turns the names asked for in a restore into ranges on the medium. build_ffr_list() opens the
// label's catalog, settles the block size and hands the keys and the entries below them to
// add_member(), which computes a range from the catalog record and passes it to
// ffr_restore_list::add() for sorting and merging. The list is written only after the walk has
// ended without a sign of damage. Names that gave no range collect in outside_, and that list and
// above_ decide whether the result is complete or has skips.
constexpr long MEMBER_BLOCK = 512;
constexpr unsigned TYPE_BITS = 0xF000, BLOCK_DEVICE = 0x6000, CHAR_DEVICE = 0x2000, SYMLINK = 0xA000, FIFO = 0x1000;

void trace_list(const std::vector<ffr_range>& ranges) {
    for (size_t i = 0; i < ranges.size(); ++i)
        vtrace(TRACE_BLOCKS, "[%d] %ld:%ld -> %ld:%ld", static_cast<int>(i), ranges[i].start.block,
               ranges[i].start.offset, ranges[i].end.block, ranges[i].end.offset);
}

// A result of a catalog call that is neither success (0) nor "missing"
// or "the walk is over" (1): the catalog could not be read. A remote
// catalog's negative results arrive as a byte.
bool unreadable(int result) { return result < 0 || result > 1; }

// Whether a walk from the archive's own directory, which every archive
// catalog holds, reaches every entry without meeting damage. A damaged
// catalog answers a lookup through its damaged part with "missing", as if
// the files had never been archived.
bool catalog_readable(database* catalog) {
    db_cursor cursor = 0;
    if (catalog->find("", &cursor) != 0) return false;
    int r = 0;
    while ((r = catalog->next(cursor, 1)) == 0) {
    }
    catalog->free_cursor(cursor);
    // The loop also stops on a read error, so only the end-of-walk result 1 proves that the whole
    // catalog was passed.
    return r == 1;
}

}  // namespace

void ffr_restore_list::add(const ffr_range& range) {
    vtrace(TRACE_BLOCKS, "adding: (%ld,%ld)-(%ld,%ld)", range.start.block, range.start.offset, range.end.block,
           range.end.offset);
    // Checking for containment first leaves the list untouched when a member comes up twice, for
    // instance once by its own key and once below a requested directory.
    for (const ffr_range& r : ranges_) {
        if (r.start <= range.start && range.end <= r.end) {
            vtrace(TRACE_BLOCKS, "already included (file added twice)");
            return;
        }
    }
    // The merge below compares a range only with the last one kept, so it needs the list in order
    // of start. Inserting at the upper bound keeps that order without a full sort.
    auto at = std::upper_bound(ranges_.begin(), ranges_.end(), range,
                               [](const ffr_range& a, const ffr_range& b) { return a.start < b.start; });
    ranges_.insert(at, range);
    // Merge every range that touches or overlaps its predecessor.
    std::vector<ffr_range> merged;
    for (const ffr_range& r : ranges_) {
        // Ends are exclusive, so equality means the ranges touch: (0,0)-(10,0) and (10,0)-(12,512)
        // become (0,0)-(12,512).
        if (!merged.empty() && r.start <= merged.back().end) {
            // A range can start inside its predecessor and also end inside it; the end may only
            // grow, or the tail of the longer range would be lost.
            if (merged.back().end < r.end) merged.back().end = r.end;
        } else {
            merged.push_back(r);
        }
    }
    ranges_.swap(merged);
    trace_list(ranges_);
}

std::string ffr_restore_list::text(long block_size) const {
    // The count comes before the ranges. One range with a block size of 10240 gives "10240 1" and
    // then, for example, "5 9728 6 1024".
    std::string out = format_text("%ld %ld\n", block_size, static_cast<long>(ranges_.size()));
    for (const ffr_range& r : ranges_)
        out += format_text("%ld %ld %ld %ld\n", r.start.block, r.start.offset, r.end.block, r.end.offset);
    return out;
}

// block_size must be above zero because it is used as a divisor; build_ffr_list() checks this
// before its first call. The list changes only when the result is 0.
int add_member(database* catalog, ffr_restore_list& list, const std::string& key, long block_size) {
    using namespace catalog_entry;
    // The buffer holds at least RECORD_SIZE bytes, zero-filled, even if the catalog reports a
    // smaller or negative data size, so the fixed field reads below stay inside it.
    std::vector<uint8_t> record(std::max<size_t>(RECORD_SIZE, static_cast<size_t>(std::max(0, catalog->data_size()))));
    const int got = catalog->get(key, record.data());
    if (got != 0) return unreadable(got) ? 4 : 1;
    if (!is_member(record.data())) return 2;
    const unsigned type = get16(record.data(), MODE) & TYPE_BITS;
    uint64_t size = get32(record.data(), SIZE);
    // These types carry no data on the medium, so whatever size the record holds is dropped and
    // the range covers the header alone.
    if (type == BLOCK_DEVICE || type == CHAR_DEVICE || type == SYMLINK || type == FIFO) {
        size = 0;
    } else if (size == LARGE_SIZE) {
        // LARGE_SIZE is a marker, not a length: the real size sits in a second record whose key is
        // built from two bytes of this one. Only an archive_database offers that direct lookup, so
        // another kind of catalog ends in 3.
        auto* archive = dynamic_cast<archive_database*>(catalog);
        std::vector<uint8_t> large(record.size());
        if (archive == nullptr ||
            archive->get_direct(large_key(record[LARGE_KEY], record[LARGE_KEY + 1]), large.data()) != 0) {
            vtrace(TRACE_BLOCKS, "large file: '%s'", key.c_str());
            vtrace(TRACE_BLOCKS, "cannot fetch key");
            return 3;
        }
        // The size record reuses the position fields: OFFSET counts whole LARGE_UNITs and BLOCK
        // holds the rest. Widening to 64 bits before multiplying keeps the product from wrapping
        // at 32 bits.
        size = uint64_t(get32(large.data(), OFFSET)) * LARGE_UNIT + get32(large.data(), BLOCK);
    }
    // Data is rounded up to whole member blocks and one more is added for the header: 1000 bytes
    // give 1024 + 512 = 1536, and an empty member gives 512.
    size = (size + MEMBER_BLOCK - 1) / MEMBER_BLOCK * MEMBER_BLOCK + MEMBER_BLOCK;
    ffr_range range;
    range.start.block = get32(record.data(), BLOCK);
    range.start.offset = get32(record.data(), OFFSET);
    range.end.block = range.start.block + static_cast<long>(size / static_cast<uint64_t>(block_size));
    range.end.offset = range.start.offset + static_cast<long>(size % static_cast<uint64_t>(block_size));
    // The start offset plus the remainder can pass the end of a block. With blocks of 10240, a
    // start of (5,9728) and 1536 bytes first give (5,11264), which is carried to (6,1024).
    // Positions compare correctly only when the offset is below the block size.
    if (range.end.offset >= block_size) {
        range.end.block += range.end.offset / block_size;
        range.end.offset %= block_size;
    }
    list.add(range);
    return 0;
}

int filelist_preparer::build_ffr_list(archop& op, std::string* error, std::string* path_out) {
    std::string scratch;
    std::string& why = error != nullptr ? *error : scratch;
    why.clear();
    if (!label_set_) {
        why = FFR_NO_LABEL;
        return FFR_UNUSABLE;
    }
    const resource* primary = op.get_resource(0);
    const char* machine = op.list_machine(primary != nullptr);
    // From here on the catalog is held, and each way out has to release it first.
    database* catalog = archive_database::open_for_label(label_, machine);
    if (catalog == nullptr) {
        why = FFR_NO_CATALOG;
        return FFR_UNUSABLE;
    }
    verbatim_stringlist not_found;
    namelist* keys = names_ != nullptr ? names_->to_keylist(catalog, &why, &not_found) : nullptr;
    if (keys == nullptr) {
        catalog->release();
        why = FFR_NO_KEYLIST;
        return FFR_UNUSABLE;
    }
    archive_label stored;
    clear_label(stored);
    if (auto* archive = dynamic_cast<archive_database*>(catalog)) archive->read_label(&stored);
    // A positive tape_block is taken as it is. At 0 the block factor decides, so 20 gives 10240; a
    // negative value becomes -1 and is refused below together with a zero result.
    const long block_size =
        stored.tape_block > 0 ? static_cast<long>(stored.tape_block)
        : stored.tape_block == 0 ? static_cast<long>(stored.block_factor) * 512
                                 : -1;
    if (block_size <= 0) {
        catalog->release();
        why = FFR_NO_BLOCK_SIZE;
        return FFR_UNUSABLE;
    }
    // Both lists are shared with ctl() and outlive the call, so names from an earlier run must go
    // before they are counted at the end.
    outside_->clear();
    above_->clear();
    if (keys->get_outside() != nullptr) keys->get_outside()->copy_to(*outside_);
    for (int i = 0; const char* name = not_found.get(i); ++i) outside_->add(name);
    if (keys->get_above() != nullptr) keys->get_above()->copy_to(*above_);

    ffr_restore_list list;
    bool found = false;
    bool damaged = false;
    for (int i = 0; const char* key = keys->get(i); ++i) {
        const int added = add_member(catalog, list, key, block_size);
        if (added == 0)
            found = true;
        else
            outside_->add(key);
        if (added == 4) damaged = true;
        db_cursor cursor = 0;
        // The walk below the key is tried even when the key itself gave no range, since a
        // directory present only as a parent can still have archived members under it.
        const int at = catalog->find(key, &cursor);
        if (at != 0) {
            if (unreadable(at)) damaged = true;
            continue;
        }
        int step = 0;
        while ((step = catalog->next(cursor, 1)) == 0) {
            const char* below = nullptr;
            if (catalog->cursor_path(&below, cursor) != 0 || below == nullptr) continue;
            // The cursor yields a path relative to the key, while add_member() needs the full one.
            // A key that ends in a slash would give two in a row, hence the collapsing.
            std::string name = std::string(key) + "/" + below;
            namelist::collapse_slashes(name);
            const int below_added = add_member(catalog, list, name, block_size);
            if (below_added == 0)
                found = true;
            else if (below_added != 2)
                outside_->add(name.c_str());
            if (below_added == 4) damaged = true;
        }
        if (unreadable(step)) damaged = true;
        catalog->free_cursor(cursor);
    }
    // What the catalog says is missing may lie in a part it cannot read:
    // then the medium is read instead (it costs one walk, only then).
    if (!damaged && (!found || outside_->count() != 0)) damaged = !catalog_readable(catalog);
    catalog->release();
    // Damage outranks everything found so far: a partial list would silently leave members out, so
    // FFR_UNUSABLE is returned and no file is written.
    if (damaged) {
        why = FFR_DAMAGED;
        return FFR_UNUSABLE;
    }
    if (!found) {
        why = FFR_NOTHING_FOUND;
        return FFR_FAILED;
    }

    const std::string path = op.catalog_path(FFR_FILE, primary != nullptr);
    const int written = write_list_file(machine, path, list.text(block_size));
    if (written != 0) {
        why = written == 1 ? format_text(CANNOT_OPEN, machine, path.c_str()) : FFR_NOT_WRITTEN;
        return FFR_FAILED;
    }
    op.remember_list_file(machine, path);
    if (path_out != nullptr) *path_out = path;
    if (outside_->count() == 0 && above_->count() == 0) return FFR_WRITTEN;
    // The file is complete and path_out is set at this point; the text in error only tells that
    // names were left aside.
    why = FFR_SKIPPED;
    return FFR_WITH_SKIPS;
}
