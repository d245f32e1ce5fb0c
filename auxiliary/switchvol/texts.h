// Every text of the volume-switch program: its error-file lines, the
// notice on standard output and the command lines it runs.
#pragma once

namespace switchvol_text {

// Texts with conversions serve as the format itself, so these must match the caller's arguments in
// number, order and type.
inline constexpr char STARTING[] = "Switchvol starting\n";
inline constexpr char ARG_P[] = "Switchvol: args: -p\n";
inline constexpr char ARG_P_ANSWER[] = "Switchvol: args: -p: '%s'\n";
inline constexpr char ARG_S[] = "Switchvol: args: -s\n";
inline constexpr char P_REQUIRES[] = "-p requires mach:wpipe rpipe";
inline constexpr char PROGRAM_MESSAGE[] = "%s: %s\n";
inline constexpr char UNKNOWN_OPTION[] = "%s: unknown option '%c'\n";
// Shows at most the first 40 characters of the word, which is over 511 long when this is printed.
inline constexpr char WORD_TOO_LONG[] = "%s: word too long: %.40s...\n";
inline constexpr char ARGS_SUCCESS[] = "Switchvol: args: success\n";
inline constexpr char ARGS_FAILED[] = "Switchvol: processing arguments failed\n";
inline constexpr char S_FOUND[] = "Switchvol: -s found\n";
inline constexpr char NO_ACTION[] = "%s: notice: no action taken\n";
inline constexpr char NOT_POSSIBLE[] = "NOTICE: Volume Switching Not Possible\n";
inline constexpr char NO_P[] = "Switchvol: no -p found, stopping\n";
// The pipe word arrives already quoted by shell_word, so quotes added here would break it. With
// directory /a and pipe /tmp/w the command is "/a/vorn.uci -wpipe /tmp/w N".
inline constexpr char REQUEST_COMMAND[] = "%s/vorn.uci -wpipe %s N";
inline constexpr char TRACE_COMMAND[] = "Switchvol: command is '%s'\n";
inline constexpr char RUN_FAILED[] = "run of '%s' failed!\n";
inline constexpr char RUN_NONZERO[] = "run of '%s' exited with nonzero status!\n";
inline constexpr char COMMAND_SUCCEEDED[] = "Switchvol: command succeeded\n";
// The answer comes back as this command's exit status: 'S' is 83.
inline constexpr char ANSWER_COMMAND[] = "%s/vorn.uci -rpipe %s";
inline constexpr char TRACE_NEXT_COMMAND[] = "Switchvol: next command is '%s'\n";
inline constexpr char READ_RUN_FAILED[] = "read run of '%s' failed!\n";
inline constexpr char GOT_BACK[] = "Switchvol: got back '%d'\n";
// Both numbers are decimal, so an answer 'F' reads "read back 70 instead of 83".
inline constexpr char READ_BACK[] = "read back %d instead of %d\n";
inline constexpr char JOB_GONE[] = "Switchvol: the job holds its pipes no more: removing '%s' and '%s'\n";
inline constexpr char STOPPED[] = "Switchvol: stopped by signal %d\n";

}  // namespace switchvol_text
