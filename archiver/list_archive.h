// The reading runs that do not restore: the table of contents (t), the
// plain verification (T, every member read through the header reader) and
// the dispatch to the bit-level verification (TT).
#pragma once

#include <string>
#include <vector>

namespace vorn {

// The listing loop over the archive: one line per member covered by the
// requested names (all members when none). Returns at the end of the
// archive or when an exit status is pending.
void list_archive(const std::vector<std::string>& names);

// The list-or-verify path of a reading run, after the device is open:
// requested names, the verification banner, the listing loop or the
// bit-level verification, the verification result; ends the run.
[[noreturn]] void list_or_verify();

}  // namespace vorn
