// What the volume change needs from the member writer: a member cut at the
// end of a volume becomes an extent (its header rewritten on a seeking
// device) and continues under a continuation header on the next volume.
#pragma once

namespace vorn {

// Ends the current member's extent on the old volume; true when a
// continuation header must start the next volume.
bool end_member_extent();
// Appends the continuation header of the current member.
void write_continuation_header();

}  // namespace vorn
