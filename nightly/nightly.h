// The program file vorn.nightly, also installed as vorn.cfgmgr and
// vorn.machupd; its name decides what it does.
//
// As vorn.nightly it runs one job unattended (command line in
// nightly_state.h): it takes the job's lock file, opens the progress file,
// runs the job with the progress callback (callback.h), promotes and reruns
// the job of a scheduled job where the schedule allows it, purges and
// compresses the catalogs of the job's resource, sends the reports, writes
// the summary file, removes the lock and ends with the job's result.
//
// Files in the job directory <VORNCAT>/<job name>: schedule.lck (run_lock.h),
// vorn_progress.log (every log line of level 2 and above of this run),
// vorn_summary.log (the summary in text form).
//
// Exit status: 0 the last run succeeded; 1 no weekday, usage error, no job
// (also a day without backup or a bad type string), the -J job or -H
// scheduled job not stored; 43 the lock is held by another run (or cannot
// be made) or the progress file cannot be opened; else the nonzero result
// of the last run. A run stopped by SIGTERM, SIGINT or SIGHUP ends its
// archiver and the helpers it started, removes their pipes and scripts,
// records and reports the job as failed (unless the run had already ended
// well), removes its lock and then ends by that signal. As vorn.cfgmgr and vorn.machupd it is the
// configuration-archive tool (cfgmgr/cfgmgr.h) and the host rename
// (machupd/machupd.h), with their own exit statuses.
#pragma once

#include "nightly_state.h"

// The whole program: the exit status.
int nightly_main(int argc, char** argv);

// The pieces of the runner's flow, on the_nightly.

// Catalog purge and compression on the machine of VJOB_RESOURCE1 (with
// DBDELT and DBCOMT of its variables): 0, or 1 when the job has no
// primary resource.
int purge_databases(nightly_state& state);
// When a display mode is set: "\n<text>\n" (text nullptr: nothing), and in
// ask mode ANY the request to press ENTER, and one line read.
void final_message(const nightly_state& state, const char* text);
