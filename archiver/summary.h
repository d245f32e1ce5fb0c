// The summary at the end of every backup (also after a stop): finishes the
// archive, prints the summary lines and ends the run with its exit code.
#pragma once

namespace vorn {

[[noreturn]] void backup_summary();

}  // namespace vorn
