// Every text of the backup operation: error messages and summary lines,
// operator log lines, command pieces and file names. One table, so that a
// line seen in a log or a summary is found here.
#pragma once

namespace backup_text {

inline constexpr char CONFIGURING[] = "Configuring VORN Backup";
// Two directories in one string, parted by a space. set_environment appends it behind the words
// COMP_EXCL already holds, so the space here has to stay the separator of that list.
inline constexpr char RESCUE_IMAGES[] = "/usr/lib/vorn/system/rescue2/images /usr/lib/vorn/rescue2/images";
inline constexpr char RESOURCE_VALIDATION_FAILED[] = "Resource Validation Failed";
inline constexpr char BEFORE_BACKUP[] = "Before Backup";
inline constexpr char AFTER_BACKUP[] = "After Backup";
inline constexpr char NO_ENV_SCRIPT[] = "Environment Script Creation Failed";
inline constexpr char VALIDATION_FAILED[] = "Validation of Media Failed";
// The archiver's binary directory fills %s. go() quotes the expanded path as one shell word, so
// the format itself carries no quotes.
inline constexpr char FRONT_PROGRAM[] = "%s/Vorn.xpmd";
inline constexpr char PRE_BACKUP_FAILED[] = "Pre-Backup Checks Failed";
// Printed with fprintf to stderr just before the process exits, not through the logger, which is
// why it brings its own newline.
inline constexpr char UNKNOWN_MODE[] = "vorn_bkp::go(): ixerr: unknown bmode %d\n";
inline constexpr char APPEND_RESOURCE_FAILED[] = "append_resc failed";
inline constexpr char NO_EXTENT_ALONE[] = "Disabling Extent-Alone for Overflow Resource!";
// The reason fills %s: either the text the list preparer gave or PATHS_MISSING, which yields
// "Include Files Failed: Domain Paths Not Found".
inline constexpr char INCLUDE_FAILED[] = "Include Files Failed: %s";
inline constexpr char PATH_MISSING[] = "Domain Path Not Found: %s";
inline constexpr char PATHS_MISSING[] = "Domain Paths Not Found";
inline constexpr char INCLUDE_WARNINGS[] = "Include Filelist Creation Warnings!";
inline constexpr char NOT_FOUND_HEADING[] = "Files Not Found for Backup:";
inline constexpr char SPECIALIZED_HEADING[] = "Files Specialized for Backup:";
inline constexpr char EXCLUDE_FAILED[] = "Exclude Files Failed: %s";
inline constexpr char EXCLUDES_SPECIALIZED[] = "Excludes Specialized:";
inline constexpr char APPEND_F_FAILED[] = "append_opt F failed";
inline constexpr char APPEND_X_FAILED[] = "append_opt X Failed";
inline constexpr char APPEND_E_FAILED[] = "append_opt E failed";
inline constexpr char APPEND_DEV_FAILED[] = "append_opt zDEV failed";
// Goes to the log, while NO_OBDR_TEXT goes to the error record for the same refusal. NO_MISC_IMAGE
// and NO_MISC_IMAGE_TEXT are split the same way.
inline constexpr char NO_OBDR_HARDWARE[] = "No HW Support Bootable Tapes";
inline constexpr char NO_OBDR_TEXT[] = "Primary Resource Cannot Write Bootable Tapes";
inline constexpr char OBDR_BOOT_IMAGE[] = "%s/rescue2/images/obdrboot.img";
inline constexpr char OBDR_MISC_IMAGE[] = "%s/rescue2/images/obdrmisc.img";
// The configured operating system's name fills %s. The text is used only when the boot image is
// absent and tape boot support is switched off.
inline constexpr char NO_BOOTABLE_TAPES[] = "Bootable Backup Tapes Not Supported Under %s";
inline constexpr char NO_MISC_IMAGE[] = "Boot Tape Misc Image Missing";
inline constexpr char NO_MISC_IMAGE_TEXT[] = "Boot Tape Misc Image Not Found -- Run Vornrescue First";
inline constexpr char CD_BOOT_IMAGE[] = "%s/system/rescue2/images/cdboot.iso";
inline constexpr char NO_BOOTABLE_CD[] = "Bootable CD/DVD Not Supported Under %s";
inline constexpr char BOOTABLE_TAPE[] = "Creating Bootable Backup Tape";
inline constexpr char BOOTABLE_CD[] = "Creating Bootable CD/DVD Backup";
inline constexpr char LABEL_FAILED[] = "Create Label Failed";
inline constexpr char STARTING[] = "Starting VORN";
// Logged after each run, success included; FAILED_WITH is set only for codes other than 0 and
// OP_WARNINGS.
inline constexpr char RETURNED[] = "VORN Returned Exit Code %d";
inline constexpr char FAILED_WITH[] = "Backup Failed With Exit Code %d";
inline constexpr char CLEANUP_FAILED[] = "Cleanup failed";
inline constexpr char BACKUP_FAILED[] = "Backup failed";

// Log files by mode.
inline constexpr char LOG_MASTER[] = "backup_master.log";
inline constexpr char LOG_INCREMENTAL[] = "backup_incremental.log";
inline constexpr char LOG_DIFFERENTIAL[] = "backup_differential.log";
// Also what set_environment falls back to for a mode that is none of the three backup modes.
inline constexpr char LOG_INITIALIZE[] = "initialize.log";

}  // namespace backup_text
