// Every text the device objects write: reasons and main texts for the
// error record, lines of the operator log, the command lines of the outside
// programs they run. One table, so that a line seen in a log or a summary
// is found here.
#pragma once

namespace devstate_text {

// Command lines (printf formats; every %s is a shell word).
inline constexpr char TAPE_STATE[] = "%s/vorn.tape -terse -t %s";
// The value comes before the option letter: 512 with B gives "-arg 512 -B". The value must be
// passed as a long.
inline constexpr char TAPE_SET[] = "%s/vorn.tape -terse -arg %ld -%s %s";
// The option is an argument as well; rest_state passes a comma for it, which gives "-,".
inline constexpr char TAPE_EJECT_LOAD[] = "%s/vorn.tape -terse -%s %s";
// All output is thrown away by the shell, so nothing can be read from the reply.
inline constexpr char TAPE_UNLOAD[] = "%s/vorn.tape -U %s >/dev/null 2>&1";
// Stands in for TAPE_STATE when the user may not read the device state; check_media then does not
// ask for write protection.
inline constexpr char QUERY_MEDIUM[] = "%s/vorn.query -terse -i %s";
// Takes two long values after the device; error output is dropped so that it does not mix with the
// label.
inline constexpr char READ_LABEL[] = "%s/vorn.uci -label %s %ld %ld 2>/dev/null";
// count_datasets reads VM_DATASETS from the reply to this command.
inline constexpr char MULTI_SHOW[] = "%s/vorn.multi -terse show %s";
// The dataset number comes before the device and is an int. Only numbers from 1 up get here, as
// dataset 0 is reached by a rewind.
inline constexpr char MULTI_POSITION[] = "%s/vorn.multi po %d %s";
// The last two arguments are an int and a long, in that order; a mismatch with the format would be
// undefined behaviour.
inline constexpr char SPOOL_START_WRITE[] = "%s/vorn.cdspool -N %s %s %d %ld";
// Takes the same arguments as the write form and differs only in its option.
inline constexpr char SPOOL_START_READ[] = "%s/vorn.cdspool -r %s %s %d %ld";
inline constexpr char SPOOL_COMMAND[] = "%s/vorn.cdspool %s %s";
// Stopping uses -t after writing but -R after reading, so the caller has to know the direction.
inline constexpr char SPOOL_STOP_WRITE[] = "%s/vorn.cdspool -t %s";
inline constexpr char SPOOL_STOP_READ[] = "%s/vorn.cdspool -R %s";
// A directory followed by an int, a long and an int, joined by dots: 7, 1234 and 1 give
// "7.1234.1".
inline constexpr char PIPE_NAME[] = "%s/%d.%ld.%d";

// Drive state.
inline constexpr char NO_RESOURCE[] = "No Resource";
// Stays the reason even when a return code is known, because cache_state then skips the exit code
// text.
inline constexpr char CANNOT_OPEN[] = "Can't Open Resource -- Check Media?";
// This and the next two name a setting missing from the reply; they are not used when the reply
// says that no medium is present.
inline constexpr char READ_BLOCKSIZE_FAILED[] = "Read Blocksize Failed";
inline constexpr char READ_COMPRESSION_FAILED[] = "Read Compression Failed";
inline constexpr char READ_PARTITION_FAILED[] = "Read Partition Failed";
// The number is the VT_RETCODE the utility printed, not the exit status seen by the runner.
inline constexpr char TAPE_EXIT_CODE[] = "vorn.tape Failed, Exit Code %d";
// Used when the command did not start or ended badly without printing a nonzero return code.
inline constexpr char TAPE_FAILED[] = "vorn.tape Failed";
// Put in front of the reason cache_state left, so the cause stays visible behind it.
inline constexpr char SAVE_STATE_FAILED[] = "Save State Failed: ";
inline constexpr char SAVE_CACHE_FAILED[] = "Save Cache Failed: ";
inline constexpr char SETTING_PARAMETERS[] = "Setting Device Parameters For %s";
// The log lines for setting and restoring take the value as a long and the status as an int; keep
// that order and those types when changing a text.
inline constexpr char SET_PARTITION_LOG[] = "Set Partition To %ld Failed, %d";
inline constexpr char SET_PARTITION_FAILED[] = "Set Partition Failed";
inline constexpr char SET_BLOCKSIZE_LOG[] = "Set Blocksize To %ld Failed, %d";
inline constexpr char SET_BLOCKSIZE_FAILED[] = "Set Blocksize Failed";
inline constexpr char SET_COMPRESSION_LOG[] = "Set Compression To %ld Failed, %d";
inline constexpr char SET_COMPRESSION_FAILED[] = "Set Compression Failed";
inline constexpr char RESTORING_STATE[] = "Restoring State of Resource %s";
// The status is 1 when the command could not be started at all.
inline constexpr char EJECT_LOAD_LOG[] = "Eject/Load Failed, %d";
inline constexpr char EJECT_LOAD_FAILED[] = "Eject/Load Failed";
inline constexpr char RESTORE_BLOCKSIZE_LOG[] = "Restoring Blocksize To %ld Failed, %d";
inline constexpr char RESTORE_BLOCKSIZE_FAILED[] = "Restore Blocksize Failed";
inline constexpr char RESTORE_COMPRESSION_LOG[] = "Restoring Compression To %ld Failed, %d";
inline constexpr char RESTORE_COMPRESSION_FAILED[] = "Restore Compression Failed";
inline constexpr char RESTORE_PARTITION_LOG[] = "Restoring Partition To %ld Failed, %d";
inline constexpr char RESTORE_PARTITION_FAILED[] = "Restore Partition Failed";

// Label.
inline constexpr char READING_LABEL[] = "Reading Label From Device";
inline constexpr char LABEL_NO_PARAMETERS[] = "Cannot Read Parameters For Read Label";
inline constexpr char LABEL_NOT_AUTHORIZED_LOG[] = "Read Label Failed -- User Not Authorized";
inline constexpr char NOT_AUTHORIZED[] = "User Not Authorized";
inline constexpr char LABEL_NO_CHECK_LOG[] = "Read Label Failed -- Could Not Check For Media";
// Goes into the error record, while the longer texts beside it go to the operator log.
inline constexpr char NO_CHECK[] = "Could Not Check for Media";
inline constexpr char LABEL_NO_MEDIA_LOG[] = "Read Label Failed -- No Media Detected";
inline constexpr char NO_MEDIA[] = "No Media Detected";
inline constexpr char LABEL_CANNOT_OPEN_LOG[] = "Read Label Failed -- Cannot Open Resource %s";
inline constexpr char CANNOT_OPEN_RESOURCE[] = "Cannot Open Resource";
inline constexpr char LABEL_READ[] = "Read Label Completed Successfully";

// Medium check, format and blank.
inline constexpr char MEDIUM_CHECK[] = "Performing Medium Check On %s";
// Takes the resource name, as does its log counterpart; the name is empty if the resource has
// none.
inline constexpr char NOT_DEFINED[] = "Resource %s Is Not Defined";
inline constexpr char NOT_DEFINED_LOG[] = "Medium Check Failed -- Resource %s Is Not Defined";
// Has no matching reason text, because cache_state has already recorded one.
inline constexpr char CHECK_NO_PARAMETERS[] = "Cannot Read Parameters For Medium Check";
inline constexpr char CHECK_NO_CHECK_LOG[] = "Medium Check Failed -- Could Not Check For Media";
inline constexpr char CHECK_NO_MEDIUM_LOG[] = "Medium Check Failed -- No Medium Detected";
inline constexpr char NO_MEDIUM[] = "No Medium Detected";
// Applies to reading discs only; a blank medium is no obstacle to writing.
inline constexpr char CHECK_BLANK_LOG[] = "Medium Check Failed -- Blank Medium Detected";
inline constexpr char BLANK_MEDIUM[] = "Blank Medium Detected";
inline constexpr char CHECK_NOT_AUTHORIZED_LOG[] = "Medium Check Failed -- User Not Authorized";
inline constexpr char INSUFFICIENT_PERMISSIONS[] = "Insufficient Permissions on Resource %s";
// Chosen over the write-protection text for media types 2, 3, 5 and 7.
inline constexpr char HAS_DATA[] = "Medium Has Data; Cannot Be Rewritten!";
inline constexpr char HAS_DATA_LOG[] = "Medium Check Failed -- Non-Rewritable Media Not Blank";
inline constexpr char WRITE_PROTECTED[] = "Medium Is Write-Protected";
inline constexpr char WRITE_PROTECTED_LOG[] = "Medium Check Failed -- Medium Is Write-Protected";
inline constexpr char CHECK_PASSED[] = "Medium Check Succesful";
inline constexpr char FORMAT_CHECK[] = "Checking If Medium In %s Requires Formatting";
inline constexpr char FORMATTED[] = "Medium Appears Already Formatted";
// Logged just before needs_format returns 1; the formatting itself is done by blank_medium.
inline constexpr char NOT_FORMATTED[] = "Medium Is NOT Formatted -- Will Format";
inline constexpr char BLANK_BEGIN[] = "Beginning Medium Blank";
inline constexpr char CANNOT_BLANK[] = "Unable to Blank Medium";
// One text for both causes, since a missing resource and a media type without a command both end
// in a null command.
inline constexpr char NO_FORMAT_COMMAND[] = "No Command in Resmgr or Bad Media Type";
inline constexpr char NO_FORMAT_COMMAND_LOG[] = "Unable to Blank Medium -- No Resmgr Cmd";
// Also covers a format command that could not be started.
inline constexpr char FORMAT_FAILED[] = "Command Failed";
inline constexpr char FORMAT_FAILED_LOG[] = "Unable to Blank Medium -- Cmd Failed";
inline constexpr char BLANKED[] = "Medium Succesfully Blanked!";

// Datasets.
inline constexpr char DATASET_CHECK_FAILED[] = "Dataset Check for Media Failed";
inline constexpr char DATASET_NO_MEDIUM[] = "Dataset: No Medium Detected";
inline constexpr char CANNOT_COUNT[] = "Unable to Count Datasets";
// Covers a count that is missing, not a number, or negative.
inline constexpr char COUNT_ERROR[] = "Error Counting Datasets";
// A failure for reading only; when writing, a count of 0 selects dataset 0 and the medium is used
// from its start.
inline constexpr char NO_DATASETS[] = "No Datasets Found";
// The count itself was readable, but the command ended with a nonzero status.
inline constexpr char COUNT_WAIT_FAILED[] = "Unable to Wait for Dataset Count";
inline constexpr char REWIND_TO_DATASET_FAILED[] = "Rewind to Dataset Failed";
// The positioning command could not be started; the next text is for one that ran and ended with a
// nonzero status.
inline constexpr char POSITION_FAILED[] = "Position to Dataset %d Failed";
inline constexpr char POSITION_WAIT_FAILED[] = "Wait for Dataset %d Failed";

// Access and the spooler.
inline constexpr char PREPARING[] = "Preparing Resource %s For Access";
inline constexpr char READ_ONLY[] = "Writing to a Read-Only Resource";
inline constexpr char NO_SETUP[] = "Could Not Setup State!";
inline constexpr char NO_SPOOLER_START[] = "Could Not Start I/O Daemon!";
inline constexpr char NO_SPOOLER_ACCESS[] = "Could Not Access I/O Daemon!";
inline constexpr char ABORTING_SPOOLER[] = "Trying to Abort I/O Daemon!";
inline constexpr char PREPARED[] = "Done Preparing Device!";
// Takes the media type as an int.
inline constexpr char NO_SLOT_COMMAND[] = "No I/O Command For Media Type %d";
inline constexpr char SPOOLER_CREATION_FAILED[] = "I/O Daemon Creation Failed";
inline constexpr char SPOOLER_NOT_STARTED[] = "I/O Daemon Not Already Started!";
inline constexpr char SPOOLER_SAID[] = "Daemon Cmd Returned '%s'";
// Takes the command text first, then an int.
inline constexpr char SPOOLER_FAILED[] = "Daemon Cmd '%s' Failed (%d)";
inline constexpr char SPOOLER_ERROR_CODE[] = "Error Code %d";
inline constexpr char SPOOLER_SHUTDOWN_FAILED[] = "I/O Daemon Shutdown Failed";
inline constexpr char UNPREPARING[] = "UnPreparing Resource %s After Access";
inline constexpr char NO_SPOOLER_STOP[] = "Could Not Stop I/O Daemon!";
inline constexpr char UNPREPARED[] = "Done UnPreparing Device!";
inline constexpr char NOT_UNPREPARED[] = "Device Not Succesfully Unprepared!";
// Brings its own line end, unlike the other texts in this table.
inline constexpr char DACCESS_TOO_LATE[] = "au::set_daccess: called too late, %d\n";

}  // namespace devstate_text
