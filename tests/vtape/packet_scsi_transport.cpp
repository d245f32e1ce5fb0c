/*
 * Copies a SCSI request into a zeroed packet, sends it with one ioctl and unpacks status, sense
 * and data into the reply. Nothing is kept between calls. A SCSI error status still returns 0, for
 * the caller to find in reply.status; -1 means a refused request or a failed ioctl.
 */
#include "packet_scsi_transport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>

#include "vtape_ioctl.h"

namespace vtape {

int packet_scsi_transport::execute(int fd, const vorn::scsi_request& request,
                                   vorn::scsi_reply& reply) {
    reply = vorn::scsi_reply{};
    scsi_packet p;
    std::memset(&p, 0, sizeof p);
    if (request.cdb == nullptr || request.cdb_length == 0 || request.cdb_length > sizeof p.cdb ||
        request.data_length > scsi_packet_data_max ||
        (request.data_length > 0 && request.data == nullptr)) {
        errno = EINVAL;
        return -1;
    }
    std::memcpy(p.cdb, request.cdb, request.cdb_length);
    p.cdb_length = static_cast<std::uint8_t>(request.cdb_length);
    // A direction without data, or data without a direction, goes out as no transfer with length
    // 0.
    const bool moves = request.data_length > 0 && request.direction != vorn::scsi_direction::none;
    p.direction = !moves ? 0 : request.direction == vorn::scsi_direction::from_device ? 1 : 2;
    p.data_length = moves ? static_cast<std::uint32_t>(request.data_length) : 0;
    if (p.direction == 2) std::memcpy(p.data, request.data, request.data_length);
    if (ioctl(fd, scsi_packet_request, &p) < 0) return -1;
    reply.status = p.status;
    reply.sense_length = std::min<std::size_t>(p.sense_length, sizeof reply.sense);
    if (reply.sense_length > 0) std::memcpy(reply.sense, p.sense, reply.sense_length);
    if (p.direction == 1) {
        // Bounded by the caller's buffer, whatever length the packet comes back with.
        reply.transferred = std::min<std::size_t>(p.data_length, request.data_length);
        if (reply.transferred > 0) std::memcpy(request.data, p.data, reply.transferred);
    } else if (p.direction == 2) {
        reply.transferred = request.data_length;
    }
    return 0;
}

}  // namespace vtape
