// Stand-in for the fast-positioning test program `vorn.checkffr`, which
// measures a tape drive's locate threshold:
//
//   vorn.checkffr -t -y -b <block size, KB> -k <test size, 512-byte blocks> -f <device>
//
// It writes the test's protocol on standard output, one item a line: "A"
// starts the next phase (writing, reading, fast positioning, result), "B"
// an error whose text is the next line, any other line a number of the
// current phase. SIGUSR1 stops it at once (exit status 1).
//
// The device (the last word, "machine:" dropped) is presented by its
// fixture DEVICE_FIXTURE_DIR/<name> (kvfile.h):
//   CHECKFFR_LINES   the protocol lines, separated by commas
//   CHECKFFR_PAUSE   milliseconds before each line (default 0)
//   CHECKFFR_HOLD    1: after the last line, wait until SIGUSR1
//   CHECKFFR_STATUS  the exit status after the last line (default 0)
// Every command line is appended to the fixture's path followed by ".log",
// and "SIGUSR1" when that signal stopped the test.
//
// A device without fixture cannot be tested: the protocol is an error
// ("B", then "Cannot test the device <name>") and the exit status 1.
// Exit statuses: 0 done (or CHECKFFR_STATUS), 1 stopped or no device,
// 2 bad command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vorn_outside {

int checkffr_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vorn_outside
