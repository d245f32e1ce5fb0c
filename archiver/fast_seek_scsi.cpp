/*
 * Builds the SCSI commands that the fast seek code and the drive settings use, and sends them
 * through one function, scsi_command. That function returns 0 or -1 and decides whether a failure
 * is reported. Settings are changed by reading the drive's current values, altering the wanted
 * bytes and sending the block back, so the rest stays as the drive had it. Several functions call
 * scsi_ready first to let the drive deliver a pending condition there instead of in the command
 * that matters.
 */
#include "fast_seek_scsi.h"

#include <errno.h>

#include <cstring>

#include "messages.h"
#include "scsi_transport.h"

namespace vorn {

namespace {

constexpr char command_failed[] = "SCSI tape command failed \n";
constexpr char command_error[] = "WARNING: SCSI tape command generated error %d\n";

// The number of coming commands whose failures are not reported; scsi_command counts it down by
// one per call.
int quiet = 0;

// Inquiry fields have a fixed width and are padded, so blanks and zero bytes are removed from the
// end only.
std::string trimmed(const unsigned char* p, std::size_t n) {
    std::string s(reinterpret_cast<const char*>(p), n);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// The 12 bytes of header and block descriptor as MODE SELECT wants them
// back: no mode data length, medium type, write-protect bit or block count.
void prepare_descriptor(unsigned char* d) {
    d[0] = 0;
    d[1] = 0;
    // Clears just the top bit; the other bits of this byte go back as the drive gave them.
    d[2] &= 0x7f;
    d[5] = d[6] = d[7] = 0;
}

int sense_descriptor(int fd, unsigned char* d) {
    const unsigned char cdb[6] = {0x1a, 0, 0, 0, 12, 0};
    // Zeroed first, so bytes the drive does not send read as 0.
    std::memset(d, 0, 12);
    return scsi_command(fd, cdb, sizeof cdb, d, 12, false);
}

}  // namespace

int scsi_command(int fd, const unsigned char* cdb, std::size_t cdb_length, void* data,
                 std::size_t data_length, bool to_device) {
    scsi_request request;
    request.cdb = cdb;
    request.cdb_length = cdb_length;
    request.data = data_length ? data : nullptr;
    request.data_length = data_length;
    request.direction = data_length == 0 ? scsi_direction::none
                        : to_device       ? scsi_direction::to_device
                                          : scsi_direction::from_device;
    scsi_reply reply;
    // Cleared before the command so that the warning below cannot show an error left over from
    // earlier work.
    errno = 0;
    int result = 0;
    if (tape_scsi_transport().execute(fd, request, reply) < 0) {
        if (quiet == 0) error_message("%s", command_failed);
        result = -1;
    } else if (!reply.ok()) {
        // The command was carried out but the drive answered with an error status: the caller gets
        // -1, while a message appears only if errno was set too.
        result = -1;
    }
    if (errno != 0 && quiet == 0) message(command_error, errno);
    errno = 0;
    if (quiet > 0) --quiet;
    return result;
}

int scsi_ready(int fd) {
    const unsigned char cdb[6] = {0, 0, 0, 0, 0, 0};
    // Covers exactly the two commands below. The first may fail merely because the drive reports a
    // pending condition such as a reset or a new tape, so its result is dropped and the second one
    // counts.
    quiet = 2;
    scsi_command(fd, cdb, sizeof cdb, nullptr, 0, false);
    return scsi_command(fd, cdb, sizeof cdb, nullptr, 0, false);
}

int scsi_block_size(int fd, bool& variable, int& length) {
    scsi_ready(fd);
    unsigned char d[12];
    if (sense_descriptor(fd, d) < 0) return -1;
    // Three bytes, highest first: 0x00 0x80 0x00 is 32768. All three zero means variable blocks.
    length = (d[9] << 16) | (d[10] << 8) | d[11];
    variable = length == 0;
    return 0;
}

int scsi_set_block_size(int fd, int length) {
    scsi_ready(fd);
    unsigned char d[12];
    // Read before writing, so the density and the other fields of the descriptor are kept.
    if (sense_descriptor(fd, d) < 0) return -1;
    prepare_descriptor(d);
    // Splits the length the way scsi_block_size puts it together: 32768 becomes 0x00, 0x80, 0x00.
    // A length of 0 selects variable blocks.
    d[9] = static_cast<unsigned char>(length >> 16);
    d[10] = static_cast<unsigned char>(length >> 8);
    d[11] = static_cast<unsigned char>(length);
    const unsigned char cdb[6] = {0x15, 0, 0, 0, 12, 0};
    return scsi_command(fd, cdb, sizeof cdb, d, 12, true);
}

int scsi_inquiry(int fd, std::string& vendor, std::string& product, std::string& revision) {
    scsi_ready(fd);
    unsigned char data[36] = {};
    const unsigned char cdb[6] = {0x12, 0, 0, 0, 36, 0};
    if (scsi_command(fd, cdb, sizeof cdb, data, sizeof data, false) < 0) return -1;
    vendor = trimmed(data + 8, 8);
    product = trimmed(data + 16, 16);
    revision = trimmed(data + 32, 4);
    return 0;
}

int scsi_read_position(int fd, unsigned long& position) {
    std::string vendor, product, revision;
    // The result is not checked: after a failed inquiry vendor is empty, and the command is sent
    // with the bit set.
    scsi_inquiry(fd, vendor, product, revision);
    // Drives of this vendor refuse the block-address-type bit.
    bool plain = vendor.compare(0, 5, "TANDB") == 0;
    const unsigned char cdb[10] = {0x34, static_cast<unsigned char>(plain ? 0 : 1), 0, 0, 0, 0, 0, 0, 0, 0};
    unsigned char data[20] = {};
    if (scsi_command(fd, cdb, sizeof cdb, data, sizeof data, false) < 0) return -1;
    // The position is in bytes 4 to 7, highest first; 0, 0, 1, 44 is 300. The cast keeps the top
    // byte from being shifted into the sign of an int.
    position = (static_cast<unsigned long>(data[4]) << 24) | (data[5] << 16) | (data[6] << 8) | data[7];
    return 0;
}

int scsi_space(int fd, unsigned long n) {
    const unsigned char cdb[6] = {0x11, 0, static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 8),
                                  static_cast<unsigned char>(n), 0};
    return scsi_command(fd, cdb, sizeof cdb, nullptr, 0, false);
}

// On entry n is the room in buffer, on success the length of the page copied there; on failure
// both stay untouched.
int scsi_mode_page(int fd, int page, unsigned char* buffer, std::size_t& n) {
    unsigned char data[255] = {};
    const unsigned char cdb[6] = {0x1a, 0x08, static_cast<unsigned char>(page), 0, 0xff, 0};
    if (scsi_command(fd, cdb, sizeof cdb, data, sizeof data, false) < 0) return -1;
    // The page follows the 4-byte header, or comes 8 bytes later when a block descriptor stands
    // between them.
    std::size_t at = data[3] == 8 ? 12 : 4;
    const unsigned char* p = data + at;
    // The upper two bits are flags, not part of the page number. A drive that answers with another
    // page is treated as a failure, except for 0x3f, which asks for more than one page.
    if (page != 0x3f && (p[0] & 0x3f) != page) return -1;
    // The page's length byte does not count its own first two bytes.
    std::size_t length = static_cast<std::size_t>(p[1]) + 2;
    // The length comes from the drive, so it is checked against both buffers before anything is
    // copied.
    if (at + length > sizeof data || length > n) return -1;
    std::memcpy(buffer, p, length);
    n = length;
    return 0;
}

int scsi_select_page(int fd, const unsigned char* page, std::size_t n) {
    unsigned char data[12 + 255] = {};
    if (n > 255 || sense_descriptor(fd, data) < 0) return -1;
    // The drive's own header and descriptor go in front of the page, so sending a page does not
    // change the block size.
    prepare_descriptor(data);
    std::memcpy(data + 12, page, n);
    const unsigned char cdb[6] = {0x15, 0x10, 0, 0, static_cast<unsigned char>(n + 12), 0};
    return scsi_command(fd, cdb, sizeof cdb, data, n + 12, true);
}

int scsi_get_compression(int fd, bool& on) {
    unsigned char page[255];
    std::size_t n = sizeof page;
    // The compression bit is in the third byte, so a shorter page cannot be used.
    if (scsi_mode_page(fd, 0x0f, page, n) < 0 || n < 3) return -1;
    on = (page[2] & 0x80) != 0;
    return 0;
}

int scsi_set_compression(int fd, bool on) {
    unsigned char page[255];
    std::size_t n = sizeof page;
    if (scsi_mode_page(fd, 0x0f, page, n) < 0 || n < 3) return -1;
    // Drops the flag bits the drive returned beside the page number, which are not meant to be
    // sent back.
    page[0] = 0x0f;
    // Changes the top bit alone: 0x40 becomes 0xc0 when switched on and 0x40 again when switched
    // off.
    page[2] = static_cast<unsigned char>((page[2] & 0x7f) | (on ? 0x80 : 0));
    return scsi_select_page(fd, page, n);
}

}  // namespace vorn
