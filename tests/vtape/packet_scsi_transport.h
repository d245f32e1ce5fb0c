// A SCSI transport that reaches the virtual tape through its private ioctl
// (the command and its data inside one fixed-size argument) instead of
// SG_IO. It answers from the same drive as the tape's reads and writes; tests
// that link the archiver's code install it with use_tape_scsi_transport().
#pragma once

#include "scsi_transport.h"

namespace vtape {

class packet_scsi_transport final : public vorn::scsi_transport {
public:
    int execute(int fd, const vorn::scsi_request& request, vorn::scsi_reply& reply) override;
};

}  // namespace vtape
