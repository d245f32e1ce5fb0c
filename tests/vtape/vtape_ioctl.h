// The private request of the virtual tape that carries one SCSI command
// with its data inside the ioctl argument. FUSE passes only ioctls whose
// number encodes the size of their argument; this one does, so the fake
// transport reaches the tape without touching the caller's memory.
#pragma once

#include <linux/ioctl.h>
#include <cstdint>

namespace vtape {

constexpr std::uint32_t scsi_packet_data_max = 4096;

struct scsi_packet {
    std::uint8_t cdb[16];
    std::uint8_t cdb_length;
    std::uint8_t direction;      // 0 none, 1 from the device, 2 to the device
    std::uint8_t status;         // filled by the tape
    std::uint8_t sense_length;   // filled by the tape
    std::uint32_t data_length;   // in: bytes of data (out) or room (in); out: bytes moved
    std::uint8_t sense[32];
    std::uint8_t data[scsi_packet_data_max];
};

constexpr unsigned long scsi_packet_request = _IOWR('v', 0x53, scsi_packet);

}  // namespace vtape
