// Choice of the SCSI transport (the platform's unless a test replaced it).
#include "scsi_transport.h"

namespace vorn {

scsi_transport& platform_scsi_transport();  // scsi_transport_sg.cpp

namespace {
scsi_transport* replacement = nullptr;
}

scsi_transport& tape_scsi_transport() {
    return replacement ? *replacement : platform_scsi_transport();
}

void use_tape_scsi_transport(scsi_transport* transport) { replacement = transport; }

}  // namespace vorn
