// Operator questions. Every answer is one line read from a reply source
// opened for that question: the named pipe /dev/vorn_listen in background
// mode; else standard input when it and standard output are terminals, or
// when it is no terminal (the answers of a script, or its end) and does not
// carry the names to work on. Nothing else is asked: a question nobody can
// see (standard output is no terminal) or whose answer would come through
// the names takes its default, and the output says so; the controlling
// terminal (/dev/tty) is never read, so that a run from cron or a script
// never waits for it. An empty answer keeps the question's default.
#pragma once

#include <string>

namespace vorn {

// Parses one answer line: one non-digit character gives its code, digits
// give their number; default_answer when empty, unreadable or negative.
int read_reply(int default_answer);
// read_reply, with the answer copied into the carbon copy.
int ask_char(int default_answer);
int ask_number(int default_answer);
// Background: prints the default and returns it; otherwise y/Y is yes.
bool ask_yes_no(bool default_yes);
// "Do you wish to attempt ERROR RECOVERY?": declined sets the pending exit
// status to code and returns false.
bool ask_error_recovery(int code);
extern bool g_error_recovery;
// "Press <RETURN> to continue" (nothing in background mode, or when
// standard input or output is no terminal).
void continue_prompt();
// Standard input and output are both terminals: an operator sees the
// output and answers there.
bool operator_at_terminal();
// One line of at most max characters from the reply source ("" when none).
std::string read_reply_line(std::size_t max);
// True when the last question got no answer at all: its reply source could
// not be opened or was at its end (an empty line is an answer). A question
// that would ask again must then end the run instead.
bool last_reply_missing();

}  // namespace vorn
