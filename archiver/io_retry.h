// read(2) and write(2) restarted after a signal interrupted them.
#pragma once

#include <errno.h>
#include <unistd.h>

namespace vorn {

inline ssize_t read_retry(int fd, void* data, size_t n) {
    ssize_t r;
    do r = ::read(fd, data, n);
    while (r < 0 && errno == EINTR);
    return r;
}

inline ssize_t write_retry(int fd, const void* data, size_t n) {
    ssize_t r;
    do r = ::write(fd, data, n);
    while (r < 0 && errno == EINTR);
    return r;
}

}  // namespace vorn
