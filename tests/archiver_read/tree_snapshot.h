// What a restore must reproduce of a tree, one line per entry, so that two
// trees compare as two texts and a difference shows as a line.
#pragma once

#include <string>

namespace read_test {

// Every entry below root (root itself left out), sorted by path: type,
// mode, owner, group, modification time, size, a digest of the contents,
// the symbolic-link target and, for names sharing one inode, the first
// such name.
std::string snapshot(const std::string& root);

// Runs a shell line and fails the test when it does not exit 0.
void must(const std::string& line);

}  // namespace read_test
