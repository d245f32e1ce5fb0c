// Stand-in for the changer utility `vorn.changer`. The changer a command
// names (its last word, "machine:" dropped) is presented by a fixture file
// DEVICE_FIXTURE_DIR/<name> (kvfile.h). A drive that the resource manager's
// store associates with a changer (VM_CHGRESC) names that changer. A changer
// without fixture cannot be opened.
//
// Fixture lines:
//   VC_KEY=value     a reply value of show, printed as VC_KEY="value" before
//                    the computed ones (a computed key the fixture gives is
//                    not printed again); VC_BCSUPPORT defaults to N
//   <element>=<barcode>
//                    an element (two letters and a number: dt0 a drive,
//                    st1 a storage slot, ...) and the barcode of the medium in
//                    it; empty: the element is empty; "?": a medium without a
//                    readable barcode. Element names are matched without
//                    regard to letter case; in commands a number alone
//                    names the storage slot (3 is st3).
//   MEDIA_DIR=<dir>  media outside the drives are the files <dir>/<barcode>
//   <drive>_FILE=<path>
//                    the drive (dt0_FILE, in the drive's letter case) holds
//                    its medium as the file path: a medium moved in is
//                    renamed from MEDIA_DIR to path (an empty file for a
//                    medium that has none yet), one moved out is renamed
//                    back
//   <drive>_VTAPE=<control file>
//                    the drive is a virtual tape: a medium moved in is
//                    loaded ("load <MEDIA_DIR>/<barcode>", "load" for a new
//                    one), one moved out is saved there first
//
// Commands:
//   [-terse] show changer   VC_BCSUPPORT, VC_DT (number of drive elements) and
//                           per element E: VC_E_PVT (barcode, blank when none)
//                           and VC_E_FULL (1/0), E in capitals (VC_DT0_PVT)
//   mv from to changer      moves the medium; from must be full, to empty
//   un element changer      moves a drive's medium to the first empty
//                           element that is not a drive; an empty drive
//                           has nothing to unload (done)
// Every command is appended to the fixture's path followed by ".log"; the
// element contents are written back to the fixture.
//
// Exit statuses: 0 done; 1 the move is impossible (empty source, full target,
// no free slot); 2 bad command line or unknown element; 23 no such changer.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vorn_outside {

int changer_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vorn_outside
