// Which record groups and names may name a file.
//
// A record of group g and name n lies in <directory>/g/n, so both are parts
// of a path: they must not be able to leave the record directories.
#pragma once

#include <string>

// A safe name: 1 to 255 characters out of letters, digits and "_-.+@,",
// not starting with '.' or '-'. So no "/", no ".." and no blank (the
// registry's scan replies separate fields by blanks).
bool valid_record_name(const std::string& name);
// A safe group: empty, or safe names joined by single '/'.
bool valid_record_group(const std::string& group);
