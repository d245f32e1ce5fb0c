/*
 * Checks a tar archive by hopping from header to header, reading the 512-byte headers and skipping
 * over the data between them, so the cost depends on the number of members rather than their size.
 * Each block is first tested for being all zero, which ends the walk with success, then for its
 * checksum, and only then is its size field trusted to find the next header. The first failure
 * stops the walk and leaves its position and reason in the error text.
 */
#include "dist_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/fdio.h"

namespace {

constexpr off_t BLOCK = 512;
// Fields of a tar header: where they start and how long they are.
constexpr size_t SIZE_AT = 124, SIZE_LEN = 12, CHECKSUM_AT = 148, CHECKSUM_LEN = 8, TYPE_AT = 156;

// An octal field (blanks and NULs around the digits), or a base-256 one
// (first byte with its high bit set) as GNU tar writes large sizes; -1
// when it is neither.
long long number_field(const unsigned char* field, size_t length)
{
    if ((field[0] & 0x80) != 0) {
        // In the base-256 form the bit below the marker is the sign, so six bits of the first byte
        // belong to the value. A field of 0x80, zeros, then 0x01 0x00 reads as 256.
        if ((field[0] & 0x40) != 0)
            return -1;  // negative
        long long value = field[0] & 0x3f;
        for (size_t i = 1; i < length; ++i) {
            // The test comes before the shift, since a larger value would overflow in it.
            if (value > (INT64_MAX >> 8))
                return -1;
            value = (value << 8) | field[i];
        }
        return value;
    }
    size_t i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    long long value = 0;
    bool digits = false;
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value > (INT64_MAX >> 3))
            return -1;
        value = value * 8 + (field[i] - '0');
        digits = true;
    }
    // Anything but padding after the digits spoils the field, so a damaged one is not read as a
    // shorter number. "0000644" and a blank give 420, while "00018" gives -1 because 8 is no octal
    // digit.
    for (; i < length; ++i)
        if (field[i] != ' ' && field[i] != '\0')
            return -1;
    return digits ? value : -1;
}

bool checksum_matches(const unsigned char* header)
{
    const long long stored = number_field(header + CHECKSUM_AT, CHECKSUM_LEN);
    long long sum = 0;
    // The checksum field counts as eight blanks, as the tar format defines the sum. The total is
    // thus at least 256 and can't equal the -1 of an unreadable field.
    for (size_t i = 0; i < static_cast<size_t>(BLOCK); ++i)
        sum += (i >= CHECKSUM_AT && i < CHECKSUM_AT + CHECKSUM_LEN) ? ' ' : header[i];
    return stored == sum;
}

// Members whose size field counts no data blocks.
bool has_no_data(unsigned char type)
{
    // Links, devices, directories and FIFOs have no data after the header, whatever their size
    // field says. Stepping by that size would land past the next header.
    return type == '1' || type == '2' || type == '3' || type == '4' || type == '5' || type == '6';
}

}  // namespace

bool archive_is_complete(const std::string& path, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        error = path + ": " + strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    const off_t length = st.st_size;
    unsigned char header[BLOCK];
    bool complete = false;
    for (off_t at = 0;;) {
        const ssize_t got = pread_full(fd, header, BLOCK, at);
        // An archive that stops exactly at a member's end arrives here with nothing left to read,
        // as does an empty file.
        if (got != BLOCK) {
            error = path + ": ends at byte " + std::to_string(length) + ", before its end-of-archive block";
            break;
        }
        bool zero = true;
        for (unsigned char byte : header)
            zero = zero && byte == 0;
        // This must precede the checksum test, which an all-zero block would fail.
        if (zero) {
            complete = true;
            break;
        }
        if (!checksum_matches(header)) {
            error = path + ": the header at byte " + std::to_string(at) + " is damaged";
            break;
        }
        const long long size = has_no_data(header[TYPE_AT]) ? 0 : number_field(header + SIZE_AT, SIZE_LEN);
        if (size < 0) {
            error = path + ": the header at byte " + std::to_string(at) + " gives no size";
            break;
        }
        // Data is padded to whole blocks: 513 bytes take 2, so the position moves on by 1536 with
        // the header.
        const off_t data_blocks = static_cast<off_t>((size + BLOCK - 1) / BLOCK);
        at += BLOCK + data_blocks * BLOCK;
        if (at > length) {
            error = path + ": the member whose header is at byte " +
                    std::to_string(at - BLOCK - data_blocks * BLOCK) + " is cut short";
            break;
        }
    }
    close(fd);
    return complete;
}
