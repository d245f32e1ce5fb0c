// The SCSI side of the virtual tape: answers the command blocks a tape
// drive gets (TEST UNIT READY, INQUIRY, MODE SENSE/SELECT with the block
// descriptor and the data compression page, READ POSITION, SPACE, LOCATE,
// REWIND, REQUEST SENSE) from the same tape_drive the reads and writes use.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tape_drive.h"

namespace vtape {

struct scsi_outcome {
    unsigned char status = 0;           // 0 GOOD, 2 CHECK CONDITION
    std::vector<unsigned char> sense;   // fixed-format sense with CHECK CONDITION
    std::string data_in;                // bytes for the initiator (already cut to its room)
};

struct scsi_identity {
    std::string vendor = "VORNTEST";    // 8 characters in INQUIRY
    std::string product = "VIRTUAL TAPE";
    std::string revision = "0001";
};

class scsi_target {
public:
    scsi_target(tape_drive& drive, scsi_identity identity);

    // data_out: what the initiator sent; data_in_room: the most it takes back.
    scsi_outcome execute(const unsigned char* cdb, std::size_t cdb_length,
                         const unsigned char* data_out, std::size_t data_out_length,
                         std::size_t data_in_room);

    // Every command block received, as lowercase hex bytes separated by blanks.
    const std::vector<std::string>& commands() const { return commands_; }

private:
    scsi_outcome dispatch(const unsigned char* cdb, std::size_t cdb_length,
                          const unsigned char* data_out, std::size_t data_out_length);
    scsi_outcome check(unsigned char key, unsigned char asc, unsigned char ascq,
                       unsigned char flags = 0, long information = 0);
    scsi_outcome inquiry(const unsigned char* cdb);
    scsi_outcome mode_sense(const unsigned char* cdb);
    scsi_outcome mode_select(const unsigned char* cdb, const unsigned char* data, std::size_t n);
    scsi_outcome read_position(const unsigned char* cdb);
    scsi_outcome space(const unsigned char* cdb);
    std::string compression_page() const;

    tape_drive& drive_;
    scsi_identity identity_;
    std::vector<unsigned char> last_sense_;
    std::vector<std::string> commands_;
};

}  // namespace vtape
