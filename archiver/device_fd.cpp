// Devices over a plain descriptor: files, local devices, standard input and
// output.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "device.h"
#include "file_writes.h"
#include "scsi_transport.h"

namespace vorn {

namespace {

// A plain file read from start to end (a restore, a verification) is read
// ahead in pieces of up to this size: reading 2.2 GB in the records' 10 KB
// took 0.49 s, in 256 KB 0.27 s, the cost of each call (not of each byte)
// made the difference. The piece grows from what a read asks for, doubled
// with every read that follows on, so that a listing, which reads a record
// and steps over the member's data, reads little more than it did.
constexpr std::size_t read_ahead_most = 256 << 10;

class fd_device : public device {
public:
    fd_device(int fd, bool owns) : fd_(fd), owns_(owns) {
        struct stat st {};
        if (fstat(fd, &st) == 0) mode_ = st.st_mode;
        // A tape is known by its answer to the tape status request: the
        // virtual tape of the tests is a FUSE file, not a character device.
        tape_ = !S_ISFIFO(mode_) && !S_ISSOCK(mode_) && !S_ISDIR(mode_) && is_tape_drive(fd);
        if (S_ISFIFO(mode_)) widen_pipe(fd);
        // Only a file the archiver opened itself: a descriptor it was given
        // (standard input) may be read on by others after the run, from
        // where the run's reads ended.
        reads_ahead_ = owns && is_regular_file() && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY;
    }
    ~fd_device() override { close(); }

    // A signal's EINTR reaches the caller, which decides whether to go on.
    // A plain file takes a long transfer in pieces (file_writes.h); a
    // failure after the first piece is a short count, as the system's own
    // write gives on a full disk, and the error comes with the next call.
    ssize_t write(const void* data, size_t n) override {
        if (!is_regular_file() || n <= file_write_bytes) return ::write(fd_, data, n);
        const char* p = static_cast<const char*>(data);
        size_t done = 0;
        while (done < n) {
            const size_t piece = n - done < file_write_bytes ? n - done : file_write_bytes;
            ssize_t w = ::write(fd_, p + done, piece);
            if (w < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
            done += static_cast<size_t>(w);
            if (static_cast<size_t>(w) < piece) break;
        }
        return static_cast<ssize_t>(done);
    }
    // A plain file gives what a read of the file itself would: all that is
    // asked but at its end, part of it before a failure, and the failure
    // itself only where the bytes asked for fail (not bytes read ahead).
    ssize_t read(void* data, size_t n) override {
        if (!reads_ahead_) return ::read(fd_, data, n);
        unsigned char* out = static_cast<unsigned char*>(data);
        size_t got = 0;
        while (got < n) {
            if (ahead_pos_ < ahead_.size()) {
                size_t k = std::min(n - got, ahead_.size() - ahead_pos_);
                std::memcpy(out + got, ahead_.data() + ahead_pos_, k);
                ahead_pos_ += k;
                got += k;
                continue;
            }
            const size_t needed = n - got;
            if (window_ <= needed) {
                window_ = std::min(read_ahead_most, 2 * needed);
                ssize_t r = ::read(fd_, out + got, needed);
                if (r < 0) return got > 0 ? static_cast<ssize_t>(got) : -1;
                return static_cast<ssize_t>(got + static_cast<size_t>(r));
            }
            ahead_.resize(window_);
            ahead_pos_ = 0;
            ssize_t r = ::read(fd_, ahead_.data(), window_);
            ahead_.resize(r > 0 ? static_cast<size_t>(r) : 0);
            if (r <= 0) {
                window_ = 0;
                if (r == 0 || got > 0) return static_cast<ssize_t>(got);
                r = ::read(fd_, out, needed);
                return r;
            }
            window_ = std::min(read_ahead_most, 2 * window_);
        }
        return static_cast<ssize_t>(got);
    }
    off_t seek(off_t offset, int whence) override {
        if (!can_seek()) {
            errno = ESPIPE;
            return -1;
        }
        const size_t held = ahead_.size() - ahead_pos_;
        if (held > 0) {
            if (whence == SEEK_CUR && offset >= 0 && static_cast<size_t>(offset) <= held) {
                // Within what is read ahead: nothing to ask the system but
                // where the file stands.
                off_t at = ::lseek(fd_, 0, SEEK_CUR);
                ahead_pos_ += static_cast<size_t>(offset);
                return at < 0 ? at : at - static_cast<off_t>(ahead_.size() - ahead_pos_);
            }
            // The file back where the reads reached, then the seek asked.
            if (::lseek(fd_, -static_cast<off_t>(held), SEEK_CUR) < 0) return -1;
        }
        drop_ahead();
        return ::lseek(fd_, offset, whence);
    }
    int close() override {
        drop_ahead();
        int r = 0;
        if (fd_ >= 0 && owns_) r = ::close(fd_);
        fd_ = -1;
        return r;
    }
    bool is_fifo() const override { return S_ISFIFO(mode_) || S_ISSOCK(mode_); }
    bool is_char_device() const override { return S_ISCHR(mode_) || tape_; }
    bool is_regular_file() const override { return S_ISREG(mode_) && !tape_; }
    // A tape answers lseek with success without moving: only files and
    // block devices really seek.
    bool can_seek() const override { return (S_ISREG(mode_) && !tape_) || S_ISBLK(mode_); }
    bool is_command() const override { return false; }
    int descriptor() const override { return fd_; }

private:
    void drop_ahead() {
        ahead_.clear();
        ahead_pos_ = 0;
        window_ = 0;
    }

    int fd_;
    bool owns_;
    mode_t mode_ = 0;
    bool tape_ = false;
    bool reads_ahead_ = false;
    std::vector<unsigned char> ahead_;   // read from the file, not yet given
    size_t ahead_pos_ = 0;
    size_t window_ = 0;                  // the next piece to read ahead; 0 right after a seek
};

}  // namespace

void widen_pipe(int fd) {
    const int saved = errno;
    const long usual = 16 * sysconf(_SC_PAGESIZE);
    if (fcntl(fd, F_GETPIPE_SZ) == usual && fcntl(fd, F_SETPIPE_SZ, 1 << 20) < 0) fcntl(fd, F_SETPIPE_SZ, 256 << 10);
    errno = saved;
}

std::unique_ptr<device> make_fd_device(int fd, bool owns) {
    return std::make_unique<fd_device>(fd, owns);
}

}  // namespace vorn
