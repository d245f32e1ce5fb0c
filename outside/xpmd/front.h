// Vorn.xpmd: the front program the archive operations start the archiver
// through.
//
//   Vorn.xpmd SCRIPT (-W WILDLIST | -N none) DIRECTORY [ARCHIVER WORDS...]
//
// SCRIPT is the operation's environment script (NAME=value lines with
// "export NAME" lines between them): its variables are read as vorn.uci
// reads variable files, without a shell, so nothing in a value is run,
// and become the archiver's environment. DIRECTORY is the archive's
// directory, which the names to archive are relative to; the program
// changes into it. WILDLIST holds one name pattern a line ('*', '?',
// '[...]', a backslash escaping the next character): each is expanded in
// DIRECTORY, and the names found (a pattern that finds nothing stays as it
// is, so that the archiver reports it) follow the archiver's words. Then
// `vorn`, from the directory this program was started from, replaces this
// process, so its output and exit status are the archiver's own. When
// standard output is a pipe, a small child watches it and ends the
// archiver once nobody reads it any more (output_watch.h).
//
// Exit statuses of the front program itself: 1 wrong words, an unreadable
// or malformed script or wildcard list, or vorn could not be started;
// 2 the directory could not be entered (as vorn's own -zWHERE).
#pragma once

int run_front(int argc, char** argv);
