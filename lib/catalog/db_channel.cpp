/*
 * Turns requests and replies into bytes over two descriptors, with a buffer each way. The put
 * methods only append to out_; fill, which get_bytes calls when in_ is used up, normally flushes
 * out_ before it reads, so a request leaves before its reply is awaited. The other get methods
 * build on get_bytes, which zero-fills on failure, so callers may check failed() once after
 * several reads.
 */
#include "catalog/db_channel.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/fdio.h"

namespace {
constexpr size_t READ_CHUNK = 65536;
// Output held back for input that is ready, at most.
constexpr size_t OUTPUT_HELD = 256 * 1024;
}

db_channel::db_channel(int read_fd, int write_fd) : read_fd_(read_fd), write_fd_(write_fd) {
    keep_sigpipe_harmless();
}

void db_channel::put_byte(uint8_t b) {
    if (!failed_) out_.push_back(b);
}

void db_channel::put_long(int32_t v) {
    if (failed_) return;
    uint32_t u = uint32_t(v);
    // Shifting instead of copying memory gives the same order on any host: 258 goes out as 2, 1,
    // 0, 0.
    for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(u >> (8 * i)));
}

void db_channel::put_string(const std::string& s) {
    // An embedded NUL ends the string here, as get_string would cut it there too; "ab" goes out as
    // length 3, then a, b and NUL.
    size_t len = strnlen(s.c_str(), s.size());
    put_long(int32_t(len + 1));
    put_bytes(s.c_str(), len + 1);
}

void db_channel::put_bytes(const void* data, size_t length) {
    if (failed_ || length == 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + length);
}

bool db_channel::input_ready() const {
    struct pollfd ready = {read_fd_, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
}

void db_channel::flush() {
    if (out_.empty()) return;
    if (!failed_ && !write_all(write_fd_, out_.data(), out_.size())) failed_ = true;
    out_.clear();
}

bool db_channel::fill() {
    // Output may wait only while input is ready: a read that blocks with replies unsent could
    // leave both sides waiting for each other.
    if (!flush_when_idle_ || out_.size() >= OUTPUT_HELD || !input_ready()) flush();
    if (failed_) return false;
    if (in_pos_ == in_.size()) {
        in_.clear();
        in_pos_ = 0;
    }
    size_t have = in_.size();
    in_.resize(have + READ_CHUNK);
    for (;;) {
        ssize_t r = read(read_fd_, in_.data() + have, READ_CHUNK);
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) {
            in_.resize(have);
            failed_ = true;
            return false;
        }
        in_.resize(have + size_t(r));
        return true;
    }
}

void db_channel::get_bytes(void* out, size_t length) {
    uint8_t* dst = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < length) {
        if (failed_) {
            memset(dst + done, 0, length - done);
            return;
        }
        // A failed fill has set failed_, so the next turn zeroes the rest of the caller's buffer.
        if (in_pos_ == in_.size() && !fill()) continue;
        size_t n = std::min(length - done, in_.size() - in_pos_);
        memcpy(dst + done, in_.data() + in_pos_, n);
        in_pos_ += n;
        done += n;
    }
}

uint8_t db_channel::get_byte() {
    uint8_t b = 0;
    get_bytes(&b, 1);
    return b;
}

int32_t db_channel::get_long() {
    uint8_t b[4];
    get_bytes(b, 4);
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

size_t db_channel::get_length(size_t max) {
    int32_t n = get_long();
    if (failed_) return 0;
    if (n < 0 || size_t(n) > max) {
        failed_ = true;
        return 0;
    }
    return size_t(n);
}

void db_channel::get_string(std::string& out, size_t max) {
    out.clear();
    int32_t n = get_long();
    if (failed_) return;
    if (n < 1 || size_t(n) > max) {
        failed_ = true;
        return;
    }
    out.resize(size_t(n));
    get_bytes(out.data(), out.size());
    if (failed_ || out.back() != '\0') {
        failed_ = true;
        out.clear();
        return;
    }
    out.resize(strnlen(out.c_str(), out.size()));
}

int db_channel::end_request() {
    int status = get_byte();
    // On a failed channel get_byte gives 0, which would read as success; the or makes it 1.
    return status | (failed_ ? 1 : 0);
}
