// Hard links: the first archived name of every file with more than one
// link, keyed by the file's full device and inode numbers.
#pragma once

#include <sys/types.h>

#include <string>

namespace vorn {

// 0: first name (archive the data), 1: a later name (header only, the
// link name is in *first_name), 2: a later name whose first name is too
// long to be a link name.
int findlink(dev_t dev, ino_t ino, nlink_t links, const std::string& name, std::string* first_name);

// True when the map holds the file (its next name will be a link).
bool link_known(dev_t dev, ino_t ino);

// Removes the file's entry; true when one was removed.
bool forget_link(dev_t dev, ino_t ino);

// "Unresolved links" for every file still in the map, newest first.
void report_unresolved_links();

}  // namespace vorn
