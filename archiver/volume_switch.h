// Changing to the next volume when one is full (writing) or used up
// (reading): through a second drive, SWITCH_VOL_CMD or the operator.
#pragma once

namespace vorn {

// Returns when the next volume is open; ends the run with exit status 2
// when the operator or SWITCH_VOL_CMD refuses.
void next_volume();

}  // namespace vorn
