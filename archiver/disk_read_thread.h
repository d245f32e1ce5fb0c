// Reading a disk file in a thread of its own, a few pieces ahead of the
// caller. A verification of large files spends most of its time copying
// out of the page cache, once for the archive's records and once for the
// file's bytes: with the file read beside it, both copies run at once.
//
// The thread only reads into its pieces. Every comparison, message and
// decision stays with the caller, in the order it always had; a read that
// fails is reported where the caller reaches the bytes it was reading.
// The thread blocks every signal, and its pieces are never freed: the run
// may end (exit) while it is reading.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace vorn {

// Reads up to n bytes, continuing short reads (and reads a signal cut
// short); -1 when a read fails, with errno.
ssize_t read_full(int fd, unsigned char* buf, std::size_t n);

// Bytes the thread reads with one call, and the pieces it reads ahead.
constexpr std::size_t read_thread_piece = 256 << 10;
constexpr std::size_t read_thread_pieces = 4;

// Starts reading fd from its offset: `expected` bytes, or fewer where the
// file ends first. False when this process can have no thread (read fd
// directly then).
bool read_thread_begin(int fd, unsigned long long expected);
// The next n bytes of the file at *data, valid until the next call; fewer
// only where the file ended. Past `expected` the file is read directly.
// -1 when a read failed, with its errno.
ssize_t read_thread_take(std::size_t n, const unsigned char** data);
// Stops reading. When it returns, the thread no longer uses the file.
void read_thread_end();

}  // namespace vorn
