// Running the archiver for an archive operation and reading its output.
//
// run_operation runs the archiver's command line ("cd /;" in front) on the
// operation's machine. Without a progress callback the archiver runs with
// the caller's terminal and its exit status is the result. With one, the
// volume pipes are opened, the output is read line by line and every line
// goes to the operation's parse_line, whose events reach the callback
// through archop::deliver_event; the archiver's volume requests are
// answered on the way (jobs/volume). Results: the archiver's exit status;
// 52 the volume pipes could not be opened; 53 the command could not be
// started; 11 the callback or a parser stopped the run (the archiver's
// process group is ended: SIGTERM for a backup, so that it still writes its
// summary, SIGKILL otherwise), logged as "<Operation> Cancelled By User"
// and put in front of the error message. Every run leaves its operation
// line in the operator log.
//
// Lines as the parsers get them: a backspace takes back the character
// before it when that is one of the archiver's spinner characters "/", "-",
// "\\", "|" and is dropped otherwise; a tab becomes a blank; other control
// bytes and bytes from 128 up are dropped. A line longer than
// OUTPUT_LINE_MAX characters keeps its first and its last characters (the
// start that tells what the line is, the end with its block count and
// marks) and loses the middle; reading goes on.
#pragma once

#include <cstddef>
#include <string>

class archop;

constexpr size_t OUTPUT_LINE_MAX = 4999;
// Characters of the end of an overlong line that it keeps.
constexpr size_t OUTPUT_LINE_TAIL = 256;

int run_operation(archop* op, const char* command);

// The command line of the last run of this process.
const std::string& last_archiver_command();
