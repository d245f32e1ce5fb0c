// The operations of vorn.cdspool on a local spool pipe, one per command
// form. Each ends the process through spool_finish (or, for the spooler
// itself, with its own exit status).
#pragma once

#include <sys/types.h>

#include <string>

#include "spool_files.h"

// -n / -N: makes P.dat (exclusively), P.lck and the named pipe, and stores
// resource, media type and volume size; prints CDS_PIPE.
[[noreturn]] void create_pipe(spool_files& files, const std::string& resource, int media_type,
                              long volume_kb);
// -e: starts the spooler and reports whether it came up.
[[noreturn]] void start_spooler(spool_files& files);
// -w: waits for the spooler to end; reports its totals and error.
[[noreturn]] void wait_spooler(spool_files& files);
// -t: reports and removes P, P.dat and P.lck.
[[noreturn]] void terminate_pipe(spool_files& files);
// -r: starts the resource's read command into a new named pipe.
[[noreturn]] void start_reader(const std::string& program, const std::string& resource,
                               const std::string& pipe, int media_type);
// -R: releases a reader still waiting in its open and removes the pipe.
[[noreturn]] void release_reader(const std::string& pipe);

// The spooler body, in the process start_spooler made; parent is the
// process to tell SIGUSR1 (started) or SIGUSR2 (failed before starting).
[[noreturn]] void write_cdrom(spool_files& files, pid_t parent);

// Used by -w: when the record holds an error, clears it in the record and
// ends the process with it (report block first).
void exit_if_delayed_error(spool_files& files);
