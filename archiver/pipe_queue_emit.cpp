#include <cstring>

#include "create.h"
#include "pipe_queue.h"
#include "run_state.h"
#include "volume.h"

namespace vorn {

namespace {

constexpr char modify_failure[] = "Failure modifying data";
constexpr int name_bytes = 100;   // the name field at the start of a header

// The member count when the queue began (0: none), and the emission
// position (g_vol.device_pos counts emitted records in pack mode) of the
// oldest queued record.
unsigned first_member = 0;
long long head_pos = 0;

// Takes the oldest record out and writes it; the emission position is not
// moved by the write, it was counted when the record was queued.
void write_oldest() {
    long long pos = g_vol.device_pos;
    record_buffer out(g_vol.record_bytes);
    if (queue_get(out) != 0) return;
    out.swap(g_vol.buffer);
    write_record();
    out.swap(g_vol.buffer);
    g_vol.device_pos = pos;
    head_pos += static_cast<long long>(g_vol.record_bytes);
}

void queue_record() {
    if (queue_count() == 0) head_pos = g_vol.device_pos;
    queue_put(g_vol.buffer);
    if (g_vol.buffer.size() != g_vol.record_bytes) g_vol.buffer.assign(g_vol.record_bytes, 0);
    g_vol.record_full = false;
    g_vol.device_pos += static_cast<long long>(g_vol.record_bytes);
    count_record();
}

}  // namespace

void emit_record_packed() {
    g_vol.pos = 0;
    if (queue_count() == 0) {
        if (!g_create.compressing) {
            write_record();
            count_record();
            return;
        }
        first_member = g_create.files;
        queue_record();
        return;
    }
    queue_record();
    if (g_create.files == first_member) return;
    if (g_create.compressing) {
        first_member = g_create.files;
        while (queue_count() > 1) write_oldest();
    } else {
        queue_flush();
    }
}

void queue_flush() {
    while (queue_count() > 0) write_oldest();
}

void queue_end_of_archive() { first_member = 0; }

void queue_patch_header(long long record_pos, std::size_t offset, const unsigned char* header) {
    if (record_pos == g_vol.device_pos) {
        std::memcpy(g_vol.buffer.data() + offset, header, 512);
        return;
    }
    // The record must still be queued and hold this member's header (its
    // name): anything else would patch another member's data.
    long long n = (record_pos - head_pos) / static_cast<long long>(g_vol.record_bytes);
    unsigned char old[name_bytes];
    if (record_pos < head_pos || queue_peek(static_cast<std::size_t>(n), offset, old, name_bytes) != name_bytes ||
        std::memcmp(old, header, name_bytes) != 0 ||
        queue_patch(static_cast<std::size_t>(n), offset, header, 512) != 512)
        queue_fatal(modify_failure);
}

}  // namespace vorn
