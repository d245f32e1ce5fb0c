// Virtual (sparse) files: the files named in the VIRTUAL_LIST file are
// archived in the compact form the outside program vback writes (a block
// map and the blocks that hold data) as members of type "v"; restore and
// verification hand that form to the outside program vrestore.
#pragma once

#include <sys/types.h>

#include <string>

namespace vorn {

// The information block vback writes before its stream.
struct vback_info {
    unsigned long datasize = 0;     // bytes of data
    unsigned long mapbits = 0;      // number of map bits (blocks of the file)
    int bsize = 0;                  // block size
};

// Scans an information block ("datasize=..\nmapbits=..\nbsize=..\n");
// false when it holds fewer than the three values.
bool scan_vback_info(const char* text, vback_info* info);

// Bytes of the stream vback writes after its information block.
unsigned long long vback_stream_size(const vback_info& info);

// Share of the file's blocks that hold data, in per cent.
double real_data_percent(const vback_info& info);

// Reads the list file: every line naming an existing regular file becomes
// an entry (keyed by its full device and inode numbers). 0, or -1 when the
// list cannot be read or vback is missing.
int load_virtual_list(const std::string& file);

// At the start of a backup: loads VIRTUAL_LIST when it is set; a failure
// is reported and the backup goes on without virtual files.
void load_virtual_list_from_environment();

// True when the file is an entry of the virtual-file table.
bool virtual_file_listed(dev_t dev, ino_t ino);

// Archives the current entry (g_create) as a virtual member; 1 when it
// could not be archived (the caller counts the error). With compression on
// and a stream of more blocks than the compression limit the stream goes
// through the compressed-member writer; otherwise it is stored as it is
// (cut into announced extents in pack mode). The header's full size is the
// file's own either way.
int archive_virtual_member(const std::string& name);

}  // namespace vorn
