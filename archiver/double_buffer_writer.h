// The writer process of double buffering: writes the ring's full buffers
// to the archive device in ring order until it is told to finish.
#pragma once

#include <sys/types.h>

namespace vorn {

// Runs in the forked child and never returns. Its end statuses: 0
// finished, 2 semaphore problem, 4 write failure, 11 terminated (SIGTERM,
// SIGPIPE). It also ends, removing the semaphores, when the archiver
// (process archiver) has gone.
[[noreturn]] void run_writer(int count, pid_t archiver);

}  // namespace vorn
