// The spool pipe's state record: the one block the -e spooler and the later
// -w and -t calls share through the state file P.dat.
//
// The block is 5544 bytes in the machine's native byte order, without a
// header, always read and written whole at offset 0:
//
//   offset width  field
//        0 int32  error            delayed error code (exit status of -w, -t); 0 none
//        4 500    resource         resource argument of -n/-N, NUL-terminated
//      504 int32  report pending   1 when the spooler stored totals to report
//      508 int64  received         bytes read from the pipe
//      516 int64  written          bytes written to the recording program
//      524 int32  burn rate        bytes written per second of recording
//      528 int32  buffer average   average ring fill, percent
//      532 int32  buffer minimum   lowest ring fill, percent (101 never measured)
//      536 5000   message          text of the last error, NUL-terminated
//     5536 int32  media type       command slot of the resource to use
//     5540 int32  volume size      KB; 0 takes the resource's volume size
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t SPOOL_STATE_SIZE = 5544;
// Longest resource argument and message text the record holds (one byte
// of each field stays for the NUL).
constexpr size_t SPOOL_RESOURCE_MAX = 499;
constexpr size_t SPOOL_MESSAGE_MAX = 4999;
// Buffer minimum of a run whose fill was never measured.
constexpr int32_t SPOOL_FILL_UNMEASURED = 101;

struct spool_state {
    int32_t error = 0;
    std::string resource;
    int32_t report_pending = 0;
    int64_t received = 0;
    int64_t written = 0;
    int32_t burn_rate = 0;
    int32_t buffer_average = 0;
    int32_t buffer_minimum = 0;
    std::string message;
    int32_t media_type = 0;
    int32_t volume_size = 0;
};

// The record as its block; texts longer than their field are cut.
void encode_spool_state(const spool_state& state, unsigned char (&block)[SPOOL_STATE_SIZE]);
// The block as a record; a text field without a NUL ends at its width.
spool_state decode_spool_state(const unsigned char (&block)[SPOOL_STATE_SIZE]);
