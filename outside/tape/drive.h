// A tape drive as the device stand-ins reach it: the tape driver's status
// and operation requests, and SCSI commands through the archiver's
// transport (scsi_transport.h). The same calls serve an st device and the
// virtual tape of the tests, which answers both kinds of request.
#pragma once

#include <string>

namespace vorn_outside {

struct drive_status {
    bool loaded = false;           // a medium is in the drive and online
    bool write_protected = false;
    long block_size = 0;           // 0 = variable blocks
    long file_number = -1;         // file marks passed since the beginning, -1 unknown
    long block_number = -1;        // blocks into the current file, -1 unknown
};

struct drive_identity {
    int scsi_level = 0;            // ANSI version of INQUIRY
    int device_type = 0;           // peripheral device type (1 = sequential access)
    std::string vendor, product, revision;
};

class tape_link {
public:
    tape_link() = default;
    ~tape_link();
    tape_link(const tape_link&) = delete;
    tape_link& operator=(const tape_link&) = delete;

    // Opens node without waiting for a medium: for changes read-write
    // (read-only when the medium is write protected), else read-only. False
    // when it cannot be opened or does not answer as a tape drive.
    bool open(const std::string& node, bool for_changes);
    // Opens node for data transfer (blocking, as the archiver would).
    bool open_for_data(const std::string& node, bool for_writing);
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    bool status(drive_status& out) const;
    // Hardware compression of the data compression mode page.
    bool compression(bool& on) const;
    bool set_compression(bool on) const;
    // Current partition from READ POSITION.
    bool partition(long& out) const;
    bool identity(drive_identity& out) const;
    // One operation of the driver's operation request (MTREW, MTOFFL, ...):
    // true when done.
    bool operation(int op, long count) const;

private:
    bool scsi(const unsigned char* cdb, unsigned cdb_length, void* data, unsigned length,
              bool to_device) const;

    int fd_ = -1;
};

}  // namespace vorn_outside
