// The lines of file locking, exactly as the caller of the archiver reads
// them.
#pragma once

namespace vorn {
namespace msg {

// Shown for a failed wait as well as for a lock refused for some reason other than a conflict.
inline constexpr char lock_failed[] = "\nvorn: UNIX V Locking/Unlocking failed\n";
inline constexpr char file_in_use[] = "\nWARNING: File was in use during backup";
inline constexpr char lock_enforced_retry[] = "\nWARNING: File was locked (System ENFORCED) will retry later...\n";
// Left without a newline; the caller flushes it before the wait begins.
inline constexpr char lock_waiting[] = "\n\a  ^^^^^--> LOCKED by another program!!  Waiting...";
inline constexpr char lock_resuming[] = "\nResuming backup...";
// Ends in a blank and no newline because one of the next two texts completes the line.
inline constexpr char second_lock_failed[] = "\nvorn: (2nd lock attempt failed) ";
inline constexpr char lock_not_backed_up[] = "File was NOT backed up because lock was ENFORCED!";
inline constexpr char lock_without_lock[] = "File was backed up WITHOUT a lock! ";
inline constexpr char retry_list_failed[] = "\nvorn: Error opening temporary save-work-file\n";
inline constexpr char retrying_locked[] = "Retrying previous locked files...\n";

}  // namespace msg
}  // namespace vorn
