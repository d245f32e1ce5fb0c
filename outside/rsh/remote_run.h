// Running one shell command on a named machine, for the remote-command
// stand-ins: locally through /bin/sh -c, elsewhere through the remote shell
// of the base configuration (VORN_RCMD, "rcmd %s" by default). Standard
// input and output pass through; the process ends with the command's exit
// status.
#pragma once

#include <string>

// Exit status when the machine cannot be named or reached, as a remote
// shell gives for a connection that fails.
constexpr int REMOTE_UNREACHABLE = 255;
constexpr int REMOTE_USAGE = 2;

// Does not return: replaces the process by the command (or by the remote
// shell that runs it). program names the caller in messages.
[[noreturn]] void run_on_machine(const char* program, const std::string& machine, const std::string& command);

// The command words as one line, joined by single blanks.
std::string join_words(char** words, int count);
