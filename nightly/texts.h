// Every text of the unattended job runner: its messages on the terminal,
// its log lines, the keys and words it writes into records, the new-medium
// message and the command lines it runs.
#pragma once

namespace nightly_text {

// --- Command line ---
inline constexpr char OPT_DISPLAY_MODE[] = "-zDISPLAY_MODE=";
// The equals sign is part of the prefix, so the value follows in the same argument, while -f takes
// its resource from the next one.
inline constexpr char OPT_ASK_MODE[] = "-zASK_MODE=";
inline constexpr char OPT_MEDIA_LIST[] = "-zMEDIA_LIST=";
inline constexpr char OPT_RESOURCE[] = "-f";
inline constexpr char SEL_SEQUENCE[] = "-S";
inline constexpr char SEL_DOMAIN[] = "-D";
inline constexpr char SEL_JOB[] = "-J";
inline constexpr char SEL_SCHEDULED[] = "-H";
inline constexpr char SEQ_JOB_NAME[] = "nightly_seq";
inline constexpr char DOM_JOB_NAME[] = "nightly_dom";
inline constexpr char LEGACY_SEQUENCE[] = "%s:vsequence/LegacySequence";

// Texts with a closing newline are complete terminal lines. The ones handed to the_logger, such as
// BAD_TYPE_STRING, carry none, so keep the two kinds apart when adding a text.
inline constexpr char UNKNOWN_JOB[] = "%s: error: unknown Vornsafe job '%s'\n";
inline constexpr char UNKNOWN_SCHEDULED[] = "%s: error: unknown scheduled job '%s'\n";
inline constexpr char NEEDS_WORD[] = "%s: error: option '%s' needs a word!\n";
inline constexpr char TOO_FEW_ARGS[] = "convert_cmdline: too few arguments (%d)\n";
inline constexpr char NO_CFG_CRON[] = "convert_cmdline: no cfg.cron file found\n";
inline constexpr char NO_JOB_AVAILABLE[] = "%s: ixerr: no job available!\n";
// The program name is fixed here, unlike in the neighbouring messages, so this text takes no
// argument.
inline constexpr char IGNORING_DIAG[] = "vorn.nightly: ignoring diagnostics\n";
inline constexpr char CANT_MODIFY_DOMAIN[] = "%s: error: can't modify domain!\n";
inline constexpr char UNKNOWN_OPTION[] = "%s: error: unknown option '%s'!\n";
inline constexpr char CFG_CRON[] = "%s/cfg.cron";
inline constexpr char TRACE_MAILTO_DEFAULT[] = "convert_cmdline: MAILTO defaults to nobody";
inline constexpr char TRACE_MAILTO[] = "convert_cmdline: MAILTO is '%s'";

// Six %s stand in this text, one at the start of each of its first six lines, and each needs its
// own argument. A new usage line that begins with %s needs one more at the call.
inline constexpr char USAGE[] =
    "%s: usage:\n"
    "%s -H scheduledjob_id\n"
    "%s -J job_id\n"
    "%s -S sequence_id [job_options]\n"
    "%s -D domain_id [sequence_options] [job_options]\n"
    "%s [domain_options] [sequence_options] [job_options]\n"
    "domain_options: [-b backup_dir]\n"
    "sequence_options:\n"
    "job_options:    -m|-M|-MB|-i|-I|-IB|-r|-R|-RB\n"
    "                [-n mail_recip] [-d diag_file] \n"
    "                [-x] [-c old_cfg_file]\n"
    "\n"
    "It is strongly recommended that you use the first usage style.\n"
    "The others are provided for backwards compatibility only.\n";

// Keys of the legacy configuration file cfg.cron.
inline constexpr char CF_RESMACH1[] = "CF_RESMACH1";
inline constexpr char CF_RESOURCE1[] = "CF_RESOURCE1";
inline constexpr char CF_RESMACH2[] = "CF_RESMACH2";
inline constexpr char CF_RESOURCE2[] = "CF_RESOURCE2";

// Job keys and words the runner writes.
inline constexpr char KEY_INDEX[] = "VJOB_INDEX";
inline constexpr char KEY_USE_CHANGER[] = "VJOB_USE_CHANGER";
inline constexpr char KEY_JML_TYPE[] = "VJOB_JML_TYPE";
// Holds the one list of this run. apply_media_list() fills it from the command line or from the
// weekday's field of VJOB_JMEDIALIST.
inline constexpr char KEY_MEDIALIST[] = "VJOB_MEDIALIST";
// Seven lists at most are reached, split by semicolons with Sunday first, since the field number
// is tm_wday (0 to 6).
inline constexpr char KEY_JMEDIALIST[] = "VJOB_JMEDIALIST";
inline constexpr char KEY_EJECT_VOLS[] = "VJOB_EJECT_VOLS";
// Both written and compared by apply_media_list(): a job whose VJOB_JML_TYPE is not exactly this
// word keeps its VJOB_MEDIALIST unless the command line names a list.
inline constexpr char WEEKDAY[] = "WEEKDAY";
inline constexpr char YES[] = "YES";
inline constexpr char NO[] = "NO";
// The single letter N, neither the word NONE of -zDISPLAY_MODE nor the NO above, so the three
// cannot stand in for each other.
inline constexpr char NONE[] = "N";
inline constexpr char MASTER[] = "MASTER";
inline constexpr char DIFFERENTIAL[] = "DIFFERENTIAL";
inline constexpr char LEVEL1[] = "LEVEL1";
inline constexpr char BIT_LEVEL[] = "BIT-LEVEL";
inline constexpr char CURRENT_DIR[] = ".";

// --- Job selection (log lines) ---
inline constexpr char BAD_TYPE_STRING[] = "Bad Backup Type String '%s'";
inline constexpr char BAD_TYPE_CHAR[] = "Bad Backup Type Character '%c'";
// Logged for the letter N, which is no error: pick_scheduled_type() returns 0 and leaves the job
// empty.
inline constexpr char NO_BACKUP_DAY[] = "vorn.nightly Run For No Backup?";
inline constexpr char CHECKING_MEDIA_LIST[] = "Checking For Media List";
inline constexpr char EXTRACTING_MEDIA_LIST[] = "Extracting Media List";

// --- Progress callback ---
inline constexpr char ONE_VOLUME[] = "Backup Took One Volume";
inline constexpr char MULTIPLE_VOLUMES[] = "Backup Took Multiple Volumes";
inline constexpr char MESSAGE_LINE[] = "[%s]\n";
inline constexpr char FILE_LINE[] = "%c %s\n";
// Ends in a carriage return instead of a newline, so each count overwrites the one before; the
// blanks wipe what a longer line left behind.
inline constexpr char FILE_STATUS_LINE[] = "[%c %d Files]                     \r";
inline constexpr char PROCEEDING[] = "%s Proceeding, %ld Files";
// Starts with a blank because it is made to follow PROCEEDING. Both counts are %ld and need a long
// argument.
inline constexpr char PROCEEDING_KB[] = " %ldK";
inline constexpr char PROCEEDING_BACKUP[] = "Backup";
inline constexpr char PROCEEDING_VERIFY[] = "Verify";
inline constexpr char PROCEEDING_OTHER[] = "Data Transfer";
inline constexpr char ANSWERING_NEVER[] = "Answering '%s' to question:\n'%s'\nbecause of -zASK_MODE=NEVER\n";
// Has no closing newline, so the answer is typed right behind the prompt. The numbers 1 and 2 must
// agree with INVALID_ANSWER.
inline constexpr char QUESTION[] = "%s\n1. %s\n2. %s\nSelection? ";
inline constexpr char INVALID_ANSWER[] = "Invalid answer.  Please choose 1 or 2\n";
inline constexpr char HANDLING_REQUEST[] = "Handling New Medium Request";
inline constexpr char FIRST_TWICE_LOG[] = "Requested First Volume Twice - Failing";
inline constexpr char FIRST_TWICE_SHOWN[] = "Requested First Volume Twice -- Failing\n";
inline constexpr char FIRST_ASSUMED[] = "First Medium Assumed to Be Loaded";
inline constexpr char TRACE_FLAGS[] = "nightly_cb: first_volume_request %d, next_volume_request %d";
inline constexpr char TRACE_EJECT[] = "nightly_cb: ejecting the media (VJOB_EJECT_VOLS)";
inline constexpr char REMOVE_VOLUME[] = "PLEASE REMOVE VOLUME: %d\n";
// A prefix without blank or newline: put before INSERT_VOLUME with volume 3, it reads "RE-INSERT
// VOLUME: 3".
inline constexpr char RE[] = "RE-";
inline constexpr char INSERT_VOLUME[] = "INSERT VOLUME: %d AND TYPE \"y\" WHEN READY!\n: ";
inline constexpr char PROCESSING_NEXT[] = "Processing Next Volume....\n";
inline constexpr char FAILING_NEVER[] = "Failing new volume request for -zASK_MODE=NEVER\n";
inline constexpr char TRACE_RECIPIENTS[] = "nightly_cb: new-medium request to '%s'";
inline constexpr char NOTIFYING[] = "Notifying User For Intervention";
inline constexpr char YES_OPTION[] = "Continue (Media Ready)";
inline constexpr char NO_OPTION[] = "Abort";
inline constexpr char WAITING[] = "Waiting For User Intervention";
inline constexpr char USER_LOADED[] = "User Loaded Medium - Continuing";
inline constexpr char USER_NOT_LOADED[] = "User Did NOT Load Medium";
inline constexpr char KIND_EMAIL[] = "email";

// --- New-medium message ---
inline constexpr char NV_BACKUP[] = "Backup";
inline constexpr char NV_VERIFY[] = "Verify";
inline constexpr char NV_RESTORE[] = "Restore";
inline constexpr char NV_LISTING[] = "Listing";
inline constexpr char NV_UNKNOWN[] = "Unknown Operation";
// Digits only, so that the id also fits a numeric pager.
inline constexpr char NV_DEFAULT_PAGER_ID[] = "0000";
inline constexpr char NV_DEFAULT_MACHINE[] = "unknown";
// The last four strings are the operation and the three pieces of the failure, which are empty
// when none is set. Volume 2, resource tape0, operation Backup and failure timeout give "Please
// Insert Volume 2 into tape0 for Backup,(Last Attempt Failed with: timeout)".
inline constexpr char NV_SHORT[] = "Please Insert Volume %d into %s for %s%s%s%s";
inline constexpr char NV_SHORT_FAILED[] = ",(Last Attempt Failed with: ";
inline constexpr char NV_SHORT_FAILED_END[] = ")";
inline constexpr char NV_SUBJECT[] = "Vornsafe: NEW MEDIUM REQUEST";
// Pads the label to 22 columns on the left side, so "Job" gets 19 blanks and the equals signs line
// up. A longer label is not cut and would push its sign to the right.
inline constexpr char NV_FIELD[] = "%-22s = %s\n";
inline constexpr char NV_BODY[] =
    "New Medium Request For:\n%s\n\nPlease Insert Volume %d into %s and Continue\n%s%s%s"
    "(Use vornmenu:Schedule:Acknowledge All)\n";
// Starts a line of its own in NV_BODY, so it lacks the comma of NV_SHORT_FAILED. Its closing piece
// brings the newline, which leaves no blank line when there is no failure.
inline constexpr char NV_BODY_FAILED[] = "(Last Attempt Failed with: ";
inline constexpr char NV_BODY_FAILED_END[] = ")\n";
inline constexpr char NV_SITECODE[] = "SITECODE";
inline constexpr char NV_DEFAULT_SITECODE[] = "000";
// A whole HTML attribute with name and quotes, to be placed inside a tag as it stands; the same
// holds for NV_TTEXT.
inline constexpr char NV_TCOLOR[] = "BGCOLOR=\"#0000ff\"";
inline constexpr char NV_TTEXT[] = "COLOR=\"#ffffff\"";
inline constexpr char NV_SUMALT[] = "New Medium Requested";
// A strftime pattern: the names of day and month follow the locale of the process, and no time
// zone is written.
inline constexpr char NV_DATE_FORMAT[] = "%a, %d %b %Y %H:%M:%S";
inline constexpr char NV_EMAILNAME[] = "Quelmark Vornsafe";
// Contains HTML markup, so it belongs in the HTML form unescaped and would show its tags in a
// plain text form.
inline constexpr char NV_TOPTITLE[] = "Quelmark <I>Vorn<B>safe</B></I> User Intervention Request";
inline constexpr char NV_EMAILADDR[] = "root@%s";
inline constexpr char NV_TITLE_FIRST[] = "First Medium Needed";
inline constexpr char NV_TITLE_NEXT[] = "Next Medium Needed";
// A cid: reference points to a part of the same mail, so the image must be attached under the
// content id summary_image.
inline constexpr char NV_SUMIMG[] = "cid:summary_image";
inline constexpr char NV_FIELD_JOB[] = "Job";
inline constexpr char NV_FIELD_VOLUME[] = "Volume #";
inline constexpr char NV_FIELD_RESOURCE[] = "Resource";
inline constexpr char NV_LINE_FAILED[] = "Last Attempt Failed With:";
inline constexpr char NV_LINE_ACKNOWLEDGE[] = "Use vornmenu:Schedule:Acknowledge All to Continue Job";
inline constexpr char NV_PS_TITLE[] = "New Medium Request";
// The literal 1 stands before the volume, which has at least two digits: volume 7 gives 107
// between the two strings and volume 100 gives 1100.
inline constexpr char NV_PAGER_NUMERIC[] = "%s1%02d%s";
inline constexpr char NV_PAGER_TEXT[] = "VORN MEDIUM %d NEEDED FOR %s IN %s";

// --- Main flow ---
inline constexpr char NAME_MACHUPD[] = "vorn.machupd";
inline constexpr char NAME_CFGMGR[] = "vorn.cfgmgr";
inline constexpr char NO_WEEKDAY[] = "Cannot Get Weekday?";
inline constexpr char USAGE_ERROR[] = "Usage error!";
inline constexpr char NO_JOB_FOUND[] = "No Job Found -- Must Abort";
// Without newlines of its own, because final_message() sets a text between the two newlines of
// FINAL_LINE.
inline constexpr char NO_JOB_FOUND_SHOWN[] = "Error: No Job Found";
inline constexpr char LOCK_FILE[] = "schedule.lck";
inline constexpr char PROGRESS_FILE[] = "vorn_progress.log";
inline constexpr char SUMMARY_FILE[] = "vorn_summary.log";
inline constexpr char LOCK_EXISTS[] = "Lock File %s Exists! Aborting Backup....";
// The %ld is the process id that run_lock::take() hands out through stale_pid_out; it is nonzero
// only after a takeover.
inline constexpr char LOCK_TAKEN_OVER[] = "Lock File %s Was Left By Process %ld, Which Has Ended: Taking It Over";
// run_lock writes this and reads it back. The newline marks a complete id, so without it every
// lock file would count as naming no process and a dead run's lock would stay held.
inline constexpr char LOCK_PID[] = "%ld\n";
inline constexpr char PROGRESS_OPENED[] = "Successfully Opened Unattended Progress File";
inline constexpr char PROGRESS_NOT_OPENED[] = "Progress File %s Cannot Be Opened!";
inline constexpr char JOB_DIR_NOT_MADE[] = "Job Directory For Job %s Cannot Be Made!";
inline constexpr char TITLE[] = "Unattended Backup";
inline constexpr char LOCK_DETAIL[] = "Lock File Existed!  Backup Aborted!";
// Has no blank at its end, unlike PROMOTE_NOBKP_1, so joining it directly to its second half would
// run two words together.
inline constexpr char PROMOTE_OVR_1[] = "To Enable Automatic Overwrite Promotion, Change the Setting in the Advanced";
inline constexpr char PROMOTE_OVR_2[] = "Scheduling Section of the Scheduler!";
inline constexpr char PROMOTE_NOBKP_1[] = "To Enable Automatic Missing Backup Promotion, Change the Setting in the ";
inline constexpr char PROMOTE_NOBKP_2[] = "Advanced Scheduling Section of the Scheduler!";
inline constexpr char PROMOTING[] = "Automatically Promoting %s To %s";
inline constexpr char NOT_IN_SCHEDULE[] = "Cannot Promote Backup -- Job Not Defined In Schedule";
inline constexpr char PURGING[] = "Compressing / Purging Databases";
inline constexpr char PURGING_SHOWN[] = "[Compressing / Purging Databases]\n";
// A variable of the resource in VJOB_RESOURCE1, not a key of the job; so is DBCOMT.
inline constexpr char KEY_DBDELT[] = "DBDELT";
inline constexpr char KEY_DBCOMT[] = "DBCOMT";
// The catalog tool's path (VORNBIN/vorn.dbdel, as one shell word) and days.
inline constexpr char DBDEL[] = "vorn.dbdel";
// Differs from DBDEL_COMPRESS only by the missing -Z, so a mix-up would purge catalogs that were
// to be compressed. The %s takes the path already quoted for the shell, and %d takes the days as
// an int.
inline constexpr char DBDEL_PURGE[] = "%s -a -i -d %d";
inline constexpr char DBDEL_COMPRESS[] = "%s -a -i -Z -d %d";
// For a setting that does not parse as a number: the tool is then not run with a guessed number of
// days.
inline constexpr char DBDEL_NOT_DAYS[] = "%s '%s' Is No Number Of Days: Catalogs Left Alone";
inline constexpr char REMOVING_LOCK[] = "Removing Lock File";
inline constexpr char STOPPED[] = "Run Stopped By Signal %d";
inline constexpr char FINAL_LINE[] = "\n%s\n";
inline constexpr char PRESS_ENTER[] = "Press [ENTER] to Exit\n";

}  // namespace nightly_text
