// Counts of a compressed stream and the ready-made sources and sinks.
#include "lzw.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace vorn::lzw {

double counts::saving_percent() const {
    // Without this check an empty member would divide by zero.
    if (bytes_in == 0)
        return 0.0;
    // Converted to double before subtracting because the counts are unsigned and a larger stream
    // would wrap: 1,000 in and 1,200 out give -20.
    return 100.0 * (double(bytes_in) - double(bytes_out)) / double(bytes_in);
}

// A chunk of 0 becomes 1; otherwise read() would return 0, which means end of data.
memory_input::memory_input(const void* data, std::size_t size, std::size_t chunk)
    : data_(static_cast<const std::uint8_t*>(data)), size_(size), chunk_(chunk == 0 ? 1 : chunk) {}

std::size_t memory_input::read(std::uint8_t* dest, std::size_t n) {
    std::size_t part = std::min({n, size_ - pos_, chunk_});
    std::copy(data_ + pos_, data_ + pos_ + part, dest);
    pos_ += part;
    return part;
}

bool fd_output::write(const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        ssize_t put = ::write(fd_, data, n);
        if (put < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes also counts as failure, so the loop cannot spin.
        if (put <= 0)
            return false;
        data += put;
        n -= std::size_t(put);
    }
    return true;
}

}  // namespace vorn::lzw
