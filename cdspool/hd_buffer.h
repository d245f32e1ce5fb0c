// The hard-disk buffer of a resource with VM_USE_HDBUF: the whole stream is
// spooled into a file first and written to a recording program started
// after the end of input, so a slow or bursty archiver never lets the
// recorder's input run dry.
#pragma once

#include "recorder.h"
#include "resource/resource.h"
#include "spool_files.h"

// Opens the buffer file read-write: VM_HDBUF_FNAME of the resource, or a
// new file "bkpcd..." in TMPDIR. The name is unlinked at once (first, too,
// when it names an old file, so a link planted there is never followed or
// truncated); the descriptor keeps the file until it is closed. -1 when it
// cannot be made.
int open_hd_buffer(resource& res);

// Writes the whole buffer file to a recording program started with the
// first block: 0 when done (its input then closed), 1 after a failure,
// which is recorded in files.
int replay_hd_buffer(spool_files& files, resource& res, int fd, recorder& rec);
