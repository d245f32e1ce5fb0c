// The lines of virtual-file archiving, exactly as the caller reads them.
#pragma once

namespace vorn {
namespace msg {

inline constexpr char virtual_misspelled[] = "Virtual file list contains misspelled name: %s\n";
inline constexpr char vback_missing[] = "%s does not exist!\n";
// Has no newline, because the percentage or a failure text continues the line.
inline constexpr char virtual_progress[] = "a %s, %.0f blocks <Virtual file:";
// The first value is the kind code, "al" or "av".
inline constexpr char virtual_progress_kind[] = "%s %s, %.0f blocks <Virtual file:";
inline constexpr char virtual_progress_again[] = "a %s, %.0f blocks";
inline constexpr char vback_failed[] = "\nvorn: stream from 'vback' failed to open\n";
inline constexpr char vback_scan_failed[] = " failed in scan phase\n";
// Closes the bracket the progress line opened, as in "<Virtual file: 15.0% real data>".
inline constexpr char virtual_real_data[] = " %4.1f%% real data>";
inline constexpr char virtual_incomplete[] = "failed!!\nvorn: Virtual file backup INCOMPLETE!! \n";
inline constexpr char virtual_short[] = "failed!!\nvorn: Did not receive full amount of data!! \n";
inline constexpr char virtual_expected[] = "Expected %.0f bytes, received %.0f\n";
// Must stay an array: the signal handler takes its length with sizeof, less one for the closing
// null.
inline constexpr char channel_no_reader[] = "\nchannel: write on pipe, no one to read it!!\n";

}  // namespace msg
}  // namespace vorn
