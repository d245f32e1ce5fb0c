// Starting and stopping a virtual tape (vorn-vtape) from a test, and
// looking at what was written to it.
//
//   vtape::tape_setup setup;  setup.capacity = 1 << 20;
//   vtape::virtual_tape tape(setup);
//   run vorn with  f <tape.device()>           (rewinds at close)
//             or   f <tape.norewind_device()>  (stays where it is)
//   vtape::medium_state m = tape.medium();     // records, marks, position
//   volume change from a script: printf 'save /tmp/vol1' > CONTROL, then
//   printf load > CONTROL (CONTROL = tape.control_file())
//
// medium() shows the tape as the last program left it (devices closed before
// the call have done their closing: file mark, rewind). A test runs in a
// sandbox of its own, so the mount below /tmp goes away with it.
//
// A script test starts the program itself:
//   $VORN_BINARY_DIR/tests/vtape/vorn-vtape --capacity N --medium /tmp/m /tmp/vt &
//   until [ -e /tmp/vt/tape ]; do sleep 0.1; done
// and reads /tmp/vt/medium (layout in medium_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "medium_file.h"
#include "tape_drive.h"  // max_record

namespace vtape {

struct tape_setup {
    std::uint64_t capacity = 64ull << 20;   // bytes of record data before ENOSPC
    unsigned block_size = 0;                // 0 = variable blocks
    std::string vendor = "VORNTEST";        // INQUIRY vendor
    bool write_protected = false;           // opening for writing fails with EROFS
    std::vector<tape_entry> entries;        // a prepared medium (empty = blank tape)
};

class virtual_tape {
public:
    // Starts vorn-vtape; throws std::runtime_error when it does not come up.
    explicit virtual_tape(const tape_setup& setup = {});
    ~virtual_tape();
    virtual_tape(const virtual_tape&) = delete;
    virtual_tape& operator=(const virtual_tape&) = delete;

    const std::string& device() const { return device_; }
    const std::string& norewind_device() const { return norewind_device_; }

    medium_state medium() const;

    // The control file of the drive: a script (a volume-change stand-in)
    // writes "save PATH", "load PATH" or "load" into it; see vtape_fuse.h.
    std::string control_file() const { return mount_dir_ + "/control"; }

    // Unloads the medium and loads another (a volume change): the drive
    // restarts at the beginning of the new medium with the same settings.
    void change_medium(const std::vector<tape_entry>& entries);

    void stop();

    // A record or a file mark, for prepared media and expectations.
    static tape_entry record(const std::string& data) { return {false, data}; }
    static tape_entry file_mark() { return {true, {}}; }

private:
    void start();

    tape_setup setup_;
    std::string dir_, mount_dir_, medium_file_, device_, norewind_device_;
    pid_t pid_ = -1;
};

}  // namespace vtape
