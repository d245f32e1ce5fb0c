// The nexus's messages and trace lines.
#pragma once

namespace nexus_text {

inline constexpr char WAIT_WHERE[] = "async_nexus::wait_for_notification";
inline constexpr char NO_WPIPE[] = "!wpipe";
inline constexpr char READ_NOT_STARTED[] = "nexus: read run of '%s' failed!";
// The ".0" is plain text after the number: status 1 prints "got 1.0!".
inline constexpr char READ_FAILED[] = "nexus: read run of '%s' failed, got %d.0!";
inline constexpr char WRITE_NOT_STARTED[] = "nexus: run of '%s' failed!";
inline constexpr char WRITE_FAILED[] = "nexus: run of '%s' exited with nonzero status!";
inline constexpr char DESTROYING[] = "async_nexus::destroy: stored %d, pipe '%s'";
// Takes the machine, then the directory. It carries its own newline because it is printed straight
// to stderr.
inline constexpr char UNSAFE_DIR[] =
    "async_nexus: pipe directory %s:%s can be written by others than its owner (or is no directory): "
    "no notification pipe made\n";
// Written both to ASYNCN_NOTIFYRQ and, as the answer, to ASYNCN_NOTIFYVL.
inline constexpr char YES[] = "YES";
inline constexpr char NO[] = "NO";
// Appended to the record's name.
inline constexpr char PIPE_SUFFIX[] = ".wpipe";
inline constexpr char RPIPE_SUFFIX[] = ".rpipe";

}  // namespace nexus_text
