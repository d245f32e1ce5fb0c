// The SCSI transport of Linux: one SG_IO request per command, accepted by
// the st driver (and by sg devices) on an open tape descriptor; and the
// tape test through the st driver's status request.
#include "scsi_transport.h"

#include <cerrno>
#include <cstring>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/mtio.h>

namespace vorn {

namespace {

// Driver byte of a completed request: the low four bits of driver_status;
// "sense data returned" is no failure of the transport.
constexpr unsigned driver_byte_mask = 0x0f;
constexpr unsigned driver_sense = 0x08;

class sg_io_transport final : public scsi_transport {
public:
    int execute(int fd, const scsi_request& request, scsi_reply& reply) override {
        reply = scsi_reply{};
        if (request.cdb == nullptr || request.cdb_length == 0 || request.cdb_length > 16 ||
            (request.data_length > 0 && request.data == nullptr)) {
            errno = EINVAL;
            return -1;
        }
        sg_io_hdr_t hdr;
        std::memset(&hdr, 0, sizeof hdr);
        hdr.interface_id = 'S';
        hdr.cmdp = const_cast<unsigned char*>(request.cdb);
        hdr.cmd_len = static_cast<unsigned char>(request.cdb_length);
        hdr.sbp = reply.sense;
        hdr.mx_sb_len = sizeof reply.sense;
        hdr.timeout = request.timeout_ms;
        if (request.direction == scsi_direction::none || request.data_length == 0) {
            hdr.dxfer_direction = SG_DXFER_NONE;
        } else {
            hdr.dxfer_direction = request.direction == scsi_direction::to_device
                                      ? SG_DXFER_TO_DEV : SG_DXFER_FROM_DEV;
            hdr.dxferp = request.data;
            hdr.dxfer_len = static_cast<unsigned>(request.data_length);
        }
        if (ioctl(fd, SG_IO, &hdr) < 0) return -1;
        reply.status = hdr.status;
        reply.transport_status =
            (hdr.host_status != 0 || (hdr.driver_status & driver_byte_mask & ~driver_sense) != 0)
                ? 1 : 0;
        reply.sense_length = hdr.sb_len_wr;
        const int resid = hdr.resid > 0 ? hdr.resid : 0;
        reply.transferred = request.data_length > static_cast<std::size_t>(resid)
                                ? request.data_length - static_cast<std::size_t>(resid) : 0;
        return 0;
    }
};

}  // namespace

bool is_tape_drive(int fd) {
    mtget status;
    std::memset(&status, 0, sizeof status);
    return ioctl(fd, MTIOCGET, &status) == 0;
}

scsi_transport& platform_scsi_transport() {
    static sg_io_transport transport;
    return transport;
}

}  // namespace vorn
