// Devices over a plain descriptor: files, local devices, standard input and
// output.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device.h"
#include "file_writes.h"
#include "scsi_transport.h"

namespace vorn {

namespace {

class fd_device : public device {
public:
    fd_device(int fd, bool owns) : fd_(fd), owns_(owns) {
        struct stat st {};
        if (fstat(fd, &st) == 0) mode_ = st.st_mode;
        // A tape is known by its answer to the tape status request: the
        // virtual tape of the tests is a FUSE file, not a character device.
        tape_ = !S_ISFIFO(mode_) && !S_ISSOCK(mode_) && !S_ISDIR(mode_) && is_tape_drive(fd);
        if (S_ISFIFO(mode_)) widen_pipe(fd);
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
    ssize_t read(void* data, size_t n) override { return ::read(fd_, data, n); }
    off_t seek(off_t offset, int whence) override {
        if (!can_seek()) {
            errno = ESPIPE;
            return -1;
        }
        return ::lseek(fd_, offset, whence);
    }
    int close() override {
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
    int fd_;
    bool owns_;
    mode_t mode_ = 0;
    bool tape_ = false;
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
