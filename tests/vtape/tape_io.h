// Small wrappers over the st driver's requests, for tests of the tape.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mtio.h>
#include <unistd.h>

namespace vtape {

// 0, or the errno of the failed request.
inline int mt(int fd, int op, int count = 1) {
    mtop m{};
    m.mt_op = static_cast<short>(op);
    m.mt_count = count;
    return ioctl(fd, MTIOCTOP, &m) == 0 ? 0 : errno;
}

// The drive's block position, -1 on failure.
inline long tell(int fd) {
    mtpos p{};
    return ioctl(fd, MTIOCPOS, &p) == 0 ? p.mt_blkno : -1;
}

// One write() of the whole text: its result, or -errno.
inline long put(int fd, const std::string& data) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    return n >= 0 ? static_cast<long>(n) : -errno;
}

// One read() of at most room bytes: the bytes, or "<errno N>" on failure.
inline std::string get(int fd, std::size_t room = 1 << 20) {
    std::string buf(room, '\0');
    const ssize_t n = ::read(fd, &buf[0], room);
    if (n < 0) return "<errno " + std::to_string(errno) + ">";
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

}  // namespace vtape
