/*
 * Wraps one tape device descriptor and asks the drive about itself in two ways: through the
 * magnetic tape ioctls for status and tape operations, and through SCSI commands for identity,
 * compression and partition. One of the two open methods has to succeed first; until then fd_ is
 * negative and the other methods return false. The object owns the descriptor, closing it on
 * destruction and before another open. The SCSI methods share the scsi helper, which reports
 * success only when both the transport and the drive's reply are good.
 */
#include "drive.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mtio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "scsi_transport.h"

namespace vorn_outside {
namespace {

constexpr unsigned char COMPRESSION_PAGE = 0x0f;
// Mode parameter header (4 bytes) and one block descriptor (8 bytes).
constexpr unsigned MODE_HEADER = 12;

// INQUIRY text fields have a fixed width and are padded at the end, so "ABC" in a field of 8 bytes
// comes back as 3 characters.
std::string trimmed(const unsigned char* p, std::size_t n) {
    std::string s(reinterpret_cast<const char*>(p), n);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

}  // namespace

tape_link::~tape_link() {
    if (fd_ >= 0) close(fd_);
}

bool tape_link::open(const std::string& node, bool for_changes) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    int fd = -1;
    // O_NONBLOCK lets the open succeed while no tape is loaded, so that status can report this.
    if (for_changes) fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // Also the fallback when the read-write open was refused, for example on a write-protected
    // tape; true therefore does not promise that writing is possible.
    if (fd < 0) fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (!vorn::is_tape_drive(fd)) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool tape_link::open_for_data(const std::string& node, bool for_writing) {
    if (fd_ >= 0) close(fd_);
    // Unlike open, this neither uses O_NONBLOCK nor falls back to read-only: a caller that wants
    // to write gets a writable descriptor or false.
    fd_ = ::open(node.c_str(), (for_writing ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (fd_ >= 0 && !vorn::is_tape_drive(fd_)) {
        close(fd_);
        fd_ = -1;
    }
    return fd_ >= 0;
}

bool tape_link::status(drive_status& out) const {
    mtget st;
    std::memset(&st, 0, sizeof st);
    if (fd_ < 0 || ioctl(fd_, MTIOCGET, &st) != 0) return false;
    out.loaded = GMT_ONLINE(st.mt_gstat) && !GMT_DR_OPEN(st.mt_gstat);
    out.write_protected = GMT_WR_PROT(st.mt_gstat) != 0;
    // mt_dsreg packs the block size together with the density, so the size has to be masked out
    // and shifted down. Zero means variable block size.
    out.block_size = static_cast<long>((static_cast<unsigned long>(st.mt_dsreg) & MT_ST_BLKSIZE_MASK) >>
                                       MT_ST_BLKSIZE_SHIFT);
    out.file_number = st.mt_fileno;
    out.block_number = st.mt_blkno;
    return true;
}

bool tape_link::operation(int op, long count) const {
    mtop request;
    request.mt_op = static_cast<short>(op);
    request.mt_count = static_cast<int>(count);
    return fd_ >= 0 && ioctl(fd_, MTIOCTOP, &request) == 0;
}

bool tape_link::scsi(const unsigned char* cdb, unsigned cdb_length, void* data, unsigned length,
                     bool to_device) const {
    if (fd_ < 0) return false;
    vorn::scsi_request request;
    request.cdb = cdb;
    request.cdb_length = cdb_length;
    // A command without data gets a null buffer and direction none, whatever the caller passed for
    // data and to_device.
    request.data = length ? data : nullptr;
    request.data_length = length;
    request.direction = length == 0 ? vorn::scsi_direction::none
                        : to_device ? vorn::scsi_direction::to_device
                                    : vorn::scsi_direction::from_device;
    vorn::scsi_reply reply;
    return vorn::tape_scsi_transport().execute(fd_, request, reply) == 0 && reply.ok();
}

bool tape_link::identity(drive_identity& out) const {
    unsigned char data[36] = {};
    const unsigned char cdb[6] = {0x12, 0, 0, 0, sizeof data, 0};
    if (!scsi(cdb, sizeof cdb, data, sizeof data, false)) return false;
    out.device_type = data[0] & 0x1f;
    out.scsi_level = data[2] & 0x07;
    out.vendor = trimmed(data + 8, 8);
    out.product = trimmed(data + 16, 16);
    out.revision = trimmed(data + 32, 4);
    return true;
}

bool tape_link::compression(bool& on) const {
    unsigned char data[MODE_HEADER + 16] = {};
    const unsigned char cdb[6] = {0x1a, 0, COMPRESSION_PAGE, 0, sizeof data, 0};
    if (!scsi(cdb, sizeof cdb, data, sizeof data, false)) return false;
    // data[3] is the length of the block descriptors between the 4-byte header and the page: 8
    // puts the page at 12, 0 puts it at 4. The test below keeps page[2] inside the 28-byte buffer.
    const unsigned at = 4u + data[3];
    if (at + 3 > sizeof data || (data[at] & 0x3f) != COMPRESSION_PAGE) return false;
    const unsigned char* page = data + at;
    on = (page[2] & 0x80) != 0;
    return true;
}

bool tape_link::set_compression(bool on) const {
    unsigned char data[MODE_HEADER + 16] = {};
    const unsigned char sense[6] = {0x1a, 0, COMPRESSION_PAGE, 0, sizeof data, 0};
    // The current page is read first so that only the compression bit changes. Exactly one block
    // descriptor is required because the page is taken at the fixed offset MODE_HEADER.
    if (!scsi(sense, sizeof sense, data, sizeof data, false) || data[3] != 8) return false;
    unsigned char* page = data + MODE_HEADER;
    // page[1] does not count the first two bytes of the page: a value of 14 gives 16 bytes, which
    // with the 12 before them just fill the buffer.
    const unsigned page_length = page[1] + 2u;
    if ((page[0] & 0x3f) != COMPRESSION_PAGE || MODE_HEADER + page_length > sizeof data) return false;
    // MODE SELECT takes the header back without data length, medium type,
    // write-protect bit and block count, and the page without its saveable bit.
    data[0] = data[1] = 0;
    data[2] &= 0x7f;
    data[5] = data[6] = data[7] = 0;
    page[0] &= 0x3f;
    // Replaces the top bit alone and keeps the other seven as the drive reported them.
    page[2] = static_cast<unsigned char>((page[2] & 0x7f) | (on ? 0x80 : 0));
    const unsigned length = MODE_HEADER + page_length;
    const unsigned char select[6] = {0x15, 0x10, 0, 0, static_cast<unsigned char>(length), 0};
    return scsi(select, sizeof select, data, length, true);
}

bool tape_link::partition(long& out) const {
    unsigned char data[20] = {};
    const unsigned char cdb[10] = {0x34, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (!scsi(cdb, sizeof cdb, data, sizeof data, false)) return false;
    out = data[1];
    return true;
}

}  // namespace vorn_outside
