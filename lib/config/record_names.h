// Which record groups and names there may be, and the file names of records.
//
// A record of group g and name n lies in <directory>/g/<file name of n>, so
// the group and the file name are parts of a path: they must not be able
// to leave the record directories. Groups are the suite's own words and are
// safe file names themselves. Names are what users type in the dialogs;
// the file name is a safe form of the name that reads back as the name.
#pragma once

#include <string>

// Longest record name and longest file name of a record, in bytes.
constexpr size_t RECORD_NAME_MAX = 255;

// A safe file name: 1 to 255 characters out of letters, digits and
// "_-.+@,", not starting with '.' or '-'. So no "/", no ".." and no blank
// (the registry's scan replies separate fields by blanks).
bool safe_record_file_name(const std::string& name);
// A safe group: empty, or safe file names joined by single '/'.
bool valid_record_group(const std::string& group);

// A record name: printable text in UTF-8, blanks and letters of any script
// included, not empty, without control characters and without '/' and ':'
// (they separate the parts of a record id), whose file name is at most
// RECORD_NAME_MAX bytes long.
bool valid_record_name(const std::string& name);

// The file name of a valid record name: every byte outside the safe set,
// a leading '.' or '-', the '.' of a final ".tmp" (the suffix of rewrite
// copies) and '%' itself become '%' and two upper-case hexadecimal digits.
// A name made only of safe characters is its own file name.
std::string record_file_name(const std::string& name);
// The record name a file name stands for: true when file_name is exactly
// record_file_name of a valid name (which goes to name_out).
bool record_name_of_file(const std::string& file_name, std::string& name_out);
