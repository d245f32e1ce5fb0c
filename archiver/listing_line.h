// The listing lines of archive members: the header of a long
// listing, the long listing prefix of one member and the special-entry
// description.
#pragma once

#include <string>

#include "header.h"

namespace vorn {

// "Permiss  Uid/Gid Bytes  Last Modified     Filename" and 76 "=".
void print_listing_header();

// Permissions, ids, size and modification time of a member, in front of
// its name.
std::string long_listing_prefix(const header_fields& f);

// Eleven backspaces and " (kind numbers)" for devices, directories, FIFOs
// and named special files; "" for other members.
std::string special_entry_description(char type, const header_fields& f);

}  // namespace vorn
