// Double buffering (key letter S): the archive is written by a forked
// writer process while the archiver reads the next files. Records pass
// through a ring of N System V shared-memory buffers in ring order, each
// holding as many whole records as fit in 2 MB (at least one): a
// semaphore operation hands over a buffer of records, not one record.
// While the writer waits for the buffer being filled, it gets the buffer
// as soon as 256 KB of records are in it, so that a device faster than
// the reading of the files is never kept waiting for a whole buffer.
// One semaphore per buffer says whose turn it is (0 free, 10 full, 5
// finish), and a control segment carries the count of records in each
// buffer and the writer's error report back. The writer writes a buffer
// to a pipe, a command or a file in one write, to any other device (a
// tape) record by record, one record per write.
//
// Every IPC object is private to the run (IPC_PRIVATE keys, mode 0600) and
// none outlives it: the segments are marked for removal as soon as both
// processes hold them, the semaphore set is removed when the buffers are
// finished, at process exit, and by the writer when the archiver has gone.
// A writer that dies is noticed by the archiver, which then ends the run
// with the write-error status 4 instead of waiting for it.
#pragma once

#include <cstddef>

namespace vorn {

// Sets the ring up for the current record size (nothing when active):
// count below 1 means 5. Ends the run with status 16 when the semaphores,
// 17 when the shared memory cannot be had; nothing is left behind.
void buffers_init(int count);

// Whether a ring exists (between init and finish).
bool buffers_active();

// Puts one full record (record size bytes) into the ring; a buffer goes
// to the writer when it is full (and when the ring is finished). The first
// call after init starts the writer. Blocks only while every buffer is
// full. Sets the ring up first when it is not active (after a volume
// change). A failed or vanished writer ends the run with status 4.
void buffers_put(const unsigned char* record, std::size_t n);

// Lets the writer write every full buffer, waits for it and removes the
// IPC objects; returns the writer's wait status (0 when none was started).
// failed is set when the writer reported a failure or did not end cleanly.
int buffers_finish(bool* failed = nullptr);

// Before the device is closed (end of archive, volume change, exit):
// finishes the writer; a writer failure is reported and ends the run with
// status 4.
void buffers_drain();

// Kills the writer, removes everything and ends the run with code.
[[noreturn]] void buffers_kill(int code);

}  // namespace vorn
