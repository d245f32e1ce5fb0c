// Changing to the next volume when one is full (writing) or used up
// (reading): through a second drive, SWITCH_VOL_CMD or the operator.
#pragma once

#include <string>

namespace vorn {

// Returns when the next volume is open and positioned at its start; ends
// the run with exit status 2 when the operator or SWITCH_VOL_CMD refuses,
// or when SWITCH_VOL_CMD cannot tell that the next volume is ready.
// cause_error is the error number of the failed transfer that ended the
// volume (0 for a planned change at the volume size); it is added to the
// error sum. While a surprise-end retry runs (g_vol.surprise_retries > 0)
// the device stays open and the change writes the interrupted record
// again on the new volume.
void next_volume(int cause_error = 0);

// The sum of the error numbers that led to volume changes in this run; a
// verification reports an error when it is not 0.
long error_sum();

// The command line of a SWITCH_VOL_CMD template: "%t" becomes the device
// name (quoted when it holds shell characters), "%v" the number of the
// volume just finished; any other "%" is copied. At most 1023 characters.
std::string expand_switch_cmd(const std::string& tmpl, const std::string& device, unsigned volume);

// What a finished SWITCH_VOL_CMD tells. Only exit status 0 means the next
// volume is in place; 100 is the command's own refusal; every other
// outcome (another status, a signal, a shell that could not be started)
// is a failure: the run stops rather than write over a volume that was
// never changed.
enum class switch_outcome { ready, refused, failed };
struct switch_result {
    switch_outcome outcome = switch_outcome::failed;
    int code = -1;          // exit status, or the signal number
    bool signalled = false;
};
switch_result run_switch_cmd(const std::string& line);

}  // namespace vorn
