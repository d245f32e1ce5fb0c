// What vorn.cdspool tells: trace lines, the report block and the status
// line that ends every call.
#pragma once

#include <cstdio>

#include "spool_state.h"

// Where the trace lines and error messages of a debugging run go.
constexpr const char* SPOOL_DEBUG_FILE = "/usr/cdspool.err";

// Set once at start from CDSPOOL_DEBUG (true when it contains "enable").
void set_spool_debugging(bool on);
bool spool_debugging();
// A trace line on standard error, written only while debugging.
void spool_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Makes fd (0, 1 or 2) the debug file (append, created with mode 0755)
// when debugging, else /dev/null. false when neither can be opened.
bool open_spool_errors(int fd);

// The totals of state as CDS_ lines, when its report is pending; the flag
// is then cleared in memory, so one process writes the block once.
void print_report(spool_state& state);

// The one way out: the status line, then exit with that status.
[[noreturn]] void spool_finish(int status);
