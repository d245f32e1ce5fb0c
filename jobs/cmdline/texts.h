// Every text of the command-line pieces: error messages, summary lines,
// operator log lines, trace lines and command lines. One table, so that a
// line seen in a log or a summary is found here.
#pragma once

namespace cmdline_text {

// Word lists.
inline constexpr char TRACE_ADD[] = "archop::add_flist: adding '%s' to %d";
inline constexpr char UNSET[] = "(unset)";
inline constexpr char WRONG_MACHINE[] = "Filelist %s Not On Machine %s!";
inline constexpr char NO_MACHINE[] = "none";
inline constexpr char ADMIN_MACHINE[] = "admin";
inline constexpr char NETMOUNTS[] = "Netmounts";
inline constexpr char READMOUNTS[] = "Readmounts";
inline constexpr char ALLMOUNTS[] = "Allmounts";

// Resource checks.
inline constexpr char NO_PRIMARY[] = "Must Provide A Primary Resource";
inline constexpr char NOT_ACCESSIBLE[] = "Resource %s Cannot Be Accessed";
inline constexpr char NO_DEVICE_NODE[] = "Resource %s Names No Device Node";
inline constexpr char UNNAMED[] = "(unnamed)";
inline constexpr char NOT_DATA_TRANSFER[] = "Resource Type Must Be A Data-Transfer Resource!";

// TapeAlert.
inline constexpr char TAPEALERT_COMMAND[] = "%s/vorn.tape -terse -V %s";
inline constexpr char TAPEALERT_MESSAGE[] = "TapeAlert(tm) Message From %s:%s:\n%s";
inline constexpr char TAPEALERT_FOUND[] = "Found TapeAlert (tm) Message";

// Bootability.
inline constexpr char NOT_BOOTABLE[] = "Cannot Make Backup Bootable -- Aborting!";
inline constexpr char BOOTABLE_HOWTO[] = "To Make Bootable Backup Tapes:";
inline constexpr char BOOTABLE_STEP1[] = "1) Set Tape Blocksize To 2048 In Resmgr";
inline constexpr char BOOTABLE_STEP2[] = "2) Run Vornrescue To Create Image";

// Device names.
inline constexpr char UNKNOWN_DEVICE[] = "unknown";
inline constexpr char NO_DEVINFO[] = "devinfo";

// The label file.
inline constexpr char REMOTE_LABEL_FILE[] = "/tmp/vorn_label.%ld.%d";
inline constexpr char LABEL_NOT_OPENED[] = "Cannot Create Label -- Cannot Open File";
inline constexpr char LABEL_NOT_WRITTEN[] = "Cannot Create Label -- Cannot Write Data";
inline constexpr char LABEL_NOT_REMOVED[] = "Error Removing Label";

// Remote devices.
inline constexpr char REMOTE_PUT[] = "%s/vorn.dd %ld %d %%s 2>/dev/null";
inline constexpr char REMOTE_GET[] = "dd bs=%ldb if=%%s 2>/dev/null";

}  // namespace cmdline_text
