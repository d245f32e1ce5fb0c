// Rewriting a member's header after its data, when the size in it must
// change (a member cut at the end of a volume, a file that shrank while it
// was read) or the member turned out incomplete. Only on a device that really seeks; the header is either
// still in the current output record or is read back, patched and written.
#include <fcntl.h>

#include <cstring>
#include <vector>

#include "create.h"
#include "double_buffer.h"
#include "header.h"
#include "announced_split.h"
#include "header_format.h"
#include "member_split.h"
#include "pipe_queue.h"
#include "run_state.h"
#include "volume.h"

namespace vorn {

namespace {

// Puts g_create.header over the member's header where it was written: in
// the current record, in the pipe queue, or read back and patched on a
// device that seeks (saved: the device position to return to).
void put_header_back(long long saved) {
    bool ok = true;
    if (g_vol.device_pos == g_create.header_record_pos) {
        std::memcpy(g_vol.buffer.data() + g_create.header_offset, g_create.header, 512);
    } else if (g_run.pack && queue_is_open()) {
        queue_patch_header(g_create.header_record_pos, g_create.header_offset, g_create.header);
    } else {
        // The double-buffering writer shares the descriptor's offset: it
        // must have written everything and gone before the device seeks;
        // so must the records gathered for one large write.
        buffers_drain();
        write_gathered();
        long long at = g_create.header_record_pos + static_cast<long long>(g_create.header_offset);
        long long start = at - (at % 1024);
        unsigned char pair[1024];
        ok = g_vol.dev->seek(start, SEEK_SET) == start && g_vol.dev->read(pair, sizeof pair) == 1024 &&
             header_valid(g_create.header);
        if (ok) {
            std::memcpy(pair + (at - start), g_create.header, 512);
            ok = g_vol.dev->seek(start, SEEK_SET) == start && g_vol.dev->write(pair, sizeof pair) == 1024;
        }
        if (g_vol.dev->seek(saved, SEEK_SET) != saved) ok = false;
    }
    if (!ok) archiver_exit(4);
}

}  // namespace

bool rewrite_header(int mode) {
    // Pack mode corrects compressed members' headers inside the queue.
    if (g_run.pack && queue_is_open() && !g_create.compressing) return false;
    if (!g_vol.device_seeks && !(g_run.pack && queue_is_open())) {
        if (g_run.seeking && !g_vol.char_device && !g_vol.pipe_archive) seek_error();
        return false;
    }
    g_create.rewriting = true;
    long long saved = g_vol.device_pos;
    unsigned long long written_total = g_create.compressing ? g_create.compressed_total : g_create.full_size;
    if (mode == 1) {
        long long header_end = g_create.header_record_pos + static_cast<long long>(g_create.header_offset) + 512;
        unsigned long long distance = static_cast<unsigned long long>(saved - header_end);
        if (g_create.full_size == 0 || written_total - g_create.split_bytes < distance) {
            g_create.extent_no = 0;
            g_create.rewriting = false;
            return false;
        }
        g_create.size = distance;
        g_create.split_bytes += distance;
    } else {
        g_create.size = written_total - g_create.split_bytes - g_create.shortfall;
        g_create.shortfall = 0;
    }

    std::memset(g_create.header + hdr::size, 0, hdr::size_len);
    std::memset(g_create.header + hdr::extent_no, 0, 8);
    // Rebuild from the current state: size, extent fields, checksum.
    put_number(g_create.header + hdr::size, hdr::size_len, g_create.size);
    put_number(g_create.header + hdr::extent_no, hdr::extent_no_len, g_create.extent_no);
    put_number(g_create.header + hdr::extent_count, hdr::extent_count_len, g_create.extent_count);
    store_checksum(g_create.header);
    put_header_back(saved);
    g_create.rewriting = false;
    return true;
}

bool mark_member_incomplete() {
    char& type = reinterpret_cast<char&>(g_create.header[hdr::type]);
    // A header on an earlier volume is out of reach, and its record
    // position would name a place on this one.
    if (g_create.extent_no != 0 || announced_split_active() ||
        get_number(g_create.header + hdr::volume, hdr::volume_len) != g_vol.volume_number ||
        (type != hdr::type_regular && type != hdr::type_regular_posix))
        return false;
    type = hdr::type_incomplete;
    // A plain member in pack mode went into the queue as it was.
    if (g_run.pack && queue_is_open()) return false;
    if (g_vol.device_pos != g_create.header_record_pos && !g_vol.device_seeks) return false;
    g_create.rewriting = true;
    store_checksum(g_create.header);
    put_header_back(g_vol.device_pos);
    g_create.rewriting = false;
    return true;
}

bool end_member_extent() {
    if (!g_create.member_open) return false;
    if (g_create.extent_count == 0) g_create.extent_count = 1;
    g_create.extent_no = g_create.extent_count;
    ++g_create.extent_count;
    return rewrite_header(1);
}

void write_continuation_header() {
    g_create.size = 0;
    g_create.extent_no = g_create.extent_count;
    // The continuation header carries what is left of the member; the final
    // rewrite (mode 2) sets its real size.
    g_create.header_offset = g_vol.pos;
    g_create.header_record_pos = g_vol.device_pos;
    put_number(g_create.header + hdr::size, hdr::size_len, 0);
    put_number(g_create.header + hdr::extent_no, hdr::extent_no_len, g_create.extent_no);
    put_number(g_create.header + hdr::extent_count, hdr::extent_count_len, g_create.extent_count);
    put_number(g_create.header + hdr::volume, hdr::volume_len, g_vol.volume_number);
    store_checksum(g_create.header);
    put_bytes(g_create.header, 512);
}

}  // namespace vorn
