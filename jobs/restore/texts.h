// Every text of the restore operation: log lines, error texts, summary
// lines, the operator's question, command pieces and file names. One
// table, so that a line seen in a log or a summary is found here.
#pragma once

namespace restore_text {

inline constexpr char CONFIGURING[] = "Configuring VORN Restore";
inline constexpr char RESOURCE_VALIDATION_FAILED[] = "Resource validation Failed";
inline constexpr char BEFORE_RESTORE[] = "Before Restore";
inline constexpr char AFTER_RESTORE[] = "After Restore";
inline constexpr char VALIDATION_FAILED[] = "Validation of Media Failed";
inline constexpr char NO_ENV_SCRIPT[] = "Environment Script Creation Failed";
inline constexpr char NO_FFR_LOCATE[] = "Disabling FFR (Locate Threshold=-1) -- Will Restore Normally!";
inline constexpr char FFR_DISABLED[] = "FFR Disabled For Restore";
inline constexpr char FFR_DISABLED_BECAUSE[] = "Disabling FFR (%s) -- Will Restore Normally!";
inline constexpr char INCLUDE_FAILED[] = "Include Files Failed: %s";
inline constexpr char FFR_WARNINGS[] = "FFR List Creation Warnings!";
inline constexpr char INCLUDE_WARNINGS[] = "Include Filelist Creation Warnings!";
inline constexpr char NOT_FOUND_HEADING[] = "Files Not Found for Restore:";
inline constexpr char SPECIALIZED_HEADING[] = "Files Specialized for Restore:";
inline constexpr char NOT_FOUND_QUESTION[] = "Some requested files were not found.  Continue?";
inline constexpr char ABORT[] = "Abort";
inline constexpr char CONTINUE[] = "Continue";
inline constexpr char CANCELLED[] = "Operation Cancelled: Some Files Not Found";
inline constexpr char EXCLUDE_FAILED[] = "Exclude Files Failed: %s";
inline constexpr char EXCLUDES_SPECIALIZED[] = "Excludes Specialized:";
inline constexpr char READER[] = "%s/vorn.ffr";
inline constexpr char APPEND_F_FAILED[] = "Option Append (-F) Failed";
inline constexpr char APPEND_X_FAILED[] = "Option Append (-X) Failed";
inline constexpr char APPEND_E_FAILED[] = "Option Append (-E) Failed";
inline constexpr char PREPARATION_FAILED[] = "Preparation of Media Failed";
inline constexpr char TOTAL_TIME[] = "Total Restore Time: %02ld:%02ld:%02ld";
inline constexpr char NOT_FOUND_ERROR[] = "Some Requested Files Not Found (Error %d)";
inline constexpr char FAILED_WITH[] = "Restore Failed With Exit Code %d";
inline constexpr char NOT_FOUND[] = "Some Requested Files Not Found";

// Log files by the kind of the medium's label: master, differential,
// incremental, other.
inline constexpr const char* RESTORE_LOGS[] = {"restore_master.log", "restore_differential.log",
                                               "restore_incremental.log", "restore_misc.log"};

}  // namespace restore_text
