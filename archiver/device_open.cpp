// Opening a device by name, and the hook that lets tests put a device
// double in place of what would be opened.
#include <fcntl.h>

#include "device.h"

namespace vorn {

namespace {

device_opener& installed_opener() {
    static device_opener opener;
    return opener;
}

}  // namespace

void set_device_opener(device_opener opener) { installed_opener() = std::move(opener); }

std::unique_ptr<device> open_device(const open_request& request) {
    if (installed_opener()) return installed_opener()(request);
    int fd = ::open(request.name.c_str(), request.flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return make_fd_device(fd, true);
}

}  // namespace vorn
