/*
 * Streams a member's data as spans pointing straight into the record buffer, moving on to the next
 * volume while the member continues there. The reader keeps the shared volume position and the
 * count of unread blocks in step, and member_input turns its spans into plain byte reads for the
 * decompressor. A span must be used before the next is fetched, since a new record may overwrite
 * it.
 */
#include "extract_data.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "header_format.h"
#include "header_reader.h"
#include "run_state.h"
#include "volume.h"

namespace vorn {

bool next_extent() {
    // No room left: the next record read asks for the next volume (whose
    // change arms the volume check of the header that follows).
    g_vol.room_left = 0;
    g_vol.unlimited = false;
    // One past the last block marks the record as used up: 21 for a factor of 20.
    g_vol.next_block = g_run.blocking_factor + 1;
    if (read_next_header() != 0) return false;
    g_read.continued = true;
    return true;
}

member_reader::member_reader(hooks h) : hooks_(std::move(h)), left_(g_read.member.fields.size) {
    if (g_read.data_blocks == 0) left_ = 0;
}

std::size_t member_reader::next(const unsigned char** data) {
    while (left_ == 0) {
        if (ended_ || !g_read.member.continues) {
            ended_ = true;
            g_read.data_blocks = 0;
            return 0;
        }
        if (hooks_.before_switch) hooks_.before_switch();
        if (!next_extent()) {
            ended_ = true;
            return 0;
        }
        left_ = g_read.data_blocks == 0 ? 0 : g_read.member.fields.size;
        if (hooks_.after_switch) hooks_.after_switch();
        // An empty extent that continues goes round the loop again; only an empty last one ends
        // the data.
        if (left_ == 0 && !g_read.member.continues) {
            ended_ = true;
            return 0;
        }
    }
    const unsigned factor = g_run.blocking_factor;
    if (g_vol.next_block > factor) read_record();
    std::uint64_t in_record = factor - g_vol.next_block + 1;
    // With 512-byte blocks, factor 20, next_block 19 and 700 bytes left, this takes 2 blocks: 700
    // bytes are returned but the position moves 1024, past the padding.
    std::uint64_t blocks = std::min<std::uint64_t>(in_record, (left_ + hdr::block_size - 1) / hdr::block_size);
    std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(blocks * hdr::block_size, left_));
    *data = g_vol.buffer.data() + g_vol.pos;
    g_vol.pos += static_cast<std::size_t>(blocks) * hdr::block_size;
    g_vol.next_block += static_cast<unsigned>(blocks);
    left_ -= bytes;
    g_read.data_blocks = g_read.data_blocks > blocks ? g_read.data_blocks - blocks : 0;
    return bytes;
}

void member_reader::skip_rest() {
    g_read.data_blocks = (left_ + hdr::block_size - 1) / hdr::block_size;
    left_ = 0;
    ended_ = true;
    skip_member_data();
}

std::size_t member_input::read(std::uint8_t* dest, std::size_t n) {
    if (span_pos_ == span_len_) {
        span_len_ = reader_.next(&span_);
        span_pos_ = 0;
        if (span_len_ == 0) return 0;
        ++spans_;
    }
    std::size_t take = std::min(n, span_len_ - span_pos_);
    std::memcpy(dest, span_ + span_pos_, take);
    span_pos_ += take;
    return take;
}

bool member_input::rewind_first() {
    // Once a second span was fetched, the first may be gone from the buffer.
    if (spans_ > 1) return false;
    span_pos_ = 0;
    return true;
}

void member_input::drain() {
    span_pos_ = span_len_;
    const unsigned char* p;
    while (reader_.next(&p) > 0) {
    }
}

bool write_all(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, or the loop might never end.
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace vorn
