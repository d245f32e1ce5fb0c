// Reading member headers back from the archive: validation, the end of the
// archive, the volume check after a volume change, and skipping a member's
// data. The listing, restore and verification loops build on these.
#pragma once

#include "header.h"

namespace vorn {

struct reader_state {
    decoded_header member;              // the current member
    unsigned long long data_blocks = 0; // ceil(size / 512)
    bool continued = false;             // the member started on an earlier volume
    // Volume check: armed by every volume change while reading.
    enum class volume_check { off, armed, accepting } check = volume_check::accepting;
    unsigned previous_volume = 0;
    // -zALIGN and fast seek: the first run of invalid blocks is skipped.
    enum class align_state { off, armed, skipping } align = align_state::off;
    bool bad_data = false;              // an invalid header was met
    bool stopped_at_damage = false;     // reading ended there (recovery declined)
};

extern reader_state g_read;

// Reads blocks until a valid header (0, decoded into g_read.member) or the
// end of the archive (1; also when the operator declines error recovery,
// which leaves exit code 10 pending).
int read_next_header();

// Moves past the data of the current member.
void skip_member_data();

}  // namespace vorn
