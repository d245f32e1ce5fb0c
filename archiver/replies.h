// Operator questions. Every answer is one line read from a reply source
// opened for that question: the named pipe /dev/vorn_listen in background
// mode, else /dev/tty when standard input is not a terminal, else standard
// input. An empty answer keeps the question's default.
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
// "Press <RETURN> to continue" (nothing in background mode).
void continue_prompt();
// One line of at most max characters from the reply source ("" when none).
std::string read_reply_line(std::size_t max);
// True when the last question got no answer at all: its reply source could
// not be opened or was at its end (an empty line is an answer). A question
// that would ask again must then end the run instead.
bool last_reply_missing();

}  // namespace vorn
