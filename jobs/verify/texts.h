// Every text of the verify and listing operation: log lines, error texts,
// summary lines, command pieces and file names. One table, so that a line
// seen in a log or a summary is found here.
#pragma once

namespace verify_text {

// Holds the texts as constants for the verify and listing code, which uses them as log lines,
// summary details, error messages, printf formats and file names. The formats take their arguments
// by position, so a changed conversion must be matched at the call that uses it. The two arrays at
// the end are indexed by label_kind_index.
inline constexpr char CONFIGURING[] = "Configuring VORN Listing / Verify";
inline constexpr char RESOURCE_VALIDATION_FAILED[] = "Resource Validation Failed";
inline constexpr char VALIDATION_FAILED[] = "Validation of Media Failed";
inline constexpr char NO_ENV_SCRIPT[] = "Environment Script Creation Failed";
// Filled with the log's full path, its directory and the bare name of the changed-files report, in
// that order.
inline constexpr char LOG_NAMES[] = "VORNFILE=%s CHANGEDIR=%s CHANGEFILE=%s";
inline constexpr char CHANGED_PATH[] = "%s/%s";
// Filled with the result of vorn_bin, which is "" when the directory is unknown; the path then
// starts at the root.
inline constexpr char FRONT_PROGRAM[] = "%s/Vorn.xpmd";
inline constexpr char INDEXER[] = "%s/vorn.index";
inline constexpr char NO_INDEX_OVERFLOW[] = "Disabling Indexing (Overflow Device Specified)";
inline constexpr char NO_INDEX_VOLUMES[] = "Disabling Indexing (Multiple Volumes Expected)";
// Goes to the summary alone, whereas the two reasons above are logged as well.
inline constexpr char NO_INDEX_LOCATE[] = "Disabling Indexing (Locate Threshold == -1)";
inline constexpr char BEFORE_VERIFY[] = "Before Verify";
inline constexpr char AFTER_VERIFY[] = "After Verify";
inline constexpr char NO_ACTION[] = "No Action Specified -- Select Index / Verify / List";
inline constexpr char NO_ACTION_LOG[] = "No Listing Action Specified";
// Carries its own newline because it is printed straight to stderr, not through the logger.
inline constexpr char UNKNOWN_MODE[] = "vorn_lst::go(): ixerr: unknown lmode %d\n";
inline constexpr char INCLUDE_FAILED[] = "Include Files Failed: %s";
inline constexpr char INCLUDE_WARNINGS[] = "Include Filelist Creation Warnings!";
inline constexpr char NOT_FOUND_HEADING[] = "Files Not Found for Listing:";
inline constexpr char SPECIALIZED_HEADING[] = "Files Specialized for Listing:";
inline constexpr char APPEND_F_FAILED[] = "append_opt F failed";
inline constexpr char APPEND_X_FAILED[] = "Append -X Options Failed";
inline constexpr char APPEND_E_FAILED[] = "append_opt E failed";
inline constexpr char PREPARATION_FAILED[] = "Preparation of Media Failed";
inline constexpr char STARTING[] = "Starting VORN";
inline constexpr char RETURNED[] = "VORN Returned Exit Code %d";
// The volume is an int and the three times are long, as in elapsed. Volume 2 read in 3725 seconds
// gives "Time Reading Volume 2: 01:02:05".
inline constexpr char VOLUME_TIME[] = "Time Reading Volume %d: %02ld:%02ld:%02ld";
inline constexpr char NO_NEW_MEDIA[] = "Unable to Get New Media!";
// The word is LISTING_WORD or VERIFY_WORD, and the time runs from the start of go(), so it
// includes the preparation.
inline constexpr char TOTAL_TIME[] = "Total %s Time: %02ld:%02ld:%02ld";
inline constexpr char LISTING_WORD[] = "Listing";
inline constexpr char VERIFY_WORD[] = "Verify";
inline constexpr char NO_CATALOG[] = "Indexing Failed: Archive Catalog Not Written";
// Added when the pipeline's code was replaced by the indexer's failure code, since the original
// code is then no longer shown.
inline constexpr char INDEX_HINT[] = "Disable Indexing Temporarily for Better Errors";
inline constexpr char FAILED_WITH[] = "Listing / Verify Failed With Exit Code %d";
inline constexpr char SUCCEEDED[] = "Listing / Verify Succeeded";
inline constexpr char FAILED[] = "Listing / Verify Failed";

// Log files: the listing's, and the verify's and its changed-files report
// by the kind of the medium's label (master, differential, incremental,
// other).
inline constexpr char LISTING_LOG[] = "listing_log";
// The order is that of label_kind_index, 0 to 3. A new kind needs an entry here and in
// CHANGED_FILES, or the index would run past the end.
inline constexpr const char* VERIFY_LOGS[] = {"verify_master.log", "verify_differential.log",
                                              "verify_incremental.log", "verify_misc.log"};
// Bare names: set_log_names puts them in the directory of the verify log and also hands them to
// the environment on their own.
inline constexpr const char* CHANGED_FILES[] = {"changedfiles_master.log", "changedfiles_differential.log",
                                                "changedfiles_incremental.log", "changedfiles_misc.log"};

}  // namespace verify_text
