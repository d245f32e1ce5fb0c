// Names, words and defaults a scheduled job writes into its members.
#pragma once

namespace schj_text {

// The three name formats must stay different from each other, as they are all filled with the same
// schedule name.
inline constexpr char MASTER_NAME[] = "%s_master";
inline constexpr char DIFFER_NAME[] = "%s_differ";
inline constexpr char INCREM_NAME[] = "%s_increm";
inline constexpr char DEFAULT_DESC[] = "Unattended Backup Job";
inline constexpr char NO_DESC[] = "Job";
inline constexpr char MASTER_DESC[] = "(Master) %s";
inline constexpr char DIFFER_DESC[] = "(Differ) %s";
inline constexpr char INCREM_DESC[] = "(Increm) %s";
inline constexpr char MASTER[] = "MASTER";
inline constexpr char DIFFERENTIAL[] = "DIFFERENTIAL";
inline constexpr char INCREMENTAL[] = "INCREMENTAL";
// Hour then minute, each padded to two digits: 7 and 5 give "0705".
inline constexpr char PAGER_ID[] = "%02d%02d";
// Filled with the runner's path and the schedule's id, both already quoted for the shell. The
// redirection discards normal and error output.
inline constexpr char RUNNER_COMMAND[] = "%s -H %s >/dev/null 2>&1";
inline constexpr char RUNNER[] = "vorn.nightly";
inline constexpr char DISPNAME[] = "%s: %s%s%s";
inline constexpr char DISP_STATUS[] = " (%s)";
inline constexpr char NONAME[] = "(noname)";

// Has to agree with DEFAULT_WDAY: the M letters stand at indexes 2 to 10, which are weekdays 1 to
// 5, and Sunday and Saturday have N.
inline constexpr char DEFAULT_BTYPES[] = "N,M,M,M,M,M,N";
inline constexpr char DEFAULT_MINUTE[] = "00";
inline constexpr char DEFAULT_HOUR[] = "23";
inline constexpr char DEFAULT_WDAY[] = "1,2,3,4,5";
inline constexpr char EVERY[] = "*";
inline constexpr char YES[] = "YES";
inline constexpr char NO[] = "NO";
inline constexpr char BIT_LEVEL[] = "BIT-LEVEL";
inline constexpr char MAIL_ROOT[] = "root";

// Job keys a scheduled job sets.
inline constexpr char KEY_VERIFY[] = "VJOB_VERIFY";
inline constexpr char KEY_INDEX[] = "VJOB_INDEX";
inline constexpr char KEY_BOOTABLE[] = "VJOB_BOOTABLE";

}  // namespace schj_text
