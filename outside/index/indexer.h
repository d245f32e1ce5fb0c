// Stand-in for the indexer `vorn.index`.
//
//   vorn.index [-p] [-r] [-i] -f MEDIUM -b FACTOR
//
// Reads the archive on MEDIUM (a path, or a backup resource's name) in
// records of FACTOR 512-byte blocks up to its end-of-archive block and
// records every member in the archive's catalog, the file its label names
// (/usr/lib/vorn/database/<catalog name>, the label as its user block):
// key "/<catalog name>/<system>/<path>" (the path made absolute against
// the label's directory), the record of catalog_entry.h with the block and
// offset of the member's header. Blocks are counted in the label's tape
// block size, or its blocking factor times 512 when that is 0, so that a
// block is a record of the medium.
//   -p  the archive stream goes on to standard output, record by record,
//       for the piped archiver (which may stop reading early: indexing
//       goes on)
//   -r  reporting on standard error only: standard output carries nothing
//       but the stream
//   -i  a line "<name>, <blocks> blocks" per member on standard output,
//       for an index-only run's progress
// The catalog is written under a temporary name and takes the place of an
// older (or damaged) one only once the whole archive was read: a failed
// run leaves the catalog as it was.
//
// Exit statuses: 0 indexed; 1 wrong words; 2 the medium cannot be opened or
// read; 3 the medium holds no archive label; 4 a damaged member header;
// 5 the catalog cannot be written.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vorn_outside {

int index_main(const std::vector<std::string>& args, std::ostream& err);

}  // namespace vorn_outside
