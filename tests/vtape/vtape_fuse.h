// vorn-vtape: a tape drive in user space. A FUSE directory holds the
// devices "tape" (rewinds on close) and "ntape" (does not); both open with
// direct I/O, so each write() is one record and each read() returns one
// record (0 at a file mark). The st driver's MTIOCTOP, MTIOCGET and MTIOCPOS
// are answered through FUSE ioctl, and so is SG_IO: its header and buffers
// are read from and written to the calling process's memory, so the
// archiver's own SCSI transport works on the virtual tape unchanged.
// Beside the devices: "medium" (read-only, the medium as medium_file.h lays
// it out, as of the open) and "control" (write-only: "save PATH",
// "load PATH", "load" for a blank medium; a volume change from a script).
#pragma once

#include <cstdint>
#include <string>

#include "scsi_target.h"

namespace vtape {

struct vtape_options {
    std::string mount_dir;       // an existing empty directory
    std::string medium_file;     // the medium, kept in place (taken when present)
    std::uint64_t capacity = 64ull << 20;  // bytes of record data
    unsigned block_size = 0;     // 0 = variable blocks
    bool write_protected = false;
    scsi_identity identity;
    int ready_fd = -1;           // gets one byte once the devices are there
};

// Serves until SIGTERM, SIGINT or an unmount; returns the exit status.
int run_vtape(const vtape_options& options);

}  // namespace vtape
