// The installer's device-selection file: which backup resources and which
// autochanger the administrator picked.
//
// The file holds six lines, each NAME="value":
//   CF_RESMACH1, CF_RESOURCE1, CF_RESMACH2, CF_RESOURCE2, CF_CHGMACH, CF_CHGRESOURCE
// Machine values are host names, "localhost" for the local machine, or "NONE".
#pragma once

#include <string>

// Longest field: a machine:resource text.
constexpr size_t INSTALL_CFG_FIELD_MAX = 499;

// Each field is machine:resource; "NONE:" when nothing is chosen.
struct install_cfg {
    std::string resource1;
    std::string resource2;
    std::string changer;
};

// Writes the record (a resource of the form type!device as the device, the
// local machine as "localhost"). 0, or 1 when the file cannot be written or
// a value cannot be written inside double quotes and read back the same
// (it holds " \ $ ` or a line break); the file is then left as it was.
int write_install_cfg(const install_cfg& record, const std::string& path);

// 0 read, 1 no file (all three fields "NONE:").
int read_install_cfg(install_cfg& record, const std::string& path);

// The file's path from the base configuration: ${VORNHOME}/config/${CFGFILE}
// as the shell gives them after reading /etc/default/vorn.cfg. Empty when
// it cannot be found out; an empty path names no file. The result stays
// valid until the next call.
const std::string& get_install_cfg_path();
