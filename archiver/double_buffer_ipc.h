// The System V objects behind double buffering: one semaphore set with a
// semaphore per buffer, the buffer segments and the control segment.
// Used by double_buffer.cpp only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn {

// Semaphore values of a buffer.
inline constexpr int sem_free = 0;
inline constexpr int sem_full = 10;
inline constexpr int sem_finish = 5;

// Control segment words: the status word, then five words per buffer.
inline constexpr int status_normal = 0;
inline constexpr int status_write_failed = -1;   // or the writer was killed
inline constexpr int status_writer_aborted = -2;
struct buffer_report {
    std::int32_t state;       // 0 written, -1 failed
    std::int32_t error;       // errno of the failed write; 10 = writer terminated
    std::int32_t record;      // records written before the failed one
    std::int32_t requested;
    std::int32_t written;
};
inline constexpr int error_terminated = 10;

// Control segment words: the status word, a report per buffer, per buffer
// the number of records the archiver put into it, then the buffer the
// writer is waiting for (its index + 1; 0 while it writes).
struct ipc_ring {
    int semid = -1;
    std::vector<unsigned char*> buffers;
    volatile std::int32_t* control = nullptr;
    std::size_t control_bytes = 0;

    volatile std::int32_t& status() { return control[0]; }
    volatile buffer_report& report(int i) {
        return reinterpret_cast<volatile buffer_report*>(const_cast<std::int32_t*>(control) + 1)[i];
    }
    volatile std::int32_t& records_in(int i) {
        return control[1 + 5 * static_cast<std::size_t>(buffers.size()) + static_cast<std::size_t>(i)];
    }
    volatile std::int32_t& writer_waiting() { return control[1 + 6 * static_cast<std::size_t>(buffers.size())]; }
};

extern ipc_ring g_ring;

// Creates the semaphore set of n semaphores (all 0); -1 on failure.
int Seminit(int n);
// Removes the set; -1 (with a message when report is set) on failure.
int Semclose(bool report = true);
// Reads or sets semaphore i; -1 with a message on failure.
int Semgval(int i);
int Semsval(int i, int value);

// Waits in slices so that the caller can look at the other process between
// them: 0 done, 1 not yet (the slice passed or a signal came), -1 failure
// (with a message).
int Semwait(int i, int slice_ms);    // takes one unit, waiting while 0
int Sem0wait(int i, int slice_ms);   // waits until the value is 0

// Creates and attaches n buffer segments of size bytes and the control
// segment; each is marked for removal at once, so it goes away with the
// last process holding it. -1 (everything undone; a message unless quiet)
// on failure.
int Shminit(int n, std::size_t size, bool quiet = false);
int Shmictl(int n, bool quiet = false);
// Detaches every segment.
void Shmclose(bool report = true);

}  // namespace vorn
