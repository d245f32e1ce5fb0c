// The machine's system sequence: "onsite_system" over the domain "system",
// which covers every file below "/" except the kernel's views of itself
// (/proc, /sys) and the names listed in /etc/vorn.exclude. The basic
// schedule, the Volution job and the legacy schedules that backed up the
// whole machine all send their backups there, so an installation makes it
// before it offers any of them.
#pragma once

#include <string>

constexpr const char* SYSTEM_SEQUENCE_NAME = "onsite_system";
constexpr const char* SYSTEM_DOMAIN_NAME = "system";
// The list file of names the system domain leaves out, one a line.
constexpr const char* SYSTEM_EXCLUDE_FILE = "/etc/vorn.exclude";

// "machine:vsequence/onsite_system" and "machine:vdomain/system".
std::string system_sequence_id(const std::string& machine);
std::string system_domain_id(const std::string& machine);

// Stores the machine's system sequence when it has none, with the system
// domain (made with a new domain's defaults when that is not stored either;
// a stored one is kept as it is). A stored sequence is left alone, whatever
// it holds. 0 when the sequence is stored afterwards, 1 when a save
// failed; made receives whether this call stored it.
int make_system_sequence(const std::string& machine, bool& made);
