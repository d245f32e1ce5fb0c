// Every text of the list files: error texts and file names. One table, so
// that a line seen in a log or a summary is found here.
#pragma once

namespace filelist_text {

inline constexpr char INCLUDE_FILE[] = "include_files.lst";
inline constexpr char EXCLUDE_FILE[] = "exclude_files.lst";
inline constexpr char WILD_FILE[] = "include_wild.lst";

inline constexpr char NO_LABEL[] = "No Archive Label";
inline constexpr char NO_TAPELIST[] = "Tapelist Creation Failed";
inline constexpr char UNKNOWN_KIND[] = "flp::ctl: Unknown type %d\n";
inline constexpr char CANNOT_OPEN[] = "Cannot Open '%s:%s'";
inline constexpr char NOT_WRITTEN[] = "Filelist Construction Failed";
inline constexpr char WILD_NOT_WRITTEN[] = "Wildcard Filelist Construction Failed";
inline constexpr char NOTHING_FOUND[] = "No Requested Files Found!";
inline constexpr char FFR_FILE[] = "ffr_list.dat";
inline constexpr char FFR_NO_LABEL[] = "No Label";
inline constexpr char FFR_NO_CATALOG[] = "Database Not Found";
inline constexpr char FFR_DAMAGED[] = "Database Damaged";
inline constexpr char FFR_NO_KEYLIST[] = "Keylist Creation Failed";
inline constexpr char FFR_NO_BLOCK_SIZE[] = "Unknown HW Block Size";
inline constexpr char FFR_NOTHING_FOUND[] = "No Requested Files Found";
inline constexpr char FFR_NOT_WRITTEN[] = "FFR List Write Failed";
inline constexpr char FFR_SKIPPED[] = "Some Files Skipped / Specialized";
inline constexpr char LINE_BREAK_NAME[] = "%s (name holds a line break, skipped)";

}  // namespace filelist_text
