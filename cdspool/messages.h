// Every text vorn.cdspool prints or stores, and its status codes. Texts
// marked "record" go into the state record's message field, where -w and
// -t hand them to the caller as CDS_MESSAGE; the others go to standard
// error. printf formats are named with their arguments.
#pragma once

// Exit statuses of the short-lived calls and delayed error codes of the
// spooler (a recording program's own nonzero exit status is a delayed
// error code too).
enum spool_status : int {
    SPOOL_OK = 0,
    SPOOL_USAGE = 1,            // usage error, argument too long
    SPOOL_STATE_FAILED = 1,     // state file not created, locked, read or written; pipe not made
    SPOOL_OTHER_MACHINE = 2,    // resource and pipe on different machines
    SPOOL_PIPE_MISSING = 3,     // the named pipe does not exist
    SPOOL_RECORDER_DIED = 4,    // recording program killed, or it stopped taking data
    SPOOL_PIPE_UNOPENED = 5,    // the spooler could not open the pipe (exit status only)
    SPOOL_NOT_STARTED = 6,      // no spooler process or no ring buffer; -w: none was started
    SPOOL_SPOOLER_DIED = 7,     // the spooler ended (killed, crashed) before it finished its run
    SPOOL_NO_REPLY = 44,        // a forwarded call answered no CDS_RETCODE (or no CDS_PIPE)
    SPOOL_IO_ERROR = 50,        // reading the pipe or writing the recording program failed
    SPOOL_READ_PIPE_FAILED = 52,
    SPOOL_NO_COMMAND = 59,      // no command for the media type
    SPOOL_REPLAY_UNSTARTED = 115,
    SPOOL_RECORDER_UNSTARTED = 116,
    SPOOL_SIGNALLED = 127,      // -e: the spooler died by a signal before it started
};

namespace msg {

// Standard error. Usage: the program name eight times.
extern const char* const USAGE;
extern const char* const OTHER_MACHINE;       // program
extern const char* const PIPE_MISSING;        // program
extern const char* const CANNOT_CREATE_DAT;   // program
extern const char* const CANNOT_MAKE_PIPE;    // program, pipe, errno text
extern const char* const ARGUMENT_TOO_LONG;   // program
extern const char* const CANNOT_LOCK;         // program, lock file, errno text
extern const char* const CANNOT_LOAD;         // program, state file, errno text
extern const char* const CANNOT_SAVE;         // program, state file, errno text
extern const char* const CANNOT_FORK;         // program, errno text
extern const char* const SPOOLER_CANNOT_OPEN; // program, pipe
extern const char* const CANNOT_MARK_RUN;     // program, run file, errno text
extern const char* const WRITE_ERROR;
extern const char* const READ_ERROR;

// Report lines on standard output.
extern const char* const RETCODE;     // status
extern const char* const PIPE;        // path
extern const char* const REMOTE_PIPE; // machine, path
extern const char* const TOTRECV;     // KB
extern const char* const TOTWRITTEN;  // KB
extern const char* const BURNRATE;    // bytes per second
extern const char* const BUFAVG;      // percent
extern const char* const BUFMIN;      // percent
extern const char* const MESSAGE;     // text

// Record.
extern const char* const RECORDER_UNSTARTED;
extern const char* const RECORDER_ERROR_WRITING;   // status
extern const char* const RECORDER_KILLED_WRITING;
extern const char* const RECORDER_EARLY_WRITING;
extern const char* const WRITING_FAILED;
extern const char* const READING_FAILED;           // errno
extern const char* const RECORDER_ERROR_AFTER_EOD; // status
extern const char* const RECORDER_KILLED_AFTER_EOD;
extern const char* const REPLAY_UNSTARTED;
extern const char* const REPLAY_EARLY;
extern const char* const REPLAY_WRITING_FAILED;
extern const char* const REPLAY_READING_FAILED;    // errno
extern const char* const NO_RING;                  // bytes
extern const char* const SPOOLER_DIED;             // process id
extern const char* const NO_SPOOLER;

}  // namespace msg

#include <string>

// A printf format with its arguments as a text.
std::string format_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
