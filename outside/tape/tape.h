// Stand-in for the tape utility `vorn.tape`. The device a command names is
// seen through its drive and its fixture (device_view.h): a tape drive is
// asked and set through the tape driver and SCSI commands, a fixture answers
// for what the drive cannot show and for devices that are no tape drive.
//
// Commands (-terse only chooses the reply form; replies are the same lines):
//   -i name       VT_SCSILEV, VT_VENDOR, VT_PRODUCT, VT_REVISION, VT_DEVTYPE
//   -t name       VT_RETCODE (the fixture's, default 0; also the exit status),
//                 then the state replies of device_view.h
//   -V name       VT_TAPEALERT, VT_TAPEALERT_FLAGS and VT_TAPEALERT_TEXT
//   -.c name      the capabilities: VT_RTYPE (2 for a tape drive), then the
//                 fixture's VT_BURNPROOF, VT_WRITE_SPEED, VT_CDR_DEV,
//                 VT_WRITE_* and VT_READ_* (media a CD/DVD writer writes and
//                 reads, 1 = yes) and VT_CAPT0 (capacity of the first medium)
//   -arg v -B|-C|-S name
//                 sets the block size (0 = variable), the compression (on
//                 when v is odd) or the partition: on the drive, and in the
//                 fixture (VT_BLOCKSIZE, VT_COMPRESSION, VT_CPART) when it
//                 gives the key or there is no drive
//   -, name       eject and load: the drive goes off line and loads again
//                 (the medium at its beginning); a fixture's VT_MEDIA := 1
//   -U name       unload: off line; a fixture's VT_MEDIA := 0
//   [-arg v] -w name   standard input to the medium: on a drive in records
//                      of v 512-byte blocks (default 64), the last one filled
//                      with zeros; else it replaces the fixture's medium file
//   [-arg v] -r name   the medium's data to standard output (a drive's up to
//                      its next file mark)
//   -E name       erases the medium (a drive's from its beginning)
// Fixture keys besides the replies: MEDIUM, the file that holds a fixture
// device's data (default: the fixture's path followed by ".medium"); REFUSE,
// option letters that fail with exit status 1 (for example "BC"); VT_MEDIA 0
// and VT_WPROT 1 refuse data commands as a drive without medium or with a
// protected one does. Every command is appended to the fixture's path
// followed by ".log".
//
// Exit statuses: 0 done; 1 refused or failed; 2 bad command line; 23 the
// device cannot be opened (no drive, no fixture).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vorn_outside {

int tape_main(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err);

}  // namespace vorn_outside
