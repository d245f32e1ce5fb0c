// Sending SCSI command blocks to a tape drive.
//
// The tape code (block size, inquiry, position, space, mode pages) builds its
// command blocks itself and hands them here; how they reach the drive is the
// platform's business and stays behind this interface, so nothing else of
// the archiver sees a pass-through request or its ioctl number.
#pragma once

#include <cstddef>

namespace vorn {

// Which way the data of a command moves.
enum class scsi_direction {
    none,         // the command moves no data
    from_device,  // the drive fills the buffer (INQUIRY, MODE SENSE, ...)
    to_device,    // the buffer goes to the drive (MODE SELECT)
};

// One command as the caller builds it. Multi-byte numbers inside the command
// block and the data are big-endian, as SCSI has them.
struct scsi_request {
    const unsigned char* cdb = nullptr;  // command descriptor block
    std::size_t cdb_length = 0;          // 6, 10, 12 or 16
    void* data = nullptr;                // data_length bytes, or nullptr
    std::size_t data_length = 0;
    scsi_direction direction = scsi_direction::none;
    unsigned timeout_ms = 300000;        // spacing a long tape takes minutes
};

// What came back. The command succeeded when both status bytes are 0.
struct scsi_reply {
    unsigned char status = 0;            // SCSI status byte (2 = CHECK CONDITION)
    unsigned char transport_status = 0;  // non-zero when the adapter or driver failed it
    unsigned char sense[32] = {};        // sense data the drive returned
    std::size_t sense_length = 0;
    std::size_t transferred = 0;         // data bytes actually moved

    bool ok() const { return status == 0 && transport_status == 0; }
};

class scsi_transport {
public:
    virtual ~scsi_transport() = default;

    // Sends one command to the device open on fd and waits for it. Returns 0
    // when the command was delivered (its outcome is in reply, filled afresh)
    // and -1 with errno set when it could not be delivered at all (not a
    // SCSI device, bad request).
    virtual int execute(int fd, const scsi_request& request, scsi_reply& reply) = 0;
};

// The transport for tape devices on this platform: on Linux the SG_IO
// request on the tape's st or SCSI generic device.
scsi_transport& tape_scsi_transport();

// Whether the device open on fd is a tape drive: true when it answers the
// driver's tape status request. Besides st devices this holds for the
// virtual tape of the tests, which is a FUSE file and no character special
// file, so callers that want "a tape" should ask this rather than stat.
bool is_tape_drive(int fd);

// Test seam for programs that link the archiver's code: from now on
// tape_scsi_transport() returns *transport (nullptr gives the platform's
// back). The program vorn itself never calls it.
void use_tape_scsi_transport(scsi_transport* transport);

}  // namespace vorn
