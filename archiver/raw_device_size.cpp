/*
 * Asks the kernel for a block device's byte count with BLKGETSIZE64; if the ioctl fails, *bytes
 * stays untouched.
 */
#include "raw_device_size.h"

#include <sys/ioctl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include <linux/fs.h>

namespace vorn {

bool platform_device_size(int fd, unsigned long long* bytes) {
    std::uint64_t size = 0;
    if (ioctl(fd, BLKGETSIZE64, &size) != 0) return false;
    *bytes = size;
    return true;
}

}  // namespace vorn
