// Every text of the archiver run and its output parsers: status texts and
// questions for the progress callback, operator log lines, trace lines, the
// archiver's lines the parsers look for and the command lines they run. One
// table, so that a line seen in a log, a summary or the archiver's output
// is found here.
#pragma once

namespace run_text {

// Running the archiver.
inline constexpr char COMMAND_LINE[] = "cd /;%s";
inline constexpr char TRACE_COMMAND[] = "run_operation(): command is '%s'";
inline constexpr char TRACE_INTERACTIVE[] = "run_operation(): running interactively";
inline constexpr char TRACE_CALLBACK[] = "run_operation(): running with callback";
inline constexpr char PIPES_NOT_OPENED[] = "Cannot Open Volume Pipe";
inline constexpr char TRANSFER_IN_PROGRESS[] = "Data Transfer In Progress";
inline constexpr char NOT_STARTED[] = "Operation Could Not Be Started";
inline constexpr char CANCELLED[] = "%s Cancelled By User";
inline constexpr char STOPPED_BY_SIGNAL[] = "%s Stopped By Signal %d";
inline constexpr char FINISHING[] = "Operation Finishing";
inline constexpr char OPERATION_LINE[] = "%-7s %-2s %c %3d %s %s";
inline constexpr char LINE_FILES[] = "%8ld";
inline constexpr char LINE_NO_FILES[] = "       -";

// Console answers without a callback.
inline constexpr char CONSOLE_QUESTION[] = "%s\n1. %s\n2. %s\nSelection? ";

// Lines of the archiver (and of its front program).
inline constexpr char VOLUME_SIZE[] = "VOL=";
inline constexpr char BACKUP_SUMMARY[] = "====> Vornsafe Backup Summary";
inline constexpr char ERROR_PREFIX[] = "vorn: ";
inline constexpr char ERROR_REASON[] = "because...";
// The archiver's word that the medium it changes from refused its first write.
inline constexpr char VOLUME_TOOK_NOTHING[] = "took no data";
inline constexpr char MEMBER_PREFIX[] = "a ";
inline constexpr char COMPRESSING_UPPER[] = "Compressing";
inline constexpr char COMPRESSING[] = "compressing";
inline constexpr char COMPRESSING_LINE[] = "...compressing";
inline constexpr char VIRTUAL_FILE[] = "Virtual file";
inline constexpr char LINKED[] = "linked";
inline constexpr char BLOCKS[] = " blocks";
inline constexpr char BLOCKS_WORD[] = "blocks";
inline constexpr char BLOCKS_DOTS[] = " blocks...";
inline constexpr char BLOCKS_DONE[] = "blocks!!";
inline constexpr char LINKED_TO[] = " linked to ";
inline constexpr char SYMLINK[] = "Symbolic link to";
inline constexpr char SYMLINK_ARROW[] = "Symbolic link to ===> ";
inline constexpr char INSERT_VOLUME[] = "INSERT VOLUME:";
inline constexpr char REMOVE_VOLUME[] = "REMOVE VOLUME:";
inline constexpr char FILES[] = "FILES:";
inline constexpr char TOTAL_DATA[] = "Total DATA:";
inline constexpr char TAPE_DATA[] = "Actual Tape Data";
inline constexpr char ROOM_LEFT[] = "ROOM LEFT";
inline constexpr char EXIT_STATUS[] = "Exit Status";
inline constexpr char LISTING_SUMMARY[] = "SUMMARY: ";
inline constexpr char ENCOUNTERED[] = "files were encountered";
inline constexpr char SHORT_READS[] = "Many short reads";
inline constexpr char PUT_REPLY[] = "Put your reply in";
inline constexpr char DIRECTORY_KIND[] = "(Directory)";
inline constexpr char CHAR_DEVICE[] = "Character device";
inline constexpr char BLOCK_DEVICE[] = "Block device";
inline constexpr char FIFO_DEVICE[] = "FIFO Pipe device";
inline constexpr char SOCKET[] = "Socket";
inline constexpr char UNNAMED[] = "(unnamed)";
inline constexpr char DIFF_DATE[] = "<!Date>";
inline constexpr char DIFF_CLOCK[] = "<!Clock>";
inline constexpr char DIFF_BYTE[] = "<!Byte>";
inline constexpr char DIFF_SIZE[] = "<!Size>";
inline constexpr char DIFF_NOT_CHECKED[] = "<!Not checked>";
inline constexpr char MORE_BLOCKS[] = "more blocks";
inline constexpr char VERIFIED_MARK[] = " <V>";
inline constexpr char DIFF_MARK[] = " <!";
inline constexpr char COMPRESSED[] = "compressed";
inline constexpr char RESTORED_SUMMARY[] = "FILES successfully";
inline constexpr char RESTORE_MEMBER[] = " blocks ";
inline constexpr char DIRECTORY_WORD[] = "Directory";
inline constexpr char DEVICE_WORD[] = "device";
inline constexpr char VIRTUAL_RESTORED[] = "(Virtual File)";
inline constexpr char COMPRESSED_KIND[] = "(compressed)";
inline constexpr char WILL_LINK[] = "Will link to";
inline constexpr char LINK_ARROW[] = "-->";
inline constexpr char LINK_TARGET_START[] = "--> ";
inline constexpr char LINK_DONE[] = " ... <---";
inline constexpr char LINK_FAILED[] = " ... failed";
inline constexpr char LINK_TARGET_END[] = " ...";
inline constexpr char SYMLINK_TARGET_START[] = "===> ";

// Background answers to the archiver's questions.
inline constexpr char SHORT_READS_LISTING[] =
    "There may be a hardware or software blocksize mismatch.  This may cause the listing to run slowly.  "
    "Continue anyway?";
inline constexpr char SHORT_READS_RESTORE[] =
    "There may be a hardware or software blocksize mismatch.  This may cause the restore to run slowly.  "
    "Continue anyway?";
inline constexpr char CONTINUE[] = "Continue";
inline constexpr char ABORT[] = "Abort";
inline constexpr char WRITE_REPLY[] = "%s/vorn.uci -wpipe /dev/vorn_listen %c";

}  // namespace run_text
