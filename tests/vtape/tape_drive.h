// The tape drive of the virtual tape: a medium of records and file marks
// (kept in its file by a medium_store), a position on it, a block size and
// a compression switch, with the behaviour of the st driver for reads,
// writes and MTIOCTOP operations. A failure of the medium file is an I/O
// error of the drive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "medium_store.h"

struct mtget;

namespace vtape {

// Largest record one write() or read() carries through FUSE in one request
// wherever the caller's buffer lies: the kernel moves at most 256 pages per
// request, and a buffer that does not start on a page boundary spans one
// more page than its size. Larger writes fail with EINVAL, as a drive's
// maximum block length makes them fail.
constexpr std::size_t max_record = 1024 * 1024 - 4096;

class tape_drive {
public:
    // capacity: bytes of record data the medium holds (file marks take none).
    // block_size: 0 for variable blocks, else the fixed block length.
    // medium: the records and marks, which the drive reads and changes.
    tape_drive(medium_store& medium, std::uint64_t capacity, unsigned block_size);

    // Operations return 0 or a byte count, or -errno on failure.
    long write(const char* data, std::size_t n);
    long read(std::size_t n, std::string& out);  // out: the bytes read
    int mt_operation(int op, int count);
    void get_status(struct mtget& status) const;

    // Spacing as the SCSI SPACE command has it (negative = backwards). The
    // result tells what stopped it early; residual holds the count not done.
    enum class space_stop { none, file_mark, end_of_data, beginning };
    space_stop space_records(long count, long& residual);
    space_stop space_marks(long count, long& residual);
    int locate(std::uint64_t block);  // 0, or -EIO beyond end of data

    // What an open and a close of a device do. An open fails (-errno) as st
    // does: ENOMEDIUM without a medium (unless non_blocking), EROFS for
    // writing on a write-protected one. A close after writing ends the file
    // with a mark; a rewinding device then rewinds.
    int opened(bool for_writing, bool non_blocking);
    void closed(bool rewind);

    std::uint64_t position() const { return position_; }
    unsigned block_size() const { return block_size_; }
    bool set_block_size(unsigned size);  // false when the drive cannot do it
    bool compression() const { return compression_; }
    void set_compression(bool on) { compression_ = on; }
    bool loaded() const { return loaded_; }
    bool write_protected() const { return write_protected_; }
    void set_write_protected(bool on) { write_protected_ = on; }
    bool at_early_warning() const { return medium_.bytes() >= capacity_; }
    std::uint64_t capacity() const { return capacity_; }

    // Records (fixed blocks) handed out by reads since the drive started.
    std::uint64_t records_read() const { return records_read_; }

    // The drive's state as the medium file holds it beside the entries.
    medium_settings settings() const;
    void loaded_new();  // the medium holds another tape: at its start, loaded

private:
    bool truncate_here();    // writing in the middle drops everything after; false: I/O error
    void moved();            // any movement ends end-of-data reads
    long read_fixed(std::size_t n, std::string& out);

    medium_store& medium_;
    std::uint64_t position_ = 0;  // index into the medium = logical block address
    std::uint64_t capacity_;
    unsigned block_size_;
    bool compression_ = false;
    bool loaded_ = true;
    bool write_protected_ = false;
    bool wrote_last_ = false;     // last operation of this open was a write
    int eod_reads_ = 0;           // reads answered at end of data since last move
    std::uint64_t records_read_ = 0;
};

}  // namespace vtape
