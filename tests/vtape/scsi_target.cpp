/*
 * Runs SCSI command blocks against a tape_drive shared with the reads and writes. execute() logs
 * the block, lets dispatch() choose a handler and cuts the answer to the initiator's room.
 * Failures are built by check(), which also keeps their sense in last_sense_ until REQUEST SENSE
 * collects it or another command ends GOOD. Position, block size and compression are not stored
 * here but asked of the drive each time.
 */
#include "scsi_target.h"

#include <algorithm>
#include <cstdio>
#include <sys/mtio.h>

namespace vtape {

namespace {

// Status bytes and sense keys used here.
constexpr unsigned char good = 0x00;
constexpr unsigned char check_condition = 0x02;
constexpr unsigned char no_sense = 0x0;
constexpr unsigned char not_ready = 0x2;
constexpr unsigned char medium_error = 0x3;
constexpr unsigned char illegal_request = 0x5;
constexpr unsigned char blank_check = 0x8;
// These flags share sense byte 2 with the key, so check() can OR them together.
constexpr unsigned char sense_filemark = 0x80;
constexpr unsigned char sense_eom = 0x40;

constexpr unsigned char compression_page_code = 0x0f;
constexpr unsigned char all_pages = 0x3f;
constexpr unsigned char density_code = 0x44;

// Fields of several bytes are big-endian: 00 02 00 reads as 512.
unsigned get24(const unsigned char* p) { return (p[0] << 16) | (p[1] << 8) | p[2]; }
unsigned long get32(const unsigned char* p) {
    // The top byte is widened before the shift; as an int, 0x80 or more would run into the sign
    // bit.
    return (static_cast<unsigned long>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
void put24(std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>(v >> 16);
    s[at + 1] = static_cast<char>(v >> 8);
    s[at + 2] = static_cast<char>(v);
}
void put32(std::string& s, std::size_t at, unsigned long v) {
    s[at] = static_cast<char>(v >> 24);
    put24(s, at + 1, static_cast<unsigned>(v & 0xffffff));
}
// The result has exactly WIDTH characters, cut or filled with blanks, so inquiry() can replace a
// field without moving those behind it.
std::string padded(const std::string& text, std::size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

}  // namespace

// The drive is held by reference and must outlive the target.
scsi_target::scsi_target(tape_drive& drive, scsi_identity identity)
    : drive_(drive), identity_(std::move(identity)) {}

scsi_outcome scsi_target::execute(const unsigned char* cdb, std::size_t cdb_length,
                                  const unsigned char* data_out, std::size_t data_out_length,
                                  std::size_t data_in_room) {
    std::string hex;
    for (std::size_t i = 0; i < cdb_length; ++i) {
        // Room for a blank, two digits and the terminating null.
        char b[4];
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", cdb[i]);
        hex += b;
    }
    commands_.push_back(hex);
    // An empty block is turned away here because dispatch() reads cdb[0] at once.
    scsi_outcome out = cdb_length == 0 ? check(illegal_request, 0x20, 0)
                                       : dispatch(cdb, cdb_length, data_out, data_out_length);
    if (out.data_in.size() > data_in_room) out.data_in.resize(data_in_room);
    // REQUEST SENSE is left out because dispatch() has already cleared the sense for it.
    if (out.status == good && cdb_length > 0 && cdb[0] != 0x03) last_sense_.clear();
    return out;
}

scsi_outcome scsi_target::check(unsigned char key, unsigned char asc, unsigned char ascq,
                                unsigned char flags, long information) {
    scsi_outcome out;
    out.status = check_condition;
    out.sense.assign(18, 0);
    // Information of 3 gives 0xf0 here and 00 00 00 03 in bytes 3 to 6; with 0 the byte is 0x70
    // and the field is marked not valid.
    out.sense[0] = 0x70 | (information != 0 ? 0x80 : 0);  // current error, information valid
    out.sense[2] = static_cast<unsigned char>(key | flags);
    const unsigned long info = static_cast<unsigned long>(information);
    out.sense[3] = static_cast<unsigned char>(info >> 24);
    out.sense[4] = static_cast<unsigned char>(info >> 16);
    out.sense[5] = static_cast<unsigned char>(info >> 8);
    out.sense[6] = static_cast<unsigned char>(info);
    // Counts the bytes that follow: 8 + 10 = 18, the size assigned above.
    out.sense[7] = 10;
    out.sense[12] = asc;
    out.sense[13] = ascq;
    last_sense_ = out.sense;
    return out;
}

scsi_outcome scsi_target::dispatch(const unsigned char* cdb, std::size_t cdb_length,
                                   const unsigned char* data_out, std::size_t data_out_length) {
    const unsigned char op = cdb[0];
    if (op == 0x03) {  // REQUEST SENSE: the sense of the last failed command
        scsi_outcome out;
        out.data_in.assign(last_sense_.begin(), last_sense_.end());
        // With no sense kept, the answer is a well-formed block with key 0, not an empty one.
        if (out.data_in.empty()) {
            out.data_in.assign(18, '\0');
            out.data_in[0] = 0x70;
            out.data_in[7] = 10;
        }
        // The sense counts as collected even if the allocation length cuts it short.
        out.data_in.resize(std::min<std::size_t>(out.data_in.size(), cdb[4]));
        last_sense_.clear();
        return out;
    }
    // Answered, like REQUEST SENSE, before the test for a medium, so an empty drive can still be
    // identified and asked why it refused a command.
    if (op == 0x12) return inquiry(cdb);
    if (!drive_.loaded()) return check(not_ready, 0x3a, 0x00);  // medium not present
    // Opcodes below 0x20 have six-byte blocks, LOCATE and READ POSITION ten. The handlers below
    // rely on this test and do not check the block's length themselves.
    const std::size_t need = op < 0x20 ? 6 : 10;
    if (cdb_length < need) return check(illegal_request, 0x24, 0x00);
    switch (op) {
    case 0x00:  // TEST UNIT READY
        return {};
    case 0x01:  // REWIND
        drive_.locate(0);
        return {};
    case 0x11:
        return space(cdb);
    case 0x15:
        return mode_select(cdb, data_out, data_out_length);
    case 0x1a:
        return mode_sense(cdb);
    case 0x2b:  // LOCATE(10): block address in bytes 3-6
        if (drive_.locate(get32(cdb + 3)) != 0) return check(blank_check, 0x00, 0x05);
        return {};
    case 0x34:
        return read_position(cdb);
    default:
        return check(illegal_request, 0x20, 0x00);  // invalid command operation code
    }
}

scsi_outcome scsi_target::inquiry(const unsigned char* cdb) {
    if (cdb[1] & 0x01) return check(illegal_request, 0x24, 0x00);  // no vital product pages
    scsi_outcome out;
    std::string& d = out.data_in;
    d.assign(36, '\0');
    d[0] = 0x01;  // sequential-access device
    d[1] = static_cast<char>(0x80);  // removable medium
    d[2] = 0x05;
    d[3] = 0x02;
    // Additional length: the 36 bytes less the first five. It is set before the cut below, so a
    // short answer still tells the full size.
    d[4] = 31;
    d.replace(8, 8, padded(identity_.vendor, 8));
    d.replace(16, 16, padded(identity_.product, 16));
    d.replace(32, 4, padded(identity_.revision, 4));
    d.resize(std::min<std::size_t>(d.size(), cdb[4]));
    return out;
}

std::string scsi_target::compression_page() const {
    std::string p(16, '\0');
    p[0] = compression_page_code;
    // Page length without the two header bytes: 16 - 2.
    p[1] = 14;
    p[2] = static_cast<char>((drive_.compression() ? 0x80 : 0) | 0x40);  // DCE, DCC (capable)
    p[3] = static_cast<char>(0x80);  // DDE: decompression on
    put32(p, 4, 1);                  // algorithm numbers
    put32(p, 8, 1);
    return p;
}

scsi_outcome scsi_target::mode_sense(const unsigned char* cdb) {
    const bool no_descriptors = (cdb[1] & 0x08) != 0;
    const unsigned char page = cdb[2] & 0x3f;
    std::string pages;
    // Asking for all pages gives the compression page too, as it is the only one; page 0 gives
    // just the header and the descriptor.
    if (page == compression_page_code || page == all_pages) pages = compression_page();
    else if (page != 0) return check(illegal_request, 0x24, 0x00);
    scsi_outcome out;
    std::string& d = out.data_in;
    d.assign(4, '\0');
    d[2] = static_cast<char>(0x10 | (drive_.write_protected() ? 0x80 : 0));  // buffered; WP
    if (!no_descriptors) {
        d[3] = 8;
        std::string desc(8, '\0');
        desc[0] = density_code;
        put24(desc, 5, drive_.block_size());
        d += desc;
    }
    d += pages;
    // The length byte does not count itself: 4 + 8 + 16 = 28 bytes give 27. It is taken before the
    // cut, so the initiator learns how much there was.
    d[0] = static_cast<char>(d.size() - 1);
    d.resize(std::min<std::size_t>(d.size(), cdb[4]));
    return out;
}

scsi_outcome scsi_target::mode_select(const unsigned char* cdb, const unsigned char* data,
                                      std::size_t n) {
    const std::size_t length = cdb[4];
    // An empty parameter list is valid and changes nothing.
    if (length == 0) return {};
    if (data == nullptr || n < length || length < 4) return check(illegal_request, 0x1a, 0x00);
    const std::size_t descriptors = data[3];
    if (descriptors != 0 && descriptors != 8) return check(illegal_request, 0x26, 0x00);
    if (4 + descriptors > length) return check(illegal_request, 0x1a, 0x00);
    // Check everything before changing anything.
    unsigned new_size = drive_.block_size();
    if (descriptors == 8) {
        // The block length is in bytes 5 to 7 of the descriptor, which follows the four-byte
        // header.
        new_size = get24(data + 4 + 5);
        if (new_size > max_record) return check(illegal_request, 0x26, 0x00);
    }
    // Stays -1 when the list has no compression page, and the drive's setting is then left alone.
    int new_compression = -1;
    std::size_t at = 4 + descriptors;
    while (at < length) {
        if (at + 2 > length) return check(illegal_request, 0x1a, 0x00);
        const unsigned char code = data[at] & 0x3f;
        // The page's own length leaves out its two header bytes. A list of 28 bytes with a
        // descriptor starts its page at 12, and 14 + 2 brings at to 28, the end.
        const std::size_t page_length = data[at + 1] + 2u;
        if (at + page_length > length) return check(illegal_request, 0x1a, 0x00);
        // At least four bytes are required, so the flag byte read next lies inside the page.
        if (code != compression_page_code || page_length < 4) return check(illegal_request, 0x26, 0x00);
        new_compression = (data[at + 2] & 0x80) != 0;
        at += page_length;
    }
    // Reached only when the whole list has passed, so a refused list leaves both settings as they
    // were.
    drive_.set_block_size(new_size);
    if (new_compression >= 0) drive_.set_compression(new_compression != 0);
    return {};
}

scsi_outcome scsi_target::read_position(const unsigned char* cdb) {
    // The mask lets service actions 0 and 1 through and refuses the others.
    if ((cdb[1] & 0x1e) != 0) return check(illegal_request, 0x24, 0x00);  // short form only
    scsi_outcome out;
    std::string& d = out.data_in;
    d.assign(20, '\0');
    const std::uint64_t pos = drive_.position();
    d[0] = static_cast<char>((pos == 0 ? 0x80 : 0) | (drive_.at_early_warning() ? 0x40 : 0));
    // First and last block location are the same, which tells the initiator that no blocks wait in
    // a buffer.
    put32(d, 4, static_cast<unsigned long>(pos));
    put32(d, 8, static_cast<unsigned long>(pos));
    return out;
}

scsi_outcome scsi_target::space(const unsigned char* cdb) {
    const unsigned code = cdb[1] & 0x07;
    long count = static_cast<long>(get24(cdb + 2));
    // A negative count spaces backwards: ff ff ff is 16777215, and less 16777216 that makes -1.
    if (count & 0x800000) count -= 0x1000000;  // 24-bit two's complement
    long residual = 0;
    tape_drive::space_stop stop;
    if (code == 0) stop = drive_.space_records(count, residual);
    else if (code == 1) stop = drive_.space_marks(count, residual);
    else if (code == 3) {
        // Code 3 goes to the end of the data; the count plays no part.
        drive_.mt_operation(MTEOM, 1);
        return {};
    } else return check(illegal_request, 0x24, 0x00);
    // Stopping early is a CHECK CONDITION even where the key is no_sense: the flag and additional
    // codes tell what was met, and the residual travels as information.
    switch (stop) {
    case tape_drive::space_stop::none:
        return {};
    case tape_drive::space_stop::file_mark:
        return check(no_sense, 0x00, 0x01, sense_filemark, residual);
    case tape_drive::space_stop::end_of_data:
        return check(blank_check, 0x00, 0x05, 0, residual);
    case tape_drive::space_stop::beginning:
        return check(no_sense, 0x00, 0x04, sense_eom, residual);
    }
    return check(medium_error, 0x00, 0x00);
}

}  // namespace vtape
