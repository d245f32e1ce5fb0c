// The record buffer and the device behind it: every byte of an archive
// passes through here on its way to or from the medium. Appending member
// bytes, writing full records, counting the room left on a volume, reading
// records and handing out 512-byte blocks, the end-of-archive record,
// opening and closing devices and the error handling of each.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "device.h"

namespace vorn {

struct volume_state {
    std::vector<unsigned char> buffer;      // one record
    std::size_t record_bytes = 0;           // blocking factor * 512
    std::size_t pos = 0;                    // write position in the record
    bool record_full = false;
    unsigned next_block = 1;                // 1-based, reading
    std::size_t read_bytes = 0;             // bytes in the record last read (a short last
                                            // record lies at the end of the buffer)

    int current_drive = 0;
    bool two_drives = false;
    std::string device_name;
    int open_flags = 0;
    std::unique_ptr<device> dev;
    std::string command_line;               // of a command-backed device
    bool char_device = false;
    bool pipe_archive = false;
    bool device_seeks = false;              // the open device really seeks
    long long medium_end = -1;              // bytes on the seeking medium being read; -1 not yet known
    std::vector<unsigned char> gathered;    // whole records written, held for one large write to a pipe
    bool gathering_off = false;             // records go out one by one (after a failed large write)
    std::size_t asked_record_bytes = 0;     // the record size asked for before the pipe rule cut it

    unsigned long long room_left = 0;       // blocks
    bool unlimited = true;
    unsigned long long written_this_volume = 0;   // blocks, for the summary
    unsigned long long written_before = 0;        // blocks on earlier volumes
    long long device_pos = 0;               // byte position of the next record
    unsigned volume_number = 1;
    bool split_allowed = true;
    int surprise_retries = 0;
    int short_reads = 0;                    // -1: warning answered
    std::size_t first_short_read = 0;
    bool member_read_error = false;
    bool report_pending = false;            // volume report of the progress line
    bool switching = false;
    bool in_transfer = false;               // waiting for the device to take or give a record
    bool truncate_pending = false;          // a file to replace, not yet emptied (nothing written)
    bool created_file = false;              // the file did not exist before this open
    bool record_written = false;            // since this open
    double transfer_seconds = 0;            // time spent transferring
    time_t segment_start = 0;
};

extern volume_state g_vol;

// Allocates the record buffer for the current blocking factor; false when
// memory is short.
bool allocate_record_buffer();

// Appends n bytes to the output; full records are written on the way.
void put_bytes(const void* data, std::size_t n);
// Appends n zero bytes.
void put_zeros(std::size_t n);
// Zero-fills the record up to the next 512-byte boundary.
void pad_block();
// Hands the full record on to the device and accounts it.
void emit_record();
// Writes the record to the device with the error handling of the medium.
// Records for a pipe, an outside command's stream or a plain file are
// gathered and written in large writes (the stream of bytes is the same)
// where no volume size can end a volume, outside pack mode, double
// buffering and announced splits;
// end_archive and close_volume write what is gathered.
void write_record();
// Writes the gathered records; a write that fails leaves the records from
// the one that failed on to be written one by one, with the error
// handling each would have met.
void write_gathered();
// Writes what is gathered for a plain file (nothing for a pipe). Called
// before every message and before a member's header is built, so that a
// full disk meets the run where writing record by record would have: the
// same member (its header's volume number and position), and the same
// messages before it. errno is kept for the caller.
void write_gathered_to_file();
// Accounts one record against the room left; changes the volume when the
// next record would not fit.
void count_record();
// Writes the end-of-archive block and the last record.
void end_archive();

// Blocks used in the current output record, and blocks still free in it.
unsigned blocks_in_record();
unsigned blocks_free_in_record();

// Reading: the next record, and the next 512-byte block of the input
// (copied, or as a pointer valid until the next record is read).
void read_record();
// On a seeking medium: the bytes on it, found once per volume (into
// g_vol.medium_end); false when the device cannot tell.
bool medium_end_known();
// Reads the next record with its first skip bytes neither read nor copied
// (the device has been moved past them, and the caller passes over them):
// the rest goes to its place in the buffer, and every count and message is
// that of the whole record.
void read_record_skipping(std::size_t skip);
void get_block(unsigned char* destination);
const unsigned char* next_block();

// Opens the named device with open(2) flags; never returns on a final
// failure. Sets the device kind flags and applies the pipe rule.
void open_volume(const std::string& name, int flags);
int close_volume();

// Releases everything and ends the process with status (no summary).
[[noreturn]] void archiver_exit(int status);

// The header rewrite was asked for on a device given as seeking that
// cannot seek.
[[noreturn]] void seek_error();

// The volume offset (volume size - room left) as a size text.
std::string volume_offset_text();

}  // namespace vorn
