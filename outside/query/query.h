// Stand-in for the query utility `vorn.query`, which asks a device about its
// medium where the tape utility's state request is not open to the user:
//
//   [-terse] -i name   VT_PRODUCT, VT_VENDOR and VT_REVISION of the
//                      inquiry (tape.h's -i), then VT_MEDIA, VT_WPROT, VT_WOBDR, VT_FMT_WRITE and
//                      VT_MEDIATYPE of the device, as far as it answers them
//                      (the drive and the fixture of device_view.h)
//
// Each command is appended to the fixture's log as "vorn.query" and its
// words. Exit statuses: 0 done; 2 bad command line; 23 the device cannot be
// opened.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vorn_outside {

int query_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vorn_outside
