// The unattended job runner's record of one process: the records of the
// job it runs, its display and ask modes and the weekday, and the command
// line that fills it.
//
// Command line (prefix options first, in any order, then one selector):
//   -zDISPLAY_MODE=NONE|STATUS1|FILES1|INTERACTIVE   also sets ask mode ANY,
//                        so a following -zASK_MODE= decides
//   -zASK_MODE=ANY|LESS|NEVER|BG
//   -f resource          VJOB_RESOURCE1 of a -J job or the -H schedule's jobs
//   -zMEDIA_LIST=list    the media list of the run
//   -H scheduledjob_id   the job of the weekday of a stored scheduled job
//   -J job_id            a stored job
//   -S sequence_id ...   a new job "nightly_seq" of a sequence, legacy options
//   -D domain_id ...     a new sequence and job "nightly_dom" of a domain
//   legacy options       a new domain below the sequence LegacySequence
// The -S, -D and legacy forms read the resources from the file of -c, else
// cfg.cron in VORNCFG, which must exist.
//
// References in the record each hold one use of a shared record; give
// them back with release_nightly_state().
#pragma once

#include <string>

class vdomain;
class vsequence;
class vjob;
class scheduledjob;

enum nightly_display_mode : int { DISPLAY_NONE = 0, DISPLAY_STATUS = 1, DISPLAY_FILES = 2 };
enum nightly_ask_mode : int { ASK_ANY = 0, ASK_LESS = 1, ASK_NEVER = 2, ASK_BG = 3 };

struct nightly_state {
    vdomain* domain = nullptr;          // made by the legacy form
    vsequence* sequence = nullptr;      // made by the -D and legacy forms
    vjob* job = nullptr;                // the job to run; replaced on promotion
    scheduledjob* scheduled_job = nullptr;  // -H only
    const char* media_list = nullptr;   // points into the argument
    int display_mode = DISPLAY_NONE;
    int ask_mode = ASK_BG;
    int current_type = 0;               // 0 master, 1 differential, 2 incremental
    int weekday = 0;                    // tm_wday of the start, 0 = Sunday
    std::string program_name = "vorn.nightly";
};

// The process's one record (the progress callback has no other way to it).
extern nightly_state the_nightly;

// Results of parse_nightly_args.
enum nightly_parse_result : int {
    PARSE_OK = 0,          // a job may have been selected: test state.job
    PARSE_USAGE = 1,       // usage error
    PARSE_NOT_STORED = 2,  // the -J job or -H scheduled job is not stored (named on standard error)
};

// Reads the command line into state (whose references must be empty).
int parse_nightly_args(nightly_state& state, int argc, char** argv);
// Applies the legacy job options from argv[start] on to the job and domain
// of state: 0; 1 too few arguments, a word that is no option or an option
// without its word; 2 no cfg.cron (nor -c file) or no job; 3 -b without a
// domain.
int convert_cmdline(nightly_state& state, int argc, char** argv, int start);
// The weekday's job of the scheduled job (one use), or none for a day
// without backup: 0; 1 for a bad type string or letter (no job).
int pick_scheduled_type(nightly_state& state);
// The media list of this run into the job's keys.
void apply_media_list(nightly_state& state);
// The usage text on standard error.
void print_usage(const nightly_state& state);
// Gives back every reference of state and empties it.
void release_nightly_state(nightly_state& state);
