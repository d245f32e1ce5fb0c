// Stand-in for the multi-dataset utility `vorn.multi`: a medium holding
// several archives (datasets), each ended by a file mark.
//
//   [-terse] show name   VM_DATASETS: the fixture's value when it gives one,
//                        else the drive's count of file marks up to the end
//                        of its data (the drive is rewound afterwards)
//   [-terse] po N name   positions the medium at dataset N (0 = the first;
//                        N = the count, behind the last one, to append): the
//                        drive is rewound and spaced over N file marks; a
//                        fixture device keeps VM_POSITION := N and refuses N
//                        beyond its VM_DATASETS
//
// The device is seen as device_view.h says. Each command is appended to the
// fixture's log as "vorn.multi" and its words. Exit statuses: 0 done; 1 the
// drive failed or the dataset does not exist; 2 bad command line; 23 the
// device cannot be opened.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vorn_outside {

int multi_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vorn_outside
