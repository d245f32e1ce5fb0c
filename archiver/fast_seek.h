// Fast seek: positioning a SCSI tape directly at a kilobyte offset
// (-zFASTSEEK=size) or at the member a catalog file (the carbon copy of
// the backup's output) places there (-zFASTSEEK=catalog with a requested
// name), instead of reading everything before it. On a tape of variable
// blocks the block size recorded in the tape label is checked first.
#pragma once

#include <string>

namespace vorn {

// Checks the label before a variable-block seek: 0 with the blocking factor
// to use in length, -1 when fast seek must not go on (label block size
// differs, the label names a fixed SCSI block size, nothing readable, or a
// second call in the run).
int label_block_size(int fd, int& length);

// Positions the tape at kilobytes; 0 or -1.
int fast_seek(int fd, unsigned long kilobytes);

// The offset in 512-byte blocks that the catalog's lines give for the
// first line naming name (one past that member's header); -1 when the name
// is not there or the catalog cannot be read.
int catalog_offset(const std::string& name, const std::string& catalog, unsigned long long& offset);

// Before reading: the fast seek -zFASTSEEK asks for (by position; by name
// when extracting with a requested name). Ends the run with status 19 when
// it fails; arms the header reader's align state after a seek.
void fast_seek_before_reading();

}  // namespace vorn
