// The medium the stand-ins of the reading pipeline (vorn.index, vorn.ffr)
// read: named on their command line by a path, or, as an operation with
// direct access names it, by the backup resource's name, whose device node
// the resource manager knows.
#pragma once

#include <string>

namespace vorn_outside {

// The device node of word (a path when it holds a '/', else a resource
// name): true with the node, false with the reason in why. A resource on
// another machine ("host:name") is not read by these stand-ins.
bool medium_node(const std::string& word, std::string& node, std::string& why);

// One record from fd into buffer (at most its size): the bytes read, 0 at a
// file mark or the end, -1 on an error (a read interrupted by a signal is
// made again).
long read_record(int fd, char* buffer, unsigned long size);

// Whether fd is a tape drive (it answers the tape driver's status request).
bool is_tape(int fd);

// Positions fd at block: on a tape by the driver's seek request (the block
// is a record of the medium), else at block * block_size bytes. True when
// done.
bool seek_block(int fd, long block, long block_size);

}  // namespace vorn_outside
