// How much of a plain file one write call gives the system. Each call
// costs the file system about as much as a small record's bytes (the
// file's times, its journal), so small records are gathered; but a write
// of a megabyte or more makes the page cache ask for large blocks of
// memory at once, which the system often has to put together first (and,
// on a virtual machine, take back from its host): writing 2.2 GB in 1 MB
// or 2 MB writes took 0.7 to 6 s from one run to the next, in writes of
// 256 KB or 512 KB 0.5 to 0.8 s every time. Writes to a plain file, the
// archive's or a restored file's, are at most this long.
#pragma once

#include <cstddef>

namespace vorn {

constexpr std::size_t file_write_bytes = 256 << 10;

}  // namespace vorn
