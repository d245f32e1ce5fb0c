/*
 * Gives the catalog engine random access to one file through a block cache, with appended bytes
 * held in memory until flush. The logical file is the part on disk followed by the pending bytes,
 * and reads and writes may span both. Descriptors are shared by the whole process through a few
 * slots, so a file must be acquired before its data is read from or written to disk and released
 * afterwards. An idle file may lose its descriptor and gets it back at the next acquire.
 */
#include "catalog/dbfs_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/base.h"

namespace {

constexpr size_t BLOCK_SIZE = 4096;
constexpr size_t CACHED_BLOCKS = 1024;  // direct-mapped: 4 MiB per file at most
constexpr size_t APPEND_BUFFER = 1024 * 1024;
constexpr int DESCRIPTOR_SLOTS = 5;

}  // namespace

// The descriptor slots of the process: a file that needs a descriptor takes
// a free slot, else the least recently used one whose file is not acquired.
struct dbfs_slots {
    dbfs_file* slot[DESCRIPTOR_SLOTS] = {};
    uint64_t clock = 0;

    static dbfs_slots& get() {
        static dbfs_slots s;
        return s;
    }
    // Returns a slot index but leaves the slot empty; acquire fills it once the open succeeded.
    // The file that loses its slot gets fd_ = -1, which makes its next acquire reopen it.
    int take() {
        int best = -1;
        for (int i = 0; i < DESCRIPTOR_SLOTS; ++i) {
            if (!slot[i]) return i;
            if (slot[i]->acquired_ == 0 && (best < 0 || slot[i]->stamp_ < slot[best]->stamp_)) best = i;
        }
        // All slots hold acquired files, so none can be closed and the process ends.
        if (best < 0) {
            fputs("dbfs_acq_handle(): ixerr: free handles exceeded\n", stderr);
            exit(IXERR_EXIT);
        }
        dbfs_file* old = slot[best];
        if (old->fd_ >= 0) close(old->fd_);
        old->fd_ = -1;
        slot[best] = nullptr;
        return best;
    }
    void drop(dbfs_file* f) {
        for (auto& s : slot)
            if (s == f) s = nullptr;
    }
};

dbfs_file::dbfs_file(const std::string& name) : name_(name) {}

dbfs_file::~dbfs_file() { detach(); }

bool dbfs_file::acquire() {
    dbfs_slots& slots = dbfs_slots::get();
    ++acquired_;
    if (fd_ < 0) {
        int i = slots.take();
        fd_ = ::open(name_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            --acquired_;
            return false;
        }
        slots.slot[i] = this;
        // The size is read from disk once. After a reopen the known value stays in force, and
        // flush keeps it current.
        if (!size_known_) {
            struct stat st;
            if (fstat(fd_, &st) != 0) {
                release();
                return false;
            }
            disk_size_ = uint64_t(st.st_size);
            size_known_ = true;
        }
    }
    stamp_ = ++slots.clock;
    return true;
}

// The descriptor stays open; the file only becomes a candidate for take once the count reaches 0.
void dbfs_file::release() {
    if (acquired_ <= 0) {
        fputs("dbfs_rlq_handle(): ixerr: unacquired dbfs\n", stderr);
        exit(IXERR_EXIT);
    }
    --acquired_;
}

void dbfs_file::detach() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    dbfs_slots::get().drop(this);
}

// Pending appends are thrown away, so flush first if they matter. The detach is needed because
// acquire reads the size only when it opens a descriptor; the file now found under the name is the
// one used.
bool dbfs_file::reload() {
    pending_.clear();
    blocks_.clear();
    size_known_ = false;
    failed_ = false;
    detach();
    if (!acquire()) return false;
    release();
    return true;
}

