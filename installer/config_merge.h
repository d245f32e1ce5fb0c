// The configuration merge: a new release brings its versions of the
// standard records as records of the group "incoming", each naming the
// live record it stands for:
//
//   INCOMING_GROUP     group of the live record
//   INCOMING_NAME      its name
//   INCOMING_ORIGNAME  name of its copy in the group "original"
//
// The merge is three-way: a live value takes the new release's value only
// where it still equals the value the previous release delivered (kept in
// the original copy), so what the administrator changed stays. The
// original copy always takes the new values. The incoming file then
// replaces the live file and is rewritten with the merged values, so that
// the new release's comments and line order are kept. Trace lines go to
// standard error.
#pragma once

#include <string>

class pconfig;

// Merges every incoming record; 0. The incoming records stay (see dip).
int pcmerge();
// Merges one incoming record; 0.
int merge_one(pconfig* incoming);
// VDOM_EXCLUDE of the record without the words "/proc" and "./proc",
// joined by single blanks.
void fix_domain_excludes(pconfig* record);
// Destroys every incoming record (their files go); 0.
int dip();
// Both missing, or both present and equal.
bool same_value(const char* a, const char* b);
// Appends line and a newline to the text file unless a line of it equals
// line (a file that cannot be read counts as one without it).
void append_line_if_absent(const std::string& path, const std::string& line);
