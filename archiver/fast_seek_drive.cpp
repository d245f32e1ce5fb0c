/*
 * Applies the environment's wishes to a SCSI tape drive after it is opened and undoes them before
 * it is closed. What has to be undone is kept per drive in memory, so a change to the alternate
 * drive does not mix up the two. tape_fd guards both ends: when it gives -1, no command is sent.
 * The close function needs the device still open, because it works through its descriptor.
 */
#include "fast_seek_drive.h"

#include <cstdlib>
#include <cstring>

#include "device.h"
#include "fast_seek_scsi.h"
#include "messages.h"
#include "run_state.h"
#include "volume.h"

namespace vorn {

namespace {

constexpr char using_block_size[] = "Using low level SCSI block size of %d\n";

// Per drive (first and alternate): the block size to give back at close
// (-1 none) and whether hardware compression is to be restored.
struct drive_memory {
    // A saved size of 0 is a real value, meaning variable blocks, which is why -1 marks the empty
    // state and the test at close is >= 0.
    int saved_block_size = -1;
    bool restore_compression = false;
};
drive_memory memory[2];

bool env_is(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

drive_memory& current() { return memory[g_vol.current_drive == 1 ? 1 : 0]; }

int tape_fd() {
    if (!g_vol.dev || g_vol.dev->is_command() || !g_vol.char_device || env_is("SCSI_SUPPORT", "NO")) return -1;
    return g_vol.dev->descriptor();
}

}  // namespace

void drive_settings_at_open() {
    int fd = tape_fd();
    if (fd < 0) return;
    if (current().restore_compression) scsi_set_compression(fd, false);
    const char* wanted = std::getenv("SCSI_BLKSIZE");
    if (!wanted || scsi_ready(fd) < 0) return;
    // A size already saved is kept, so the drive's own setting is not replaced by one set here.
    if (env_is("SCSI_BLKSIZE_RESET", "YES") && current().saved_block_size < 0) {
        bool variable = false;
        int length = 0;
        if (scsi_block_size(fd, variable, length) == 0) current().saved_block_size = length;
    }
    int size = std::atoi(wanted);
    if (scsi_set_block_size(fd, size) < 0) return;
    message(using_block_size, size);
    // The drive driver takes the new block size at the next open.
    g_vol.dev->close();
    // Calls open_device directly instead of going through the volume code, so the settings are not
    // applied a second time. The descriptor in fd belongs to the closed device and must not be
    // used from here on.
    open_request again;
    again.name = g_vol.device_name;
    again.flags = g_vol.open_flags;
    again.creating = g_run.create || g_run.append;
    g_vol.dev = open_device(again);
    if (!g_vol.dev) {
        error_message(msg::access_failed, g_vol.device_name.c_str());
        message(msg::improper_device, g_vol.device_name.c_str());
        archiver_exit(1);
    }
}

void drive_settings_at_close() {
    int fd = tape_fd();
    if (fd < 0) return;
    // The flag stays set, so the next open of this drive switches compression off again.
    if (current().restore_compression) scsi_set_compression(fd, true);
    if (current().saved_block_size >= 0) {
        scsi_set_block_size(fd, current().saved_block_size);
        current().saved_block_size = -1;
    }
}

// Only remembers the fact for the current drive; no command is sent from here.
void note_hardware_compression_off() { current().restore_compression = true; }

}  // namespace vorn
