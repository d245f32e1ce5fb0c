// The device a command of the tape, query and multi-dataset stand-ins names
// (the command's last word, "machine:" dropped), seen through up to two
// sources:
//
//   the drive     when the name is a resource of the resource manager's store
//                 (resmgr.h) whose no-rewind or data node, or a name that is
//                 itself a path, opens as a tape drive (drive.h): a real st
//                 device or the virtual tape of the tests;
//   the fixture   DEVICE_FIXTURE_DIR/<name> (kvfile.h), for what a test drive
//                 cannot be made to show: medium types, capacities, a write
//                 protection that changes between calls, OBDR and format
//                 flags, CD and DVD writers, a device that is not there.
//
// A fixture key is the device's answer for that key: it replaces or adds to
// what the drive says. A device with neither source cannot be opened.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "drive.h"
#include "kvfile.h"

namespace vorn_outside {

using reply_list = std::vector<std::pair<std::string, std::string>>;

struct device_view {
    std::string name;          // the device part of the command's last word
    std::string fixture_path;  // where its fixture is (or would be)
    kv_file fixture;
    bool has_fixture = false;
    tape_link drive;           // open when the name leads to a tape drive
    std::string data_node;     // node for data commands: the data node first
};

// Resolves word; for_changes opens the drive read-write where it can.
void open_device(const std::string& word, bool for_changes, device_view& out);
inline bool device_present(const device_view& d) { return d.has_fixture || d.drive.is_open(); }

// The state replies of -t without VT_RETCODE: from the drive VT_BLOCKSIZE,
// VT_COMPRESSION, VT_CPART, VT_MEDIA, VT_WPROT, VT_MEDIATYPE (1, tape),
// VT_ERASABLE (1), VT_FMT_WRITE (0), VT_WOBDR (0), VT_FILENO and VT_BLKNO
// (the position), each as far as the drive answers; then every VT_ key of
// the fixture but VT_RETCODE and the inquiry and TapeAlert keys, in fixture
// order, replacing the drive's value of the same key.
reply_list state_replies(const device_view& d);
// -i: VT_SCSILEV, VT_VENDOR, VT_PRODUCT, VT_REVISION, VT_DEVTYPE of the
// drive's INQUIRY data, with the fixture's values of these keys over them.
reply_list inquiry_replies(const device_view& d);
// -V: VT_TAPEALERT (whether the drive supports TapeAlert: 1 unless the
// fixture says otherwise), VT_TAPEALERT_FLAGS (0 unless the fixture gives
// flags) and, when the fixture has one, VT_TAPEALERT_TEXT.
reply_list tapealert_replies(const device_view& d);

// -.c: VT_RTYPE (the fixture's, else 2 when a tape drive answers), then the
// capability keys of the fixture (CAPABILITY_KEYS and every VT_WRITE_* and
// VT_READ_*) in fixture order.
reply_list capability_replies(const device_view& d);

// Replaces the value of name in list or appends it.
void set_reply(reply_list& list, const std::string& name, const std::string& value);
void print_replies(std::ostream& out, const reply_list& list);

// Writes the fixture back; false (and a message) when that fails.
bool save_fixture(const device_view& d, std::ostream& err);

}  // namespace vorn_outside
