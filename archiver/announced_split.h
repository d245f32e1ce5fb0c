// Pack mode cuts a plain member at a volume's end in advance: the header
// of each extent goes out before its data and cannot be corrected later,
// so every extent's size is announced in its header — as much as fits on
// the volume, the last one the rest. Each volume then starts with a
// header, as with the extents of a seeking device.
#pragma once

namespace vorn {

// Before the header of a plain member in pack mode: when the data does not
// fit on what is left of the volume, the member's first extent takes what
// fits (g_create.size, extent fields, split byte count).
void announce_first_extent();

// Whether the current member is being written as announced extents; its
// data then runs over all of them (the full size).
bool announced_split_active();

// At the start of the next volume (volume change): the header of the next
// extent, as much of the rest as fits, appended.
void write_announced_extent();

}  // namespace vorn
