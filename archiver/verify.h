// Bit-level verification (key letters TT): every selected member is
// compared byte for byte with the file of the same name on disk — plain
// members record by record, compressed members by decoding them against
// the disk file. Each member gets a mark ("<V>" when it matches); every
// difference is written with its details to the change file
// (CHANGEDIR/CHANGEFILE, default /tmp/ChangedFiles).
#pragma once

#include <string>
#include <vector>

namespace vorn {

// Runs the verification over the open archive and returns its result
// code: 13 names not found, nothing checked or bad archive data; 14 byte
// differences; 3 bad media met in error-recovery mode. A verification
// that passes ends the process itself with 0, or 6 after disk read errors.
int verify_archive(const std::vector<std::string>& names);

// The kilobyte a difference lies in, as the change file reports it: the
// disk position after the 512-byte piece holding byte `offset` (capped at
// `end`, the bytes the disk file had), in kilobytes rounded up.
double difference_kilobyte(unsigned long long offset, unsigned long long end);

}  // namespace vorn
