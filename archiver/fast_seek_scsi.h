// The tape drive's SCSI commands the archiver uses: readiness, block size
// (query and set), inquiry, read position, space over blocks, mode pages
// and hardware compression. Each builds its command block and goes through
// the tape's SCSI transport (scsi_transport.h); each returns 0 or -1.
//
// Failures are reported on the message stream, except while the quiet
// count is positive: the readiness test sets it to 2, so that a drive that
// is not there does not fill the output with errors.
#pragma once

#include <cstddef>
#include <string>

namespace vorn {

// One command on descriptor fd: cdb of cdb_length bytes, data of
// data_length bytes moving to the device when to_device is set.
int scsi_command(int fd, const unsigned char* cdb, std::size_t cdb_length, void* data,
                 std::size_t data_length, bool to_device);

// TEST UNIT READY, sent twice; the second answer counts.
int scsi_ready(int fd);
// The block length of the block descriptor; variable = (length == 0).
int scsi_block_size(int fd, bool& variable, int& length);
// Sets the block length (0 = variable blocks).
int scsi_set_block_size(int fd, int length);
// Vendor, product and revision, trailing blanks removed.
int scsi_inquiry(int fd, std::string& vendor, std::string& product, std::string& revision);
// The drive's block position.
int scsi_read_position(int fd, unsigned long& position);
// Spaces forward over n blocks (n below 2^23).
int scsi_space(int fd, unsigned long n);
// Mode page page (0x3f: whatever comes first) into buffer (at most n
// bytes); its length is put in n.
int scsi_mode_page(int fd, int page, unsigned char* buffer, std::size_t& n);
// Writes a mode page of n bytes back.
int scsi_select_page(int fd, const unsigned char* page, std::size_t n);
// Hardware compression of the data compression page.
int scsi_get_compression(int fd, bool& on);
int scsi_set_compression(int fd, bool on);

}  // namespace vorn
