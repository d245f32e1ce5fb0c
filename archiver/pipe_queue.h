// The pipe queue of pack mode (key letter P): records of compressed
// members are held back until the member is complete, because their
// headers are rewritten with the compressed length and a non-seeking
// device cannot go back. Records queue in memory up to 10 MB, beyond it in
// a spill file, in the order they were produced.
//
// The spill file is a fresh mkstemp file in TMPDIR (else /tmp), named
// "VornP..." and removed at once; it lives as long as it is open. Every
// failure of the queue ends the run with status 9 and the PIPE QUE lines.
#pragma once

#include <cstddef>
#include <vector>

namespace vorn {

using record_buffer = std::vector<unsigned char>;

// Opens the spill file and empties the queue.
void queue_open();
// Whether the queue was opened in this run.
bool queue_is_open();
// Appends the record: a memory slot takes the buffer itself and gives an
// empty one of the same size back in its place (no copy); a spill slot
// writes it to the file and leaves the buffer as it is.
void queue_put(record_buffer& record);
// Takes the oldest record into record (exchanging buffers for a memory
// slot); 1 when the queue is empty (record untouched), else 0.
int queue_get(record_buffer& record);
std::size_t queue_count();
// Overwrites length bytes at offset inside the n-th queued record (0 =
// oldest); the count written, or -1 when there is no n-th record.
int queue_patch(std::size_t n, std::size_t offset, const unsigned char* bytes, std::size_t length);
// Reads length bytes at offset of the n-th queued record; the count read,
// or -1 when there is no n-th record.
int queue_peek(std::size_t n, std::size_t offset, unsigned char* bytes, std::size_t length);
// Closes the spill file.
void queue_close();

// The memory limit, for tests of the spill path (bytes).
void set_queue_memory_limit(std::size_t bytes);

// The queue's fatal end: the PIPE QUE lines with reason, exit status 9.
[[noreturn]] void queue_fatal(const char* reason);

// The queue's user, the emit step of pack mode (pipe_queue_emit.cpp).
// From the record in which a compressed member begins every record is
// queued; when a further member begins, the queued records are written
// (all but the last when the new member is compressed too, since that one
// holds its header). Records are accounted against the volume when they
// are emitted, written when they leave the queue.
void emit_record_packed();
// Writes every queued record (end of the archive, volume change).
void queue_flush();
// Before the end-of-archive record: the queue is emptied with it.
void queue_end_of_archive();
// Puts a rebuilt header (512 bytes) back where the header builder put it:
// in the current record, or in the queued record that holds it. Fatal
// "Failure modifying data" when that record is not queued.
void queue_patch_header(long long record_pos, std::size_t offset, const unsigned char* header);

}  // namespace vorn
