// The runner's progress callback, which the job hands to each of its
// archive operations. It shows the run on the terminal by the display
// mode, keeps the job's status channel up to date, answers questions and
// handles requests for a new medium by the ask mode:
//   ANY, LESS  asked on the terminal (end of input: the question's preset
//              answer, the medium not loaded);
//   NEVER      a question gets its preset, a medium request is refused;
//   BG         a question gets its preset; a medium request is mailed to
//              MAILTO (else MAILFAIL) and put into the status channel,
//              whose answer the callback waits for (only the
//              notification byte counts as an answer; any other end of
//              the wait leaves the medium not loaded).
// The first first-medium request of a run is taken as loaded (the medium
// in the drive), a second one fails; once a backup took more than one
// volume, the verify's first medium is asked for like any other.
//
// It works on the_nightly (its job, display and ask modes) and on the
// per-run counters below.
#pragma once

#include <string>

#include "archop/op_event.h"

class nmessage;

struct nightly_counters {
    int request_count = 0;  // new-medium requests of this run
    long file_count = 0;    // files since the start or the last run of the archiver
    long kilobytes = 0;     // last non-zero kilobytes value
    int first_volume = 1;   // the next first-medium request is taken as loaded
    int pass_ended = 0;     // an archiver run of this job began before
};

// 0; 1 when a new-medium request is refused under ask mode NEVER, and for
// every event once the runner got a stop signal (stop_signals.h). A
// medium request sets event->loaded (1 loaded, 0 not), a question
// event->question->answer.
int nightly_cb(op_event* event);

// Before each run of a job.
void reset_callback_counters();
const nightly_counters& callback_counters();

// Sends message to recipients (blank-separated) of kind "email" or
// "printer" on the job's machine: 0 without recipients; 1 when there is
// no job or no message; else the result of notify_recipients.
int notify_by_name(const char* recipients, const char* kind, nmessage* message);
