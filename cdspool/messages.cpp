/*
 * Holds the program's texts in one place and turns a format with its arguments into a string. Some
 * texts go to standard error, some form the NAME="value" answer on standard output, and the rest
 * are stored in the state record to be reported by a later call. The formats are defined here but
 * used in other files, where the compiler sees no literal to check, so a changed conversion means
 * changing its callers by hand.
 */
#include "messages.h"

namespace msg {

const char* const USAGE =
    "%s: usage:\n%s -n [mach:]resource mt volsz\n%s -N [mach:]resource [mach:]pipe mt volsz\n"
    "%s -e [mach:]pipe\n%s -w [mach:]pipe\n%s -t [mach:]pipe\n%s -r resource pipe mt volsz\n"
    "%s -R pipe\n";
const char* const OTHER_MACHINE = "%s: error: resource and pipe must be on the same machine\n";
const char* const PIPE_MISSING = "%s: error: named pipe is missing\n";
const char* const CANNOT_CREATE_DAT = "%s: error: cannot create new pipe file\n";
const char* const CANNOT_MAKE_PIPE = "%s: error: cannot make named pipe '%s': %s\n";
const char* const ARGUMENT_TOO_LONG = "%s: error: argument too long\n";
const char* const CANNOT_LOCK = "%s: error: cannot lock state file '%s': %s\n";
const char* const CANNOT_LOAD = "%s: error: cannot read state file '%s': %s\n";
const char* const CANNOT_SAVE = "%s: error: cannot write state file '%s': %s\n";
const char* const CANNOT_FORK = "%s: error: cannot start the spooler process: %s\n";
const char* const SPOOLER_CANNOT_OPEN = "%s: (spooler): cannot open '%s'\n";
const char* const CANNOT_MARK_RUN = "%s: (spooler): cannot write '%s': %s\n";
const char* const WRITE_ERROR = "cdspool: write error detected!\n";
const char* const READ_ERROR = "cdspool: read error detected!\n";

// The answer lines are read by programs as well, forward among them, which looks up values by
// name; names and quoting must stay as its parsing expects.
const char* const RETCODE = "CDS_RETCODE=\"%d\"\n";
const char* const PIPE = "CDS_PIPE=\"%s\"\n";
// Same name as PIPE, so a caller reads local and forwarded answers alike.
const char* const REMOTE_PIPE = "CDS_PIPE=\"%s:%s\"\n";
// The totals and the rate take a long, the two fill levels below an int.
const char* const TOTRECV = "CDS_TOTRECV=\"%ld\"\n";
const char* const TOTWRITTEN = "CDS_TOTWRITTEN=\"%ld\"\n";
const char* const BURNRATE = "CDS_BURNRATE=\"%ld\"\n";
const char* const BUFAVG = "CDS_BUFAVG=\"%d\"\n";
const char* const BUFMIN = "CDS_BUFMIN=\"%d\"\n";
const char* const MESSAGE = "CDS_MESSAGE=\"%s\"\n";

const char* const RECORDER_UNSTARTED = "Could Not Start Recording Progoram";
// The number is the recorder's own exit status, which is also stored as the error code.
const char* const RECORDER_ERROR_WRITING = "Recording Program Reported Error %d While Writing";
const char* const RECORDER_KILLED_WRITING = "Recording Program Exited Abnormally While Writing";
const char* const RECORDER_EARLY_WRITING = "Recording Program Exited Before Taking All Data";
const char* const WRITING_FAILED = "Error Writing to Recording Program!";
// Takes the errno number, not its text.
const char* const READING_FAILED = "Error %d Reading from Backup Program!";
const char* const RECORDER_ERROR_AFTER_EOD = "Recording Program Exited with Error %d after EOD";
const char* const RECORDER_KILLED_AFTER_EOD = "Recording Program Exited Abnormally after EOD";
const char* const REPLAY_UNSTARTED = "Could Not Start Recording Program for HD Buffer";
const char* const REPLAY_EARLY = "Recording Program Exited Early During HD Buffer.";
const char* const REPLAY_WRITING_FAILED = "Error Writing to Recording Program During HD Buffer";
const char* const REPLAY_READING_FAILED = "Error %d Reading the HD Buffer";
const char* const NO_RING = "Could Not Allocate a Spool Buffer of %lld Bytes";
// Process ids are cast to long by the caller to match %ld.
const char* const SPOOLER_DIED = "Spooler Process %ld Ended Before It Finished Writing the Medium";
const char* const NO_SPOOLER = "No Spooler Was Started for the Medium";

}  // namespace msg

#include <cstdarg>
#include <cstdio>

// Text beyond 511 characters is cut off, as vsnprintf keeps the last of the 512 bytes for the
// terminating zero. The result is copied into the returned string, so it outlives the local array.
std::string format_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}
