#include "append.h"

#include <fcntl.h>

#include <cstring>

#include "header.h"
#include "header_format.h"
#include "messages.h"
#include "run_state.h"
#include "volume.h"

namespace vorn {

void position_after_last_member() {
    // Walk the headers record by record: a header announces how many data
    // blocks to step over; the first end block (or zero block, or the end
    // of the file) at a header position is where the next member goes.
    device& dev = *g_vol.dev;
    const std::size_t record = g_vol.record_bytes;
    std::vector<unsigned char> buf(record);
    long long record_start = 0;
    unsigned long long skip_blocks = 0;
    if (dev.seek(0, SEEK_SET) != 0) seek_error();
    for (;;) {
        ssize_t n = dev.read(buf.data(), record);
        std::size_t got = n > 0 ? static_cast<std::size_t>(n) : 0;
        std::size_t at = 0;
        bool found = false;
        for (; at + 512 <= got; at += 512) {
            if (skip_blocks) {
                --skip_blocks;
                continue;
            }
            const unsigned char* b = buf.data() + at;
            bool zero = true;
            for (std::size_t i = 0; i < 512 && zero; ++i) zero = b[i] == 0;
            if (zero || is_end_marker(b) || !header_valid(b)) {
                found = true;
                break;
            }
            decoded_header h = decode_header(b);
            if (member_has_data(h.type)) skip_blocks = (h.fields.size + 511) / 512;
        }
        if (found || got < record) {
            // Re-read the record into the output buffer and continue at
            // the end position inside it.
            std::memset(g_vol.buffer.data(), 0, record);
            std::memcpy(g_vol.buffer.data(), buf.data(), at);
            g_vol.pos = at;
            g_vol.device_pos = record_start;
            if (dev.seek(record_start, SEEK_SET) != record_start) seek_error();
            g_vol.written_this_volume = static_cast<unsigned long long>(record_start / 512);
            return;
        }
        record_start += static_cast<long long>(record);
    }
}

}  // namespace vorn
