// The lines of raw-device archiving, exactly as the caller reads them.
#pragma once

namespace vorn {
namespace msg {

inline constexpr char raw_not_backed_up[] = "a %s (Special -zDEV), Not backed up!!\n";
inline constexpr char raw_not_device[] = "vorn: %s must be a character device\n";
inline constexpr char raw_running[] = "Running %s";
inline constexpr char raw_script_failed[] = "vorn: %s failed [Exit=100] - %s skipped!!\n";

}  // namespace msg
}  // namespace vorn
