// Host rename and rescheduling: what vorn.nightly does when it runs under
// the name vorn.machupd, and what the configuration import runs after it
// has put a configuration of another machine in place.
//
// Command line of vorn.machupd:
//   (nothing)      interactive host rename, then rescheduling
//   -reschedule    rescheduling only
//   oldname        host rename in automatic mode from oldname, then
//                  rescheduling
// Messages go to standard error, replies are read from standard input.
//
// The host rename rewrites every record of this machine that names the
// old host so that it names the local host, each through its own class's
// rename and save (a checklist is renamed as a checklist, not as a job),
// and then replaces the process by "vorn.machupd -reschedule", so the
// rescheduling reads the rewritten records afresh. Records rewritten
// before a failure stay rewritten; a second run with the same old name
// finds nothing more to rename.
//
// The rescheduling takes every line of the action runner out of this
// machine's crontab and saves every schedule entry again, which puts the
// enabled ones back in. The crontab is changed only through the cron
// scheduler, which never installs a crontab it could not read first, so
// the crontab's other lines are never lost.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct host_rename_request {
    // Written first; nullptr: the host-rename banner.
    const char* banner = nullptr;
    // The old host name; given, the rename runs in automatic mode and asks
    // nothing.
    const char* old_host = nullptr;
    // Where replies are read from.
    FILE* replies = stdin;
};

// Every step of the host rename up to the rescheduling: banner,
// confirmation, host-name file, old name, record rewrite. 0 when every
// record was rewritten; 1 when the operator stopped, no old name was given,
// the new host name was refused or a record could not be loaded or saved
// (its message written).
int rename_host(const host_rename_request& request);

// The record rewrite alone, group by group, from old_host to the local
// host: 0, or 1 at the first record that could not be loaded or saved.
int rewrite_records(const std::string& old_host);

// Rescheduling: 0 when the old lines were taken out and every entry was
// loaded and saved again ("notice: done rescheduling, success"), else 1.
int reschedule_entries();

// Replaces the process by vorn.machupd -reschedule (program: its path);
// returns only when that failed, after saying so: 1.
int start_rescheduling(const char* program = nullptr);

// A record the registry lists in a group of the local host.
struct listed_record {
    std::string id;    // machine:group/name
    std::string path;  // its file on this machine
};
// The records of group on the local host that are stored in a file, in the
// registry's order; records only loaded, never saved, are left out.
std::vector<listed_record> stored_records(const char* group);

// The program vorn.machupd: arg is argv[1] or nullptr. Ends the process
// with status 0 (rescheduled) or 1.
[[noreturn]] void machupd_main(const char* arg);
