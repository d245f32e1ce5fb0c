// Every text the archive-operation base writes: error messages and summary
// lines, operator log lines, trace lines and file names. One table, so that
// a line seen in a summary or a log is found here.
#pragma once

namespace archop_text {

// Operation words.
inline constexpr char BACKUP[] = "BACKUP";
inline constexpr char VERIFY[] = "VERIFY";
inline constexpr char LISTING[] = "LISTING";
inline constexpr char RESTORE[] = "RESTORE";

// perform and finish.
inline constexpr char STARTING[] = "Starting Operation";
inline constexpr char MACHINE_UNUSABLE[] = "FS Machine %s Not Available: %s";
inline constexpr char NO_CONFIG[] = "Unable to get config for %s\n";
inline constexpr char MULTIPLE_DATASETS[] = "Multiple Datasets Enabled (Unsupported)";
inline constexpr char PRESERVE_ATIME[] = "Preserve atime Set On A Level-2 Domain!";
inline constexpr char START_SCRIPT_FAILED[] = "Domain Start Script Failed!";
inline constexpr char CHANGER_PROBLEM[] = "Changer Config Problem: ";
inline constexpr char PRIMARY_RESTORE_FAILED[] = "Primary Restore State Failed: ";
inline constexpr char OVERFLOW_RESTORE_FAILED[] = "Overflow Restore State Failed: ";
inline constexpr char STOP_SCRIPT_FAILED[] = "Domain Stop Script Exited With Nonzero Value!";
inline constexpr char FINISHED[] = "Operation Finished, Exit Code %d";
inline constexpr char EXIT_STATUS[] = "Exit Status Is %d";
inline constexpr char JOINED[] = "%s (%s)";
inline constexpr char PRIMARY_REQUIRED[] = "Primary Resource Must Be Specified";

// Error-text files by operation kind: VORNTEXT and the result.
inline constexpr char BACKUP_ERROR_FILE[] = "%s/berror.%d";
inline constexpr char VERIFY_ERROR_FILE[] = "%s/verror.%d";
inline constexpr char RESTORE_ERROR_FILE[] = "%s/rerror.%d";
inline constexpr char LISTING_ERROR_FILE[] = "%s/lerror.%d";

// The domain's script.
inline constexpr char RUNNING_SCRIPT[] = "Running Domain Script (%s)";
inline constexpr char SCRIPT_EXITED[] = "Domain Script Exited With %d";
inline constexpr char TRACE_SCRIPT_RUN[] = "archop::rds: about to run '%s'";
inline constexpr char TRACE_SCRIPT_WAIT[] = "archop::rds: about to wait";
inline constexpr char TRACE_SCRIPT_RESULT[] = "archop::rds: ret==%d";

// Rescue media and the update check.
inline constexpr char NEW_RESCUE_MARK[] = "/.vrs2.newmedia";
inline constexpr char GOOD_RESCUE_MARK[] = "/.vrs2.goodmedia";
// The checklist of the files the rescue media were made from.
inline constexpr char RESCUE_CHECKLIST[] = "vrs2";
inline constexpr char UPDATE_CHECK_RECORD[] = "%s:defaults/update_check";
inline constexpr char UPDATE_FAILED[] = "WARNING: Automatic update failed %d times in %d days.";

// The master-backup time stamp.
inline constexpr char MASTER_STAMP_FILE[] = "/etc/Master_backup";
inline constexpr char MASTER_STAMP[] = "Master Backup\t%A %b %d %H:%M:%S %Y\n";

// Helpers.
inline constexpr char LOGS_NOT_KEPT[] = "Couldn't Rename Logfiles!\n";
inline constexpr char ENV_SCRIPT[] = "%s/tmp/_vcmd.%d.tmp";
inline constexpr char NO_ENV_SCRIPT[] = "Unable To Create Environment List";
inline constexpr char MORE_MESSAGES[] = "(More Messages Follow)";
inline constexpr char EJECTING[] = "a::em: ejecting %d";

// Volume pipes and the changer.
inline constexpr char READ_PIPE[] = "%s/%d.r";
inline constexpr char WRITE_PIPE[] = "%s/%d.w";
inline constexpr char TRACE_RPIPE[] = "Creating rpipe: '%s'";
inline constexpr char TRACE_WPIPE[] = "Creating wpipe: '%s'";
inline constexpr char UNSAFE_PIPE_DIRECTORY[] = "vcmd::cvp: pipe directory '%s' is missing or open to other users";
inline constexpr char RPIPE_FAILED[] = "vcmd::cvp: Creating rpipe failed";
inline constexpr char WPIPE_FAILED[] = "vcmd::cvp: Creating wpipe failed";
inline constexpr char STALE_FILES_REMOVED[] = "vcmd::cvp: %d pipes and scripts of ended runs removed";
inline constexpr char NO_OVERFLOW_WITH_CHANGER[] = "Overflow Resource Not Allowed";
inline constexpr char NO_PRIMARY[] = "Primary Resource Not Specified";
inline constexpr char NO_CHANGER[] = "Primary Resource Has No Changer";
inline constexpr char CONFIGURING_CHANGER[] = "Configuring Autochanger";

}  // namespace archop_text
