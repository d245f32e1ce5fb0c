#include "tape_drive.h"

#include <cerrno>
#include <cstring>
#include <sys/mtio.h>

namespace vtape {

tape_drive::tape_drive(std::uint64_t capacity, unsigned block_size)
    : capacity_(capacity), block_size_(block_size) {}

void tape_drive::load(std::vector<tape_entry> entries) {
    entries_ = std::move(entries);
    used_ = 0;
    for (const auto& e : entries_) used_ += e.data.size();
    position_ = 0;
    loaded_ = true;
    moved();
}

bool tape_drive::set_block_size(unsigned size) {
    if (size > max_record) return false;
    block_size_ = size;
    return true;
}

void tape_drive::moved() {
    eod_reads_ = 0;
    wrote_last_ = false;
}

void tape_drive::truncate_here() {
    for (std::size_t i = position_; i < entries_.size(); ++i) used_ -= entries_[i].data.size();
    entries_.resize(position_);
}

int tape_drive::opened(bool for_writing, bool non_blocking) {
    if (!loaded_ && !non_blocking) return -ENOMEDIUM;
    if (loaded_ && for_writing && write_protected_) return -EROFS;
    wrote_last_ = false;
    eod_reads_ = 0;
    return 0;
}

void tape_drive::closed(bool rewind) {
    if (loaded_ && wrote_last_) {
        truncate_here();
        entries_.push_back(tape_entry{true, {}});
        ++position_;
    }
    wrote_last_ = false;
    if (rewind) {
        position_ = 0;
        moved();
    }
}

long tape_drive::write(const char* data, std::size_t n) {
    if (!loaded_) return -EIO;
    if (write_protected_) return -EROFS;
    if (n == 0) return 0;
    // The kernel hands a larger write() over in pieces, the first of them
    // always above max_record: refusing it keeps one write() one record.
    if (n > max_record) return -EINVAL;
    if (block_size_ != 0 && n % block_size_ != 0) return -EINVAL;
    // All or nothing: a write that would pass the end of the medium fails
    // as a drive past its early warning does, and leaves the medium as it was.
    std::uint64_t dropped = 0;
    for (std::size_t i = position_; i < entries_.size(); ++i) dropped += entries_[i].data.size();
    if (used_ - dropped + n > capacity_) return -ENOSPC;
    truncate_here();
    const std::size_t piece = block_size_ != 0 ? block_size_ : n;
    for (std::size_t off = 0; off < n; off += piece) {
        entries_.push_back(tape_entry{false, std::string(data + off, piece)});
        ++position_;
    }
    used_ += n;
    eod_reads_ = 0;
    wrote_last_ = true;
    return static_cast<long>(n);
}

long tape_drive::read(std::size_t n, std::string& out) {
    out.clear();
    if (!loaded_) return -EIO;
    wrote_last_ = false;
    if (block_size_ != 0) return read_fixed(n, out);
    if (position_ >= entries_.size()) {
        // The st driver reports end of data once as end of file, then as an error.
        return eod_reads_++ == 0 ? 0 : -EIO;
    }
    const tape_entry& e = entries_[position_++];
    eod_reads_ = 0;
    if (e.file_mark) return 0;
    if (e.data.size() > n) return -ENOMEM;  // st: block larger than the read, skipped
    out = e.data;
    ++records_read_;
    return static_cast<long>(out.size());
}

long tape_drive::read_fixed(std::size_t n, std::string& out) {
    if (n % block_size_ != 0) return -EINVAL;
    if (position_ >= entries_.size()) return eod_reads_++ == 0 ? 0 : -EIO;
    eod_reads_ = 0;
    if (entries_[position_].file_mark) {
        ++position_;
        return 0;
    }
    // Whole blocks up to the next file mark, which the next read reports.
    while (out.size() < n && position_ < entries_.size() && !entries_[position_].file_mark) {
        const tape_entry& e = entries_[position_];
        if (e.data.size() != block_size_) {
            if (!out.empty()) break;  // the bad block is reported by the next read
            ++position_;
            return -EIO;              // a record of another length: illegal length
        }
        out += e.data;
        ++position_;
        ++records_read_;
    }
    return static_cast<long>(out.size());
}

tape_drive::space_stop tape_drive::space_records(long count, long& residual) {
    moved();
    residual = 0;
    for (long i = 0; i < count; ++i) {
        if (position_ >= entries_.size()) { residual = count - i; return space_stop::end_of_data; }
        if (entries_[position_++].file_mark) { residual = count - i; return space_stop::file_mark; }
    }
    for (long i = 0; i < -count; ++i) {
        if (position_ == 0) { residual = -count - i; return space_stop::beginning; }
        if (entries_[--position_].file_mark) { residual = -count - i; return space_stop::file_mark; }
    }
    return space_stop::none;
}

tape_drive::space_stop tape_drive::space_marks(long count, long& residual) {
    moved();
    residual = 0;
    // Forwards: ends just past the count-th mark; backwards: just before it.
    for (long i = 0; i < count; ++i) {
        while (true) {
            if (position_ >= entries_.size()) { residual = count - i; return space_stop::end_of_data; }
            if (entries_[position_++].file_mark) break;
        }
    }
    for (long i = 0; i < -count; ++i) {
        while (true) {
            if (position_ == 0) { residual = -count - i; return space_stop::beginning; }
            if (entries_[--position_].file_mark) break;
        }
    }
    return space_stop::none;
}

int tape_drive::locate(std::uint64_t block) {
    moved();
    if (block > entries_.size()) {
        position_ = entries_.size();
        return -EIO;
    }
    position_ = block;
    return 0;
}

int tape_drive::mt_operation(int op, int count) {
    if (op == MTNOP) return 0;
    if (op == MTLOAD) {
        loaded_ = true;
        position_ = 0;
        moved();
        return 0;
    }
    if (!loaded_) return -EIO;
    long residual = 0;
    switch (op) {
    case MTWEOF:
        if (write_protected_) return -EROFS;
        if (count < 0) return -EINVAL;
        truncate_here();
        for (int i = 0; i < count; ++i) entries_.push_back(tape_entry{true, {}});
        position_ += static_cast<unsigned>(count);
        moved();
        return 0;
    case MTFSF:
        return space_marks(count, residual) == space_stop::none ? 0 : -EIO;
    case MTBSF:
        return space_marks(-static_cast<long>(count), residual) == space_stop::none ? 0 : -EIO;
    case MTFSFM:  // to the beginning-of-tape side of the count-th mark ahead
        if (space_marks(count, residual) != space_stop::none) return -EIO;
        --position_;
        return 0;
    case MTBSFM:  // to the end-of-tape side of the count-th mark behind
        if (space_marks(-static_cast<long>(count), residual) != space_stop::none) return -EIO;
        ++position_;
        return 0;
    case MTFSR:
        return space_records(count, residual) == space_stop::none ? 0 : -EIO;
    case MTBSR:
        return space_records(-static_cast<long>(count), residual) == space_stop::none ? 0 : -EIO;
    case MTREW:
    case MTRETEN:
        moved();
        position_ = 0;
        return 0;
    case MTOFFL:
    case MTUNLOAD:
        moved();
        position_ = 0;
        loaded_ = false;
        return 0;
    case MTEOM:
        moved();
        position_ = entries_.size();
        return 0;
    case MTERASE:
        if (write_protected_) return -EROFS;
        truncate_here();
        moved();
        return 0;
    case MTSETBLK:
        if (count < 0 || !set_block_size(static_cast<unsigned>(count))) return -EINVAL;
        return 0;
    case MTSEEK:
        if (count < 0) return -EINVAL;
        return locate(static_cast<unsigned>(count));
    case MTCOMPRESSION:
        compression_ = count != 0;
        return 0;
    default:
        return -EINVAL;
    }
}

void tape_drive::get_status(struct mtget& status) const {
    std::memset(&status, 0, sizeof status);
    status.mt_type = MT_ISSCSI2;
    status.mt_dsreg = static_cast<long>((static_cast<unsigned long>(block_size_) << MT_ST_BLKSIZE_SHIFT) &
                                        MT_ST_BLKSIZE_MASK);
    long gstat = 0;
    if (loaded_) {
        gstat |= GMT_ONLINE(~0L);
        if (position_ == 0) gstat |= GMT_BOT(~0L);
        if (position_ > 0 && entries_[position_ - 1].file_mark) gstat |= GMT_EOF(~0L);
        if (position_ >= entries_.size()) gstat |= GMT_EOD(~0L);
        if (at_early_warning()) gstat |= GMT_EOT(~0L);
        if (write_protected_) gstat |= GMT_WR_PROT(~0L);
    } else {
        gstat |= GMT_DR_OPEN(~0L);
    }
    status.mt_gstat = gstat;
    // File number and block within the file, counted from the start.
    int fileno = 0;
    std::uint64_t file_start = 0;
    for (std::uint64_t i = 0; i < position_ && i < entries_.size(); ++i) {
        if (entries_[i].file_mark) {
            ++fileno;
            file_start = i + 1;
        }
    }
    status.mt_fileno = fileno;
    status.mt_blkno = static_cast<int>(position_ - file_start);
}

}  // namespace vtape
