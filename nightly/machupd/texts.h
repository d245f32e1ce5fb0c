// Every text of the host rename and the rescheduling: what they write on
// standard error, the fixed paths and the words of their command line.
#pragma once

namespace machupd_text {

// --- Command line and fixed paths ---
inline constexpr char OPT_RESCHEDULE[] = "-reschedule";
// Becomes argv[0] of the process that start_rescheduling executes; PROGRAM_PATH is the file
// executed when the caller names none.
inline constexpr char PROGRAM_NAME[] = "vorn.machupd";
inline constexpr char PROGRAM_PATH[] = "/usr/lib/vorn/bin/vorn.machupd";
// Read only up to its first newline, and replaced as a whole by the typed name plus a newline.
inline constexpr char HOST_NAME_FILE[] = "/usr/lib/vorn/config/vorn.fqhn";

// --- Host rename ---
inline constexpr char RENAME_BANNER[] =
    "Vornsafe Host Name Change Utility\n"
    "===================================\n"
    "Before running this, you should have already changed the host\n"
    "name using system utilites.\n"
    "If you have not yet done so, press Q[ENTER] here to exit.\n"
    "Otherwise, type Y[ENTER] to update Vornsafe system files to\n"
    "use the new machine name.\n"
    "\n"
    "Enter Y or Q [ENTER]\n"
    ": ";
// Takes the place of the Y or Q question when the old name came with the request.
inline constexpr char AUTOMATIC[] = "(Automatic Installation Proceeding)\n";
inline constexpr char NO_ACTION[] = "Exiting with no action taken....\n";
inline constexpr char NEW_HOST[] = "New host name seems to be: %s\n";
inline constexpr char OLD_HOST[] = "Old host name seems to be %s\n";
inline constexpr char ASK_OLD_HOST[] = "Please enter the *old* host name\n: ";
// Written only in automatic mode, where it shows the given name after it was cut to REPLY_MAX
// characters.
inline constexpr char USING_NAME[] = "(Using name '%s')\n";
inline constexpr char PLEASE_WAIT[] =
    "Please wait while Vornsafe your configuration is \n"
    "updated to reflect the current host name.\n";
// Written only after the last group went through, since the rewrite stops at the first record that
// fails.
inline constexpr char ALL_UPDATED[] = "notice: successfully updated all configuration files\n";
// Reached only when execl returned, because a successful call replaces the process and never comes
// back.
inline constexpr char NO_RESCHEDULE[] =
    "error: unable to run vorn.machupd -reschedule!\n"
    "error: any scheduled jobs are probably not scheduled anymore\n";

// --- Host-name file ---
inline constexpr char NO_HOST_FILE[] = "notice: vorn.fqhn not found or is empty\n";
inline constexpr char HARDCODED[] = "Current Vornsafe host name is hardcoded as: \"%s\"\n";
inline constexpr char KEEP_OR_TYPE[] = "Press [ENTER] to keep it, or type the new hostname.\n";
inline constexpr char CHANGE_IT[] = "(You probably want to change this!)\n: ";
// Follows a reply that could not be read, a refused name or a failed write; the rename then ends
// before a record is touched.
inline constexpr char TERMINATING[] = "Terminating with no action taken....\n";
inline constexpr char UNCHANGED[] = "Leaving hostname unchanged.\n";
inline constexpr char HOST_FILE_UPDATED[] = "Hostname updated in %s\n";
// The number comes from BASE_CFG_FIELD_MAX, the same limit the reply is checked against, so
// message and check agree.
inline constexpr char BAD_HOST_NAME[] =
    "error: '%s' is not a host name (at most %zu of the characters letters, digits, '.', '-' and '_', not "
    "starting with '-')\n";
// The second %s takes the text returned by replace_file_content, where an empty text means
// success.
inline constexpr char HOST_FILE_NOT_WRITTEN[] = "error: %s could not be written (%s)\n";

// --- Record rewrite ---
inline constexpr char UPDATING_GROUP[] = "notice: updating group '%s'\n";
inline constexpr char UPDATING_RECORD[] = "notice: updating pconfig '%s'\n";
// Also covers a record whose file is not a readable regular file, and one that loads but is not
// persistent.
inline constexpr char NOT_INSTANTIATED[] = "error: unable to instantiate '%s'\n";
inline constexpr char NOT_SAVED[] = "error: unable to save '%s'\n";
// Host first, then group: host "alpha" and group "incoming" give the registry key
// "alpha:incoming", the part of a record id before the slash.
inline constexpr char GROUP_OF_HOST[] = "%s:%s";

// --- Rescheduling ---
inline constexpr char REMOVING[] = "notice: removing old scheduled entries\n";
inline constexpr char READDING[] = "notice: re-adding all scheduled entries\n";
inline constexpr char RESCHEDULING[] = "notice: rescheduling '%s'\n";
// Unlike the errors of the record rewrite, this does not end the loop: the remaining entries are
// still saved, and only the final status turns to failure.
inline constexpr char ENTRY_NOT_INSTANTIATED[] = "warning: could not instantiate '%s'\n";
inline constexpr char ENTRY_NOT_SAVED[] = "warning: could not save '%s'\n";
// The entries are still saved again after this message.
inline constexpr char OLD_NOT_REMOVED[] = "warning: the old scheduled entries could not be removed\n";
// Filled with SUCCESS or FAILURE; a single failed step is enough for FAILURE.
inline constexpr char DONE[] = "notice: done rescheduling, %s\n";
inline constexpr char SUCCESS[] = "success";
inline constexpr char FAILURE[] = "failure";

}  // namespace machupd_text
