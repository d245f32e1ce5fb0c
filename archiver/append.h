// Appending (key letter r): finds the end of the archive on a seeking
// device and positions the output so that the next member overwrites the
// end-of-archive block in its record.
#pragma once

namespace vorn {

void position_after_last_member();

}  // namespace vorn
