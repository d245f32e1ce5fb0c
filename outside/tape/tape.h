// Stand-in for the tape utility `vorn.tape`. It drives no hardware: the
// device a command names (its last word, "machine:" dropped) is presented by
// a fixture file DEVICE_FIXTURE_DIR/<name> (kvfile.h: NAME=value lines, the
// name encoded as a file name). A device without fixture cannot be opened.
//
// Fixture keys: every VT_ key is a reply value, printed as VT_KEY="value":
//   -i answers VT_SCSILEV, VT_VENDOR, VT_PRODUCT, VT_REVISION, VT_DEVTYPE;
//   -V answers VT_TAPEALERT_FLAGS (default 0) and VT_TAPEALERT_TEXT;
//   -t answers VT_RETCODE (default 0; also the exit status) and every other
//      VT_ key (VT_BLOCKSIZE, VT_COMPRESSION, VT_CPART, VT_MEDIA, VT_WPROT,
//      VT_MEDIATYPE, ...), in fixture order.
// Further keys: MEDIUM, the file that holds the medium's data (default: the
// fixture's path followed by ".medium"); REFUSE, option letters that fail
// with exit status 1 (for example "BC" makes -B and -C fail).
//
// Commands (-terse only chooses the reply form; replies are the same lines):
//   -i name, -t name, -V name     the replies above
//   -arg v -B|-C|-S name          sets VT_BLOCKSIZE, VT_COMPRESSION or VT_CPART
//   -, name                       eject and load: VT_MEDIA becomes 1
//   -U name                       unload: VT_MEDIA becomes 0
//   [-arg v] -w name              standard input replaces the medium's data
//   [-arg v] -r name              the medium's data to standard output
//   -E name                       erases the medium
// -w and -E refuse a write-protected medium (VT_WPROT 1); -w, -r and -E need
// a medium (VT_MEDIA not 0). Every command is appended to the fixture's path
// followed by ".log".
//
// Exit statuses: 0 done; 1 refused or failed; 2 bad command line; 23 the
// device cannot be opened (no fixture).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vorn_outside {

int tape_main(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err);

}  // namespace vorn_outside
