// Stand-in for the fast-restore reader `vorn.ffr`.
//
//   vorn.ffr -J LIST -f MEDIUM -b FACTOR
//
// LIST is a block list (ffr_list.dat: "<block size> <ranges>", then
// "<start block> <start offset> <end block> <end offset>" per range, in
// ascending order). For each range the reader positions MEDIUM (a path, or
// a backup resource's name) at the start block (on a tape by the driver's
// seek request, a block being a record of the medium; else by byte
// offset), reads the blocks up to the range's end, one record each, and
// writes the bytes of [start, end) to standard output; a range that starts
// where the reading stands is read on without positioning. The output ends
// with an end-of-archive block, filled up to whole records of FACTOR
// 512-byte blocks, so that the piped archiver sees a complete archive of
// just the requested members.
//
// Exit statuses: 0 done; 1 wrong words; 2 the medium cannot be opened;
// 3 the list cannot be read or is malformed (ranges out of order, offsets
// outside a block); 4 positioning or reading failed, or a record of the
// medium is not of the list's block size; 5 the output cannot be written.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vorn_outside {

int ffr_main(const std::vector<std::string>& args, std::ostream& err);

}  // namespace vorn_outside
