// The device table (/etc/default/vorn, else /etc/default/tar) and the pipe
// rule.
#pragma once

#include <string>

namespace vorn {

// Looks entry number (0-99) up and appends its device to the run's drives,
// sets the blocking factor and the seeking flag. Ends the run with exit 2
// when the entry is missing or incomplete.
void device_table_entry(int number);

// Parses one device-table line "archive%d=%s %d %s %c" for entry number;
// false when it does not have all five fields.
struct table_line {
    std::string device;
    int blocking_factor = 0;
    std::string volume_word;
    char tape = 0;
};
bool parse_table_line(const std::string& line, int number, table_line& out);

// The pipe rule: when force is set or the archive is a FIFO, the run uses
// a pipe: blocking factor at most 10, volume size and room left rounded
// down to a multiple of 10 blocks.
void apply_pipe_rule(bool force);

}  // namespace vorn
