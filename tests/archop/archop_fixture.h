// What the operation tests share: a named domain of a machine, kept in
// memory, with the variables a test gives; the summary lines of an entry.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "records/vdomain.h"
#include "summary/vorn_summary.h"
#include "testsupport.h"

namespace optest {

inline const std::string BIN = "/usr/lib/vorn/bin/";
inline const std::string DEFAULTS = "/usr/lib/vorn/system/pconfig/defaults/";

inline vdomain* domain_on(const std::string& machine, const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& values) {
    vdomain* d = vdomain::get_vdomain((machine + ":vdomain/" + name).c_str());
    for (const auto& [k, v] : values) d->set_value(k.c_str(), v.c_str());
    return d;
}

inline std::string details(const vorn_summary& s, int entry = 0) {
    return entry < s.entry_count() ? s.get_entry(entry).details : "";
}

// A script that appends its words to log and exits with status.
inline void script(const std::string& path, const std::string& log, int status) {
    vorntest::write_file(path, "#!/bin/sh\necho \"$*\" >> " + log + "\nexit " + std::to_string(status) + "\n", 0755);
}

}  // namespace optest
