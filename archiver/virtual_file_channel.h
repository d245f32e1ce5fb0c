// Handing a member's data to an outside program: the channel (a child
// running a shell line, fed through a data pipe into its standard input,
// answering through a report pipe whose write end it inherits), the feeder
// that copies the current member out of the archive, and the two uses of
// vrestore — recreating a virtual file on restore and comparing one with
// the disk on a bit-level verification.
#pragma once

#include <sys/types.h>

#include <string>

#include "extract_data.h"
#include "lzw.h"

namespace vorn {

// Creates the report pipe; the number of its write end (to be written into
// the command, as in vrestore's "-To%d"), or -1.
int report_pipe();

// Starts command through /bin/sh -c with the data pipe as its standard
// input and the report pipe's write end inherited. *report_fd receives the
// report pipe's read end (-1 without a report pipe), *data_fd the data
// pipe's write end. 0, or -1 when the child cannot be started. While the
// channel is open a write to a child that went away is reported, not fatal.
int channel_open(const std::string& command, int* report_fd, int* data_fd);

// Closes the data pipe: the child sees the end of its input.
void channel_end_input();

// Closes what is left open, waits for the child (interrupt, quit and
// hang-up ignored meanwhile) and restores the signal dispositions; the
// child's exit status (0 to 255), or -1.
int channel_close();

// Writes the current member's data, across its extents, to fd in pieces
// of at most 512 bytes. 0, or -1 when a write fails (the rest of the data
// is then skipped).
int feed_member_data(int fd, const member_reader::hooks& hooks = {});

// Starts vrestore (the program path) on leaf, a name in the directory
// dir_fd, with its standard input a pipe; the child runs in that directory
// so the file is made where the restore put its parent, whatever the path
// to it holds. The child's id and *data_fd, or -1 when it cannot start.
pid_t start_vrestore(const std::string& program, int dir_fd, const std::string& leaf, int* data_fd);

// Comparison of a virtual member with the disk file through vrestore -To.
struct virtual_comparison {
    enum outcome_kind { not_started, feed_failed, compared } outcome = not_started;
    long result = 0;        // compared: 0 equal, > 0 kilobyte of the first difference, -1 disk error
};

// Feeds the current member (decoded when decoder is given) to vrestore in
// its comparing form for name. After not_started the member's data is
// still to be skipped; otherwise it has been read.
virtual_comparison compare_virtual_member(const std::string& name, lzw::decompressor* decoder);

}  // namespace vorn
