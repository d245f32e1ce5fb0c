// The distribution archive as a whole: whether it is all there before any
// of it is installed. tar itself takes an archive that ends within a
// block after a header, or at a member's end, for a complete one.
#pragma once

#include <string>

// True when path is a tar archive whose every header is sound (its
// checksum), whose every member's data is there in full and which ends
// with an end-of-archive block; else false, with where and why in error.
bool archive_is_complete(const std::string& path, std::string& error);
