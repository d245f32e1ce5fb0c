// The platform's own answer to how large a device is (a block device's
// size request); the raw-device code searches for the end of any device
// it does not answer for.
#pragma once

namespace vorn {

// True, with *bytes set, when the platform tells the size of the device
// open on fd.
bool platform_device_size(int fd, unsigned long long* bytes);

}  // namespace vorn
