// The block list of a fast restore: where on the medium the members to
// restore lie, as ranges of [start, end) positions. A position is a block
// of the medium and a byte offset in it, compared block first.
//
// ffr_list.dat, the file the fast-restore reader takes, is text:
//   "<block size> <ranges>\n", then "<start block> <start offset>
//   <end block> <end offset>\n" for each range, in ascending order.
#pragma once

#include <string>
#include <vector>

class database;

struct ffr_position {
    long block = 0;
    long offset = 0;
    bool operator<(const ffr_position& o) const { return block < o.block || (block == o.block && offset < o.offset); }
    bool operator<=(const ffr_position& o) const { return !(o < *this); }
};

struct ffr_range {
    ffr_position start, end;
};

// Ranges kept sorted by start; ranges that touch or overlap become one.
class ffr_restore_list {
public:
    virtual ~ffr_restore_list() = default;
    // A range inside one already there changes nothing.
    void add(const ffr_range& range);
    const std::vector<ffr_range>& ranges() const { return ranges_; }
    int count() const { return static_cast<int>(ranges_.size()); }
    // The file's text for block_size.
    std::string text(long block_size) const;

private:
    std::vector<ffr_range> ranges_;
};

// The range of the member at key of an archive catalog: 0 added; 1 the
// entry is missing; 2 not an archived member (a directory made only as
// a parent); 3 a large file whose size record cannot be read; 4 the
// catalog is damaged where the entry lies. The range
// covers the member's header and its data rounded up to whole 512-byte
// blocks.
int add_member(database* catalog, ffr_restore_list& list, const std::string& key, long block_size);