dbfs_file::block* dbfs_file::load_block(uint64_t number) {
    if (blocks_.empty()) blocks_.resize(CACHED_BLOCKS);
    // Blocks 5 and 1029 share slot 5, so loading one evicts the other. A returned pointer holds
    // only until its slot is loaded again.
    block& b = blocks_[number % CACHED_BLOCKS];
    if (b.number == number) return &b;
    b.bytes.resize(BLOCK_SIZE);
    // Marked invalid during the read, so a failure cannot leave half-read bytes under a valid
    // number.
    b.number = UINT64_MAX;
    uint64_t start = number * BLOCK_SIZE;
    // The last block is short: with 10000 bytes on disk, block 2 starts at 8192 and has 1808 valid
    // bytes.
    size_t want = size_t(std::min<uint64_t>(BLOCK_SIZE, disk_size_ - start));
    size_t got = 0;
    while (got < want) {
        ssize_t r = pread(fd_, b.bytes.data() + got, want - got, off_t(start + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            failed_ = true;
            return nullptr;
        }
        got += size_t(r);
    }
    b.valid = want;
    b.number = number;
    return &b;
}

bool dbfs_file::read(uint64_t off, void* out, size_t len) {
    // Comparing len with the remainder avoids the overflow that off + len could have.
    if (off > size() || len > size() - off) return false;
    return read_upto(off, out, len) == len;
}

size_t dbfs_file::read_upto(uint64_t off, void* out, size_t max) {
    if (off >= size()) return 0;
    size_t len = size_t(std::min<uint64_t>(max, size() - off));
    uint8_t* dst = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < len) {
        uint64_t at = off + done;
        // From here on the bytes are in pending_. With 10000 on disk and 100 pending, a read of 30
        // at 9990 takes 10 from block 2 and 20 from the start of pending_.
        if (at >= disk_size_) {
            memcpy(dst + done, pending_.data() + (at - disk_size_), len - done);
            return len;
        }
        block* b = load_block(at / BLOCK_SIZE);
        if (!b) return done;
        size_t in = size_t(at % BLOCK_SIZE);
        size_t n = std::min(len - done, b->valid - in);
        memcpy(dst + done, b->bytes.data() + in, n);
        done += n;
    }
    return len;
}

// Keeps cached blocks equal to what was just written to disk; blocks not in the cache are not
// loaded.
void dbfs_file::patch_blocks(uint64_t off, const uint8_t* data, size_t len) {
    if (blocks_.empty()) return;
    for (uint64_t at = off; at < off + len;) {
        uint64_t number = at / BLOCK_SIZE;
        size_t in = size_t(at % BLOCK_SIZE);
        size_t n = size_t(std::min<uint64_t>(BLOCK_SIZE - in, off + len - at));
        block& b = blocks_[number % CACHED_BLOCKS];
        if (b.number == number) {
            if (in + n > b.valid) {
                b.number = UINT64_MAX;  // grew past what was read: read again
            } else {
                memcpy(b.bytes.data() + in, data + (at - off), n);
            }
        }
        at += n;
    }
}

bool dbfs_file::write_at(uint64_t off, const void* data, size_t len) {
    const uint8_t* src = static_cast<const uint8_t*>(data);
    // Overwrites existing bytes only; append is the way to grow the file.
    if (off + len > size()) return false;
    size_t on_disk = off < disk_size_ ? size_t(std::min<uint64_t>(len, disk_size_ - off)) : 0;
    for (size_t done = 0; done < on_disk;) {
        ssize_t w = pwrite(fd_, src + done, on_disk - done, off_t(off + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            failed_ = true;
            return false;
        }
        done += size_t(w);
    }
    patch_blocks(off, src, on_disk);
    if (on_disk < len) memcpy(pending_.data() + (off + on_disk - disk_size_), src + on_disk, len - on_disk);
    return true;
}

// Returns the offset at which the data begins, valid for read and write_at even before it reaches
// the disk, or UINT64_MAX when a flush it triggered failed.
uint64_t dbfs_file::append(const void* data, size_t len) {
    uint64_t off = size();
    const uint8_t* src = static_cast<const uint8_t*>(data);
    pending_.insert(pending_.end(), src, src + len);
    if (pending_.size() >= APPEND_BUFFER && !flush()) return UINT64_MAX;
    return off;
}

bool dbfs_file::flush() {
    size_t done = 0;
    while (done < pending_.size()) {
        // disk_size_ and pending_ change only after the last byte is written, so after a failure
        // the next flush starts again at the same offset.
        ssize_t w = pwrite(fd_, pending_.data() + done, pending_.size() - done, off_t(disk_size_ + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            failed_ = true;
            return false;
        }
        done += size_t(w);
    }
    // The block that held the old end was read short; it must be read again.
    if (!blocks_.empty() && !pending_.empty()) {
        // With 10000 bytes on disk and 100 appended, block 2 was cached with 1808 valid bytes but
        // now has 1908.
        block& b = blocks_[(disk_size_ / BLOCK_SIZE) % CACHED_BLOCKS];
        if (b.number == disk_size_ / BLOCK_SIZE) b.number = UINT64_MAX;
    }
    disk_size_ += pending_.size();
    pending_.clear();
    return true;
}
