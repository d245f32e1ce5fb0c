#include "announced_split.h"

#include "create.h"
#include "run_state.h"
#include "volume.h"

namespace vorn {

namespace {

bool g_announced = false;

// Blocks from the current output position to the end of the volume: the
// rest of the current record and the further whole records the volume
// still takes (a volume changes when less than a record is left).
unsigned long long blocks_to_volume_end() {
    unsigned long long factor = g_run.blocking_factor;
    unsigned long long records = g_vol.room_left / factor;
    if (records == 0) return 0;
    return blocks_free_in_record() + (records - 1) * factor;
}

void next_extent_numbers() {
    g_create.extent_no = g_create.extent_count;
    ++g_create.extent_count;
}

}  // namespace

void announce_first_extent() {
    g_announced = false;
    if (!g_run.pack || g_vol.unlimited || g_run.never_split) return;
    unsigned long long room = blocks_to_volume_end();
    unsigned long long blocks = (g_create.size + 511) / 512;
    if (room == 0 || blocks <= room - 1) return;
    g_create.size = (room - 1) * 512;
    if (g_create.extent_count == 0) g_create.extent_count = 1;
    next_extent_numbers();
    g_create.split_bytes = g_create.size;
    g_announced = true;
}

bool announced_split_active() { return g_announced; }

void write_announced_extent() {
    // The data is the full size less the shortfall (a virtual member's
    // stream is shorter than the file it stands for).
    unsigned long long rest = g_create.full_size - g_create.shortfall - g_create.split_bytes;
    unsigned long long room = blocks_to_volume_end();
    if (room > 1 && (rest + 511) / 512 > room - 1) {
        g_create.size = (room - 1) * 512;
        next_extent_numbers();
    } else {
        g_create.size = rest;
        g_create.extent_no = g_create.extent_count;
        g_announced = false;
    }
    g_create.split_bytes += g_create.size;
    write_header();
}

}  // namespace vorn
