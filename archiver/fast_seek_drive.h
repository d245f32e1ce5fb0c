// What the archiver sets on a SCSI tape drive while it has it open, and
// gives back at close: the block size SCSI_BLKSIZE asks for (and, with
// SCSI_BLKSIZE_RESET=YES, the drive's own block size restored at close),
// and the drive's hardware compression when the rule for both compressions
// switched it off (off again at every open, on again at close).
#pragma once

namespace vorn {

// After the volume code opened a plain local device (g_vol.dev): may set
// the block size and then reopen the device with the same flags.
void drive_settings_at_open();

// Before the volume code closes a plain local device.
void drive_settings_at_close();

// The rule for both compressions switched the current drive's hardware
// compression off for this run.
void note_hardware_compression_off();

}  // namespace vorn
