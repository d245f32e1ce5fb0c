// The archiver's message stream and every text it prints.
//
// The archive operations of the job model read these lines back and parse
// them, so each format is written once, here, exactly as it appears on the
// output. Three forms: message (always), verbose message (letters v, V, t,
// q), error message (the system's reason for the last failed call appended
// as " because...<reason> ").
#pragma once

#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <string>

namespace vorn {
namespace msg {

// Start-up and command line.
inline constexpr char banner[] =
    "Quelmark Vornsafe Enhanced Data Archiving System\n"
    "Archives files, directories and devices to tape, disk or another machine.\n"
    "Run with no arguments for the list of options.\n";
inline constexpr char version_line[] = "Version      : %s\n";
inline constexpr char version_text[] = "Vornsafe\t02.03.01\t05/14/01";
inline constexpr char invalid_blocksize[] = "vorn: Invalid 'b' blocksize==> %s\n";
inline constexpr char invalid_limit[] = "vorn: Invalid 'L' limit==> %s\n";
inline constexpr char invalid_group[] = "vorn: Invalid 'g' group number==> %s\n";
inline constexpr char invalid_depth[] = "vorn: Invalid 'd' Directory depth limit==> %s\n";
inline constexpr char too_many_e[] = "vorn: Too many 'E's in option list \n";
inline constexpr char invalid_size[] = "vorn: Invalid volume size==> %s\n";
inline constexpr char missing_word[] = "vorn: option '%c' needs an argument word\n";
inline constexpr char unsupported_option[] = "vorn: option %.1s is not supported in this version\n";
inline constexpr char unknown_option[] = "vorn: %c: unknown option\n";
inline constexpr char more_prompt[] = "\n\nStrike [ENTER] for more ";
inline constexpr char using_names_file[] = "Using file \"%s\" for file names %s\n";
inline constexpr char cannot_open_plain[] = "Cannot open...\n";
inline constexpr char z_word[] = "Special '-z' option: \"%s\"";
inline constexpr char z_not_recognized[] = " - \aNot recognized or implemented!\n";
inline constexpr char z_nocnvt[] = " - No conversion of DOS files";
inline constexpr char z_nodir[] = " - No directory permissions";
inline constexpr char z_raw[] = " - RAW Device Backup";
inline constexpr char z_date[] = "\nAll files modified %s %s";
inline constexpr char z_swab[] = " - Byte swapping";
inline constexpr char z_restart[] = " <= Restart backup";
inline constexpr char z_fastseek[] = " - Fast seek\n";
inline constexpr char bad_date[] = "\nYou have specified the date incorectly\n";
inline constexpr char bad_date_examples[] =
    "-zDATE=10/4/1998-10:30\n-zDATE=10/4/1998\n-zDATE=MMddhhmm[yyyy]\n-zDATE=100410301998\n-zDATE=10041030\n";
inline constexpr char cannot_chdir[] = "vorn: Cannot change directory to %s\n";
inline constexpr char same_drives[] = "\nvorn: You cannot use two drives with the same name\n";
inline constexpr char needs_size[] =
    "\a\nvorn: 'P' or 'e' options must have volume size specified with 'k' option\n";
inline constexpr char background[] = "Running as a background task\n";
inline constexpr char no_memory[] = "vorn: Not enough memory for compress/decompress buffers and blocksize of %d\n";
inline constexpr char no_memory_hint[] = "Use a smaller blocksize or turn off compress/decompress with 'C' option\n";
inline constexpr char double_buffering[] = "Speed option for Double buffering in effect [Buffers=%d]\n";
inline constexpr char not_in_this_build[] = "vorn: key letter '%c' needs a part of the archiver not built yet\n";
inline constexpr char setting_not_in_this_build[] = "vorn: %s needs a part of the archiver not built yet\n";

// Exclusions and device table.
inline constexpr char excluding_name[] = "Excluding ===> %s\n";
inline constexpr char excluding_pattern[] = "Excluding wild-card pattern ===> %s\n";
inline constexpr char excluding_file[] = "Excluding file ===> %s\n";
inline constexpr char excluding_list[] = "Excluding files listed in \"%s\"\n";
inline constexpr char exclude_list_failed[] = "WARNING cannot open exclude list %s\n";
inline constexpr char ignored[] = "Ignored...\n";
inline constexpr char table_entry_missing[] = "Cannot get all default parameters for device: %d\n";
inline constexpr char table_check[] = "Check permissions or structure of %s\n";
inline constexpr char table_entry[] = "archive%d=%s\tBlocksize: %d\tVolsize: %s\tTape=%c\n";

// Creation set-up.
inline constexpr char missing_device_warning[] =
    "\nWARNING: The tape device you specified \"%s\" does not exist\nand must be created as a file instead!!\n";
inline constexpr char missing_device_question[] = "\nYou risk running out of hard drive space.\nContinue? (y/n): ";
inline constexpr char ulimit_raise[] = "Increasing ulimit from %lu to %lu for large capacity drive ";
inline constexpr char ulimit_failed[] = "failed!!\nThe reason was %s\n";
inline constexpr char ulimit_unreadable[] = "ulimit() system call failed \n";
inline constexpr char master_start[] = "Master Backup\t%s\n";
inline constexpr char incremental_banner[] =
    "|*******==> I N C R E M E N T A L   B A C K U P <==********| LEVEL: %d\n";
inline constexpr char incremental_since[] = "ALL FILES CHANGED SINCE LAST MASTER BACKUP ON %s";
inline constexpr char unenforced_locking[] = "Using Unenforced File Locking\n";
inline constexpr char enforced_locking[] = "Using ENFORCED File Locking\n";
inline constexpr char searching_last[] = "Searching For Last File...\n";
inline constexpr char adding_to_end[] = "\nAdding To End...\n";
inline constexpr char append_needs_seek[] = "\nvorn: 'r' option must use a seeking device (eg. floppy )\n";
inline constexpr char append_seek_hint[] = "\t  If %s is really seeking, add the 'n' option and try again\n";
inline constexpr char nothing_given[] = "\nWhat files did you want to backup\a?\n";
inline constexpr char no_names[] = "(No file names were given!)\n";
inline constexpr char virtual_failed[] = "Virtual file support initialization failed!!\n";

// Tree walk and member writer.
inline constexpr char path_too_long[] = "\n%s\nvorn: WARNING - \aMaximum pathlength exceeded!!\n";
inline constexpr char cant_find[] = "vorn: can't find %s \n";
inline constexpr char not_regular[] = "vorn: %s is not a regular file or directory...\n";
inline constexpr char cant_open_dir[] = "Can't open directory %s\n";
inline constexpr char progress[] = "a %s, %lu blocks";
inline constexpr char progress_kind[] = "%s %s, %lu blocks";
inline constexpr char no_room[] = " (NOT ENOUGH ROOM LEFT ON THIS VOLUME)\n";
inline constexpr char linked_to[] = " linked to %s ";
inline constexpr char symlink_failed[] = "\nSymbolic link failed because...%s\n";
inline constexpr char symlink_to[] = "\nSymbolic link to ===> %s";
inline constexpr char link_too_long[] = "\nvorn: Maximum path length of %d exceeded for a %slinked file!\n";
inline constexpr char remove_links[] = "vorn: Remove all links to this file and try again.\n";
inline constexpr char cannot_open_file[] = "\nvorn: cannot open %s \n";
inline constexpr char access_denied[] = " ==> Access denied!!";
inline constexpr char remote_denied[] = "\nvorn: Remote read access denied to \"%s\"";
inline constexpr char zeros_replaced[] = "\nvorn: Unobtainable data replaced with zeros";
inline constexpr char hard_read_error[] = "\nvorn: \aHard Read Error %d in file %s \n";
inline constexpr char continue_backup[] = "\nDo you wish to continue backup? (y/n): ";
inline constexpr char incomplete_file[] = "\a\n\nWARNING==>File: %s incomplete!!\n\t";
inline constexpr char bad_section[] = "(BAD section filled with 'xxxxx...')\nMark as corrupt!!\n";
inline constexpr char shortened[] = "\nvorn: file %s has been shortened by %lu bytes!!\n";
inline constexpr char removed_before_read[] = "\nvorn: WARNING - file %s was removed before it was backed up!!\n";
inline constexpr char changed_while_read[] = "\nvorn: WARNING - file %s changed while it was backed up!!\n";
inline constexpr char adjusted[] = "Appropriate adjustments made!!\n";
inline constexpr char linkmap_memory[] = "vorn: findlink -  not enough memory for linkmap\n";
inline constexpr char unresolved_links[] = "vorn: Unresolved links to %s\n";
inline constexpr char master_stamp_failed[] = "Cannot open file ./etc/Master_backup ";
inline constexpr char master_stamp_missing[] = "Cannot get ./etc/Master_backup \n";

// Volume reports.
inline constexpr char vol_unknown[] = "\nVOL=%s ";
inline constexpr char vol_mb[] = "\nVOL=%luMb ";
inline constexpr char vol_k[] = "\nVOL=%luK ";
inline constexpr char vol_mb_compressed[] = "VOL=%luMb\n";
inline constexpr char vol_k_compressed[] = "VOL=%luK\n";

// Summary.
inline constexpr char summary_title[] = "==========> Vornsafe Backup Summary";
inline constexpr char summary_title_end[] = " <==========\n";
inline constexpr char summary_time[] = "                        %s";
inline constexpr char summary_files[] = "\n\tFILES: %u";
inline constexpr char summary_volumes[] = "\t\tTAPE VOLUMES: %d";
inline constexpr char summary_data[] = "\n\tTotal DATA: %s\n";
inline constexpr char summary_interrupted[] = "\t****> \aWARNING: Backup was interrupted!!\n";
inline constexpr char summary_locks[] = "\t****> \aWARNING: %d File %s failed due to operating system problem!!\n";
inline constexpr char summary_errors[] = "\t****>\a ERROR: %d %s NOT backed up!!\n";
inline constexpr char summary_changed[] = "\t****> \aWARNING: %d %s changed while being backed up!!\n";
inline constexpr char summary_read_errors[] = "\t****>\a ERROR: %d %s INCOMPLETELY backed up!!\n";
inline constexpr char summary_bad_blocks[] = "\t****>          BAD Data Blocks on the Hard Disk were encountered!!\n";
inline constexpr char summary_written[] = "\tActual Tape Data Written: %s\n";
inline constexpr char summary_room[] = "\tROOM LEFT on this Volume: %s\n";
inline constexpr char summary_elapsed[] = "\n\tElapsed Time: ";
inline constexpr char summary_elapsed_part[] = " %d %s ";
inline constexpr char summary_elapsed_seconds[] = " %d %s\n";
inline constexpr char summary_speed[] = "\tData Transfer Speed: %.0f bytes/sec\t( %.1f Mb/min)\n";
inline constexpr char exit_status[] = "\nExit Status is %d\n";

// Carbon copy.
inline constexpr char carbon_copy_to[] = "A copy of the screen output will go to the catalog file:\n%s\n";
inline constexpr char command_used[] = "Command Used:\n";

// Volume output and input.
inline constexpr char write_error_offset[] = "\a\nvorn: Tape Write ERROR at offset %s\n";
inline constexpr char no_more_space[] = "\a\nvorn: UNEXPECTED... NO MORE SPACE on %s";
inline constexpr char system_error[] = " [System error %d]";
inline constexpr char expected_room[] =
    "\nExpected %lu Kilobytes, but ran out of room unexpectedly.\nPlease change 'k' option to %lu  next time!!\n";
inline constexpr char recoverable[] = "Recoverable...\n";
inline constexpr char hard_write_error[] = "\a\nvorn: Tape Write ERROR %d occurred\n";
inline constexpr char volume_took_nothing[] = "vorn: Volume %d took no data: its first write failed\n";
inline constexpr char file_system_full[] = "vorn: The file system %s holding %s is FULL: no further volume can go there\n";
inline constexpr char offset_is[] = "Offset is %s\n";
inline constexpr char write_retry_menu[] = "\nChoose:\n  1) Try again\n  2) Format device\n  3) Exit\nSelect:";
inline constexpr char format_command[] = "\nEnter format command: ";
inline constexpr char tried_to_write[] = "\nvorn: Tried to write %u bytes, but %u were actually written\n";
inline constexpr char room_left_is[] = "\nRoom left is %s\n";
inline constexpr char pipe_empty[] = "\nvorn: Pipe is empty!\n";
inline constexpr char eof_reached[] = "\nvorn: EOF REACHED at offset %s [errno=%d]\n";
inline constexpr char hard_read_archive[] = "\nvorn: \aHard Error Reading %s at offset %s\nError %d occurred \n";
inline constexpr char seek_beyond[] = "Attempting to seek beyond bad block...\n";
inline constexpr char seek_success[] = "SUCCESS...\n";
inline constexpr char seek_failed[] = "FAILED...(try a smaller block factor)\n";
inline constexpr char corrupt_data[] = "File %s may have CORRUPT DATA\n";
inline constexpr char short_reads[] =
    "\nvorn: WARNING - Many short reads [count=%d] of tape drive were encountered.\n"
    "      This indicates a blocksize mismatch either in hardware or software.\n      %s\n"
    "      By continueing, you may experience slow performance.\nContinue? (y/n): ";
inline constexpr char hint_scsi_size[] = "Consider resetting the low level SCSI block size to %d.";
inline constexpr char hint_block_size[] = "Consider a different block size [ -b %d].";
inline constexpr char last_block_short[] = "\nvorn: WARNING - last block was slightly shorter than expected [Shorted %d]\n";
inline constexpr char other_block_size[] = "      A block size other than %d was used when this archive was created.\n";
inline constexpr char received_only[] = "\nvorn: Received only %u blocks, %u bytes instead of expected %d blocks\n";
inline constexpr char check_factor[] = "\nCheck blocking factor (try %u) or volume size not specified\n";
inline constexpr char offset_was[] = "\nvorn: Offset was %s\n";
inline constexpr char no_data[] = "\nvorn: NO DATA can be found on this volume!!\n";
inline constexpr char rewind_hint[] = "      Rewind the tape, skip to the next filemark, or try another tape\n";
inline constexpr char running_remote[] = "Running remote command: %s\n";
inline constexpr char link_failed[] = "\nvorn:\a NETWORK LINK just FAILED!!\nCommand was: \"%s\"\nMust abort...\n";
inline constexpr char remote_no_answer[] = "\nRemote site: %s with tape device of %s failed to respond\n";
inline constexpr char access_failed[] = "vorn: \aAttempt to access %s failed \n";
inline constexpr char improper_device[] = "\nvorn: Improper device (floppy/tape/other driver) specified '%s'\n";
inline constexpr char consider[] =
    "Consider:\n\t1) Improper USAGE of the 'f' Option\n\t2) Device '%s' NOT TURNED ON\n\t3) Inadequate PERMISSIONS\n";
inline constexpr char misspelled[] = "\t4) MISSPELLED Device Name '%s'\n";
inline constexpr char write_protect[] =
    "\t5) Device '%s' has WRITE PROTECT TAB set\n\t6) Write PERMISSION NOT SET for '%s' \n";
inline constexpr char try_again[] = "\n\nTry again? (y/n): ";
inline constexpr char flushing_network[] = "\nFlushing Network buffers ...";
inline constexpr char flushing_done[] = " done!\n";
inline constexpr char seek_on_nonseeking[] =
    "\nvorn: Trying to seek on non-seeking device!!\nUse 'C' or 'f' option and avoid 'n' option\a\n";
inline constexpr char seek_alternative[] = "Alternatively use 'P' option to force compression on non-seeking device\n";

// Header reader.
inline constexpr char bad_header[] =
    "vorn: directory not in proper format\n"
    "      File header (name, permissions, size, date) is unobtainable\n"
    "      This means the header information about the file \n"
    "      has been corrupted or is not in the TAR format\n";
inline constexpr char end_of_archive[] = "*** End of Vornsafe Archive ***\n";
inline constexpr char wrong_volume[] = "Wrong volume==> %d (Looking for %d)\a  Try again...";
inline constexpr char cannot_skip[] = "Cannot get to nextfile...";

// Volume change and operator replies.
inline constexpr char remove_volume[] =
    "\n\rPLEASE\a REMOVE VOLUME: %d\n\rINSERT VOLUME: %d AND TYPE \"y\" WHEN READY! __\b\b";
inline constexpr char remove_volumes[] =
    "\n\rPLEASE\a REMOVE VOLUME: %d AND %d\n\rINSERT VOLUME: %d AND %d AND TYPE \"y\" WHEN READY! __\b\b";
inline constexpr char automatic_switch[] = "\nAUTOMATIC SWITCH TO VOLUME: %d ON DRIVE: %s\n";
inline constexpr char running_switch[] = "\nRunning SWITCH_VOL_CMD: %s\n";
inline constexpr char volume_not_loaded[] = "\nvorn: No answer (end of input): VOLUME %d NOT LOADED\n";
inline constexpr char switch_failed[] = "\nvorn: SWITCH_VOL_CMD failed [Exit=100] - must quit!\n";
inline constexpr char switch_error[] = "\nvorn: SWITCH_VOL_CMD failed [Exit=%d] - must quit!\n";
inline constexpr char switch_signal[] = "\nvorn: SWITCH_VOL_CMD failed [Signal=%d] - must quit!\n";
inline constexpr char switch_not_started[] = "\nvorn: SWITCH_VOL_CMD could not be started - must quit!\n";
inline constexpr char put_reply[] = "\n(Put your reply in \"/dev/vorn_listen\"    )";
inline constexpr char put_reply_example[] = "\n(    eg.  echo y  >/dev/vorn_listen      )\n";
inline constexpr char no_reply_background[] = "\nvorn: Running as background task and cannot get a reply\n";
inline constexpr char no_terminal[] = "\nvorn: Can't open your terminal for reading\n";
inline constexpr char default_answer[] = "%s <Default Background Answer>\n";
inline constexpr char no_terminal_answer[] = "\nvorn: No terminal to ask: taking the default answer, as in background mode\n";
inline constexpr char error_recovery[] = "\nDo you wish to %s ERROR RECOVERY? (y/n): ";
inline constexpr char press_return[] = "\nPress <RETURN> to continue ";
inline constexpr char interrupted[] = "\n\n\a%s: Interrupted...\t\t(Signal %d)\nPlease choose:\n";
inline constexpr char interrupt_choices[] =
    "\t1) Exit Immediately\n\t2) Exit as soon as current file is finished\n"
    "\t3) Resume execution\n\t4) Exclude a file or new directory\nEnter Selection: ";
inline constexpr char exclude_prompt[] =
    "\nNOTE - the current directory cannot be excluded\nEnter name to exclude or 'q' to quit: ";
inline constexpr char excluding_now[] = "Excluding ====> %s\n";
inline constexpr char terminated[] = "\nvorn: Program terminated with signal %d\n";

}  // namespace msg

// Sends a message to the stream (and the carbon copy while it is open).
void message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, only when verbose messages are on.
void verbose_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The error form: the format's final newline is held back and the system's
// reason for errno is put before it.
void error_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes a line into the carbon copy only.
void carbon_copy_only(const char* format, ...) __attribute__((format(printf, 1, 2)));
void flush_messages();

// Makes the message stream line buffered with a 1,024-byte buffer.
void setup_message_stream();
// While on (and the output is no terminal), messages are held and written
// a few kilobytes of whole lines at a time instead of a line at a time;
// flush_messages writes all that is held, as does the end of the process.
// For runs that print a line per member, such as a verification: whatever
// waits for a reader (a question, a volume change, a command that shares
// the output, the end) flushes first, as it does without.
void gather_messages(bool on);
// Adds a function called before each message goes out (output held back
// for large writes is written first, so that messages and output keep
// their order); it must keep errno. Adding one twice adds it once.
void add_before_message(void (*hook)());

// Size text: value in bytes = bytes, or when that is 0
// or less, blocks * multiplier * 512; style 0, 1 or 2 chooses unit names.
std::string size_text(unsigned long long blocks, unsigned multiplier, double bytes, int style);

// A time from a header or a disk file in the ctime form ("Sun Jun  5
// 12:00:00 2022\n"). Archives are outside input: a time whose year the form
// cannot show (outside 1000 to 9999, or beyond the calendar) is the number
// of seconds instead, followed by the newline.
std::string ctime_text(long long seconds);
// The broken-down local time when the year has four digits; false otherwise.
bool calendar_time(long long seconds, struct tm& out);

// A member or file name as the output shows it: every control character
// (and DEL) as a backslash and three octal digits, so that no name can move
// the cursor or change the terminal; every other byte as it is. Names on
// disk and in the archive stay as they are.
std::string shown_name(const std::string& name);

// word + "s" unless count is 1; plural_was appends " was" or " were".
std::string plural(const char* word, long count);
std::string plural_was(const char* word, long count);

// Carbon copy (key letter V): opens the catalog file and writes the
// command line; ends the run with exit 5 when it cannot be opened.
void open_carbon_copy(int argc, char** argv);
bool carbon_copy_open();
void flush_carbon_copy();
// Writes the exit-status line into the carbon copy and closes it.
void close_carbon_copy(int exit_code);

}  // namespace vorn
