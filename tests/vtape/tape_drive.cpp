#include "tape_drive.h"

#include <cerrno>
#include <cstring>
#include <sys/mtio.h>

namespace vtape {

tape_drive::tape_drive(medium_store& medium, std::uint64_t capacity, unsigned block_size)
    : medium_(medium), capacity_(capacity), block_size_(block_size) {}

medium_settings tape_drive::settings() const {
    medium_settings s;
    s.position = position_;
    s.block_size = block_size_;
    s.compression = compression_;
    s.records_read = records_read_;
    return s;
}

void tape_drive::loaded_new() {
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

bool tape_drive::truncate_here() { return medium_.truncate(position_); }

int tape_drive::opened(bool for_writing, bool non_blocking) {
    if (!loaded_ && !non_blocking) return -ENOMEDIUM;
    if (loaded_ && for_writing && write_protected_) return -EROFS;
    wrote_last_ = false;
    eod_reads_ = 0;
    return 0;
}

void tape_drive::closed(bool rewind) {
    if (loaded_ && wrote_last_ && truncate_here() && medium_.append(nullptr, 0, 0, 1)) ++position_;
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
    for (std::uint64_t i = position_; i < medium_.size(); ++i) dropped += medium_.length(i);
    if (medium_.bytes() - dropped + n > capacity_) return -ENOSPC;
    const std::size_t piece = block_size_ != 0 ? block_size_ : n;
    if (!truncate_here() || !medium_.append(data, n, piece)) return -EIO;
    position_ += n / piece;
    eod_reads_ = 0;
    wrote_last_ = true;
    return static_cast<long>(n);
}

long tape_drive::read(std::size_t n, std::string& out) {
    out.clear();
    if (!loaded_) return -EIO;
    wrote_last_ = false;
    if (block_size_ != 0) return read_fixed(n, out);
    if (position_ >= medium_.size()) {
        // The st driver reports end of data once as end of file, then as an error.
        return eod_reads_++ == 0 ? 0 : -EIO;
    }
    const std::uint64_t at = position_++;
    eod_reads_ = 0;
    if (medium_.file_mark(at)) return 0;
    if (medium_.length(at) > n) return -ENOMEM;  // st: block larger than the read, skipped
    if (!medium_.read(at, out)) return -EIO;
    ++records_read_;
    return static_cast<long>(out.size());
}

long tape_drive::read_fixed(std::size_t n, std::string& out) {
    if (n % block_size_ != 0) return -EINVAL;
    if (position_ >= medium_.size()) return eod_reads_++ == 0 ? 0 : -EIO;
    eod_reads_ = 0;
    if (medium_.file_mark(position_)) {
        ++position_;
        return 0;
    }
    // Whole blocks up to the next file mark, which the next read reports.
    while (out.size() < n && position_ < medium_.size() && !medium_.file_mark(position_)) {
        if (medium_.length(position_) != block_size_) {
            if (!out.empty()) break;  // the bad block is reported by the next read
            ++position_;
            return -EIO;              // a record of another length: illegal length
        }
        if (!medium_.read(position_, out)) {
            if (!out.empty()) break;  // the failing block is reported by the next read
            return -EIO;
        }
        ++position_;
        ++records_read_;
    }
    return static_cast<long>(out.size());
}

tape_drive::space_stop tape_drive::space_records(long count, long& residual) {
    moved();
    residual = 0;
    for (long i = 0; i < count; ++i) {
        if (position_ >= medium_.size()) { residual = count - i; return space_stop::end_of_data; }
        if (medium_.file_mark(position_++)) { residual = count - i; return space_stop::file_mark; }
    }
    for (long i = 0; i < -count; ++i) {
        if (position_ == 0) { residual = -count - i; return space_stop::beginning; }
        if (medium_.file_mark(--position_)) { residual = -count - i; return space_stop::file_mark; }
    }
    return space_stop::none;
}

tape_drive::space_stop tape_drive::space_marks(long count, long& residual) {
    moved();
    residual = 0;
    // Forwards: ends just past the count-th mark; backwards: just before it.
    for (long i = 0; i < count; ++i) {
        while (true) {
            if (position_ >= medium_.size()) { residual = count - i; return space_stop::end_of_data; }
            if (medium_.file_mark(position_++)) break;
        }
    }
    for (long i = 0; i < -count; ++i) {
        while (true) {
            if (position_ == 0) { residual = -count - i; return space_stop::beginning; }
            if (medium_.file_mark(--position_)) break;
        }
    }
    return space_stop::none;
}

int tape_drive::locate(std::uint64_t block) {
    moved();
    if (block > medium_.size()) {
        position_ = medium_.size();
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
        if (!truncate_here() || !medium_.append(nullptr, 0, 0, static_cast<unsigned>(count))) return -EIO;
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
        position_ = medium_.size();
        return 0;
    case MTERASE:
        if (write_protected_) return -EROFS;
        if (!truncate_here()) return -EIO;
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
        if (position_ > 0 && medium_.file_mark(position_ - 1)) gstat |= GMT_EOF(~0L);
        if (position_ >= medium_.size()) gstat |= GMT_EOD(~0L);
        if (at_early_warning()) gstat |= GMT_EOT(~0L);
        if (write_protected_) gstat |= GMT_WR_PROT(~0L);
    } else {
        gstat |= GMT_DR_OPEN(~0L);
    }
    status.mt_gstat = gstat;
    // File number and block within the file, counted from the start.
    int fileno = 0;
    std::uint64_t file_start = 0;
    for (std::uint64_t i = 0; i < position_ && i < medium_.size(); ++i) {
        if (medium_.file_mark(i)) {
            ++fileno;
            file_start = i + 1;
        }
    }
    status.mt_fileno = fileno;
    status.mt_blkno = static_cast<int>(position_ - file_start);
}

}  // namespace vtape
