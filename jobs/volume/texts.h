// Every text of volume changes and media handling: error messages and
// reasons, status texts for the progress callback, questions, operator log
// lines, trace lines and command lines. One table, so that a line seen in a
// log or a summary is found here.
#pragma once

namespace volume_text {

// The volume pipes and the switch command.
inline constexpr char NO_PIPE_NAME[] = "Startup Error: Volume Pipe Name Unknown";
inline constexpr char READ_PIPE_FAILED[] = "Cannot Open Read-Volume Pipe (%d)";
// The request and answer pipe texts differ only in one word, and each takes a single int. These
// arrays serve as printf formats, so the type and order of the arguments must follow any change to
// the text.
inline constexpr char WRITE_PIPE_FAILED[] = "Cannot Open Write-Volume Pipe (%d)";
inline constexpr char OPENING_COMMUNICATIONS[] = "Opening Communications with Device";
inline constexpr char SWITCH_COMMAND[] = "%s/vorn.switchvol -s%s";
// Starts with a blank so that it can directly follow SWITCH_COMMAND. Without the blank, "-p" would
// run into the value after "-s".
inline constexpr char SWITCH_PIPES[] = " -p %s %s";
inline constexpr char NO_REQUEST[] = "Volume Request Not Received (Archiver Ended)";
inline constexpr char NO_NEW_MEDIA[] = "Unable to Get New Media!";

// Getting new media.
inline constexpr char VALIDATION_OF_DRIVES_FAILED[] = "Validation of Drives Failed";
// With the limit MEDIA_TRIES_MAX of 5 filled in, this reads "Medium Refused 5 Times, Giving Up".
inline constexpr char TOO_MANY_TRIES[] = "Medium Refused %d Times, Giving Up";
// The four fields adjoin without separators, so any blank or line break between them must come
// from the arguments. A field that is not needed has to be passed as "", since a null pointer for
// %s is undefined behaviour.
inline constexpr char RETRY_QUESTION[] = "Error: %s%s%s%s";
inline constexpr char RETRY[] = "Retry";
inline constexpr char ABORT[] = "Abort";

// Loading and unloading.
inline constexpr char LOADING[] = "Loading Medium In %s";
inline constexpr char ALREADY_LOADED[] = "Medium Already Loaded";
// The loaded count comes first and the limit second: 4 volumes with a limit of 3 give "(4 > 3)".
// Swapped arguments would print a comparison that is untrue.
inline constexpr char TOO_MANY_VOLUMES[] = "Too Many Volumes Loaded (%d > %d)";
// The line break is part of the text, so code that prints it need not add one.
inline constexpr char INSERT_FIRST[] = "Please Insert The First Volume Into %s And Press Enter\n";
inline constexpr char LOAD_SUCCESSFUL[] = "Medium Load Successful";
inline constexpr char WAITING_FOR_LOAD[] = "Waiting for Manual Load of Medium %d";
inline constexpr char FIRST_LOAD_ERROR[] = "Error Loading First Medium";
inline constexpr char NEXT_LOAD_ERROR[] = "Error Loading Next Medium";
inline constexpr char LOAD_FAILED[] = "Medium Load Failed";
inline constexpr char NO_MEDIA_LIST[] = "Media List Not Given for Changer";
// The texts ending in _LOG are the log partners of the error texts before them. They all begin
// with "Medium Load Failed - ", as REPEATED_LOAD does, so one search for the LOAD_FAILED text
// finds every one of them.
inline constexpr char NO_MEDIA_LIST_LOG[] = "Medium Load Failed - No Media List";
inline constexpr char NO_CHANGER[] = "Primary Resource Not Associated with Changer";
inline constexpr char NO_CHANGER_LOG[] = "Medium Load Failed - No Changer";
inline constexpr char REPEATED_LOAD[] = "Medium Load Failed - Would Repeat Last Failed Load";
// The media list is read forward once and not started again: "a1,a2" offers two slots and is then
// used up.
inline constexpr char LIST_EXPENDED[] = "Primary Resource Media List Expended";
inline constexpr char LIST_EXPENDED_LOG[] = "Medium Load Failed - Media List Used";
// By the rule of valid_slot_name, "slot_3" passes, while "-3", "a/b", an empty name and a name of
// 64 characters are refused.
inline constexpr char BAD_SLOT[] = "Invalid Slot Name In Media List";
inline constexpr char BAD_SLOT_LOG[] = "Medium Load Failed - Invalid Slot Name";
inline constexpr char UNLOAD_FAILED[] = "Unloading of Outgoing Medium Failed";
inline constexpr char UNLOAD_FAILED_LOG[] = "Medium Load Failed - Unload Failed";
inline constexpr char CHANGER_MOVE[] = "Changer: %s %s => %s";
inline constexpr char CHANGER_FAILED[] = "Loading of New Medium Via vorn.changer Failed";
inline constexpr char CHANGER_FAILED_LOG[] = "Medium Load Failed - vorn.changer Failed";
inline constexpr char CHANGER_LOAD_SUCCESSFUL[] = "Medium Load Succesful";
// The redirections throw away both output streams of the command, so its exit status is what
// remains to judge it by. Their order matters: with "2>&1" first, error output would still go to
// the old standard output. The fields stand unquoted in a shell line, which is why slot names must
// pass valid_slot_name before they get here.
inline constexpr char CHANGER_MV[] = "%s/vorn.changer mv %s %s %s >/dev/null 2>&1";
inline constexpr char CHANGER_UN[] = "%s/vorn.changer un %s %s >/dev/null 2>&1";
// Takes three strings, the last one the destination, while UNLOADING takes two. Using this format
// with only two arguments would make printf read one that was never passed.
inline constexpr char UNLOADING_TO[] = "Changer: %s Unloading %s to %s";
inline constexpr char UNLOADING[] = "Changer: %s Unloading %s";

// Media of a run.
inline constexpr char PRIMARY_WORD[] = "Primary";
inline constexpr char OVERFLOW_WORD[] = "Overflow";
inline constexpr char CONFIGURING[] = "Configuring Medium in %s Resource";
inline constexpr char CONFIGURING_FAILED[] = "Configuring Medium Failed";
inline constexpr char NO_DATASET[] = "Unable to Pick Dataset";
// The number counts from 0, so the third dataset is shown as "#2".
inline constexpr char USING_DATASET[] = "Using Dataset #%d (First is #0) (Unsupported!)";
inline constexpr char MEDIUM_INVALID[] = "Validation of Medium Failed";
inline constexpr char CONFIGURED[] = "Medium Configured Successfully";
inline constexpr char PRIMARY_PREPARATION_FAILED[] = "Preparation of Primary Medium Failed";
inline constexpr char OVERFLOW_PREPARATION_FAILED[] = "Preparation of Overflow Medium Failed";
inline constexpr char UNCONFIGURING[] = "Unconfiguring Medium in %s Resource";
// The quotes make an empty string visible as ''.
inline constexpr char TRACE_DONE_ENTERING[] = "done_with_medium: entering %d '%s'";
inline constexpr char UNPREPARATION_FAILED[] = "Unpreparation of Medium Failed";
inline constexpr char TRACE_UNPREP_FAILURE[] = "done_with_medium: unprep failure";
inline constexpr char TRACE_UNPREP_SUCCESS[] = "done_with_medium: unprep success";
inline constexpr char TRACE_UNLOADING[] = "done_with_medium(%d): unloading '%s'\n";
inline constexpr char UNLOADING_COMPLETED[] = "Unloading Completed Medium";
inline constexpr char UNLOADING_COMPLETED_FAILED[] = "Unloading Completed Medium Failed";
inline constexpr char TRACE_DONE_FAILURE[] = "done_with_medium(%d): failure\n";
inline constexpr char UNLOAD_MEDIUM_FAILED[] = "Medium Unload Failed";
inline constexpr char UNCONFIGURED[] = "Medium Unconfigured Successfully";
inline constexpr char TRACE_DONE_SUCCESS[] = "done_with_medium: success";

// Access to a medium.
inline constexpr char PRIMARY_NOT_SET[] = "Primary Resource Not Set!";
inline constexpr char FORMATTING[] = "Formatting Medium Before Use";
inline constexpr char BLANKING[] = "Blanking Medium Before Re-use";
// Ends in a colon and a blank because a reason is meant to follow. With PRIMARY_WORD filled in, it
// reads "Unable To Blank Primary Resource: ". CANNOT_PREPARE and CANNOT_UNPREPARE are built the
// same way, and READ_LABEL_ERROR too, but without a field.
inline constexpr char CANNOT_BLANK[] = "Unable To Blank %s Resource: ";
inline constexpr char STARTING_SPOOLER[] = "Starting Spooling Process";
inline constexpr char SETTING_TAPE[] = "Setting Tape Blocksize/etc.";
inline constexpr char ACCESSING[] = "Accessing Resource";
inline constexpr char CANNOT_PREPARE[] = "Unable To Prepare %s Resource: ";
inline constexpr char ACCESS_STARTED[] = "Resource Access Started";
inline constexpr char FINISHING_DISC[] = "Finishing Disc (Please Wait)";
inline constexpr char WAITING_FOR_SPOOLER[] = "Waiting for Spooler to Finish";
inline constexpr char RESETTING_TAPE[] = "Resetting Tape Parameters";
inline constexpr char CLOSING[] = "Closing Device";
inline constexpr char CANNOT_UNPREPARE[] = "Unable To Unprepare %s Resource: ";
inline constexpr char READING_LABEL[] = "Reading Label";
inline constexpr char READING_LABEL_FROM_MEDIA[] = "Reading Label From Media";
inline constexpr char READ_LABEL_ERROR[] = "Read Label Error: ";
inline constexpr char NO_LABEL_RESOURCE[] = "Reading Label Failed -- No Resource";
inline constexpr char NO_LABEL_PRIMARY[] = "Cannot Read Label -- No Primary Resource Specified";
inline constexpr char EJECTING[] = "a::em: ejecting %d";
inline constexpr char REWINDING[] = "Rewinding Resource";

}  // namespace volume_text
