// -label: the leading bytes of a medium, where its label member lies.
#include "uci.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The bytes of the label area: the label member's header and its longest
// record, the old binary form of 987 bytes (LABEL_AREA_SIZE of the
// library's label.h).
constexpr size_t LABEL_AREA = 512 + 987;
// A tape gives a whole record per read, so the buffer must hold the largest
// record the caller may have written; larger requests are refused.
constexpr long MAX_RECORD = 64L * 1024 * 1024;

}  // namespace

int uci_label(char** args, int)
{
    const char* device = args[0];
    long eblk, block_size;
    if (!uci_number("-label", "blocking factor", args[1], eblk) ||
        !uci_number("-label", "block size", args[2], block_size))
        return UCI_USAGE;
    long record = LABEL_AREA;
    if (eblk > 0 && eblk <= MAX_RECORD / 512 && eblk * 512 > record)
        record = eblk * 512;
    if (block_size > record && block_size <= MAX_RECORD)
        record = block_size;

    int fd = open(device, O_RDONLY);
    if (fd < 0) {
        fprintf(stderr, "vorn.uci: -label %s: %s\n", device, strerror(errno));
        return UCI_FAILED;
    }
    std::vector<char> buffer(static_cast<size_t>(record));
    size_t got = 0;
    // One read takes a tape record; files and disks may need more to fill
    // the label area.
    while (got < LABEL_AREA) {
        ssize_t n = read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int error = errno;
            close(fd);
            if (got > 0)
                break;
            fprintf(stderr, "vorn.uci: -label %s: %s\n", device, strerror(error));
            return UCI_FAILED;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (got == 0) {
        fprintf(stderr, "vorn.uci: -label %s: nothing to read\n", device);
        return UCI_FAILED;
    }
    return fwrite(buffer.data(), 1, got, stdout) == got && fflush(stdout) == 0 ? UCI_OK : UCI_FAILED;
}
