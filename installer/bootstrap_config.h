// The bootstrap configuration file: the suite's base configuration, a
// Bourne-shell file of assignments that every program of the suite reads
// at start-up (through `vorn.uci -basecfg`). The installer writes it as
// BOOTSTRAP_CONFIG_FILE; the set-up script puts it in place as
// /etc/default/vorn.cfg. Every installation writes it anew.
#pragma once

#include <string>

constexpr const char* BOOTSTRAP_CONFIG_FILE = "/usr/lib/vorn/bin/vorn.cfg";
// Its first line names the machine for MACHINE.
constexpr const char* MACHINE_NAME_FILE = "/usr/lib/vorn/config/vorn.mach";

// The text of the file for this machine name and expr program. The name
// is written in double quotes with \ " $ ` escaped, so that a shell and
// vorn.uci read back exactly the name.
std::string bootstrap_config_text(const std::string& machine, const std::string& expr_program);
// The first executable of /usr/lib/vorn/bin/vorn.expr and /usr/ucb/expr,
// else "expr".
std::string find_expr_program();
// Writes the file (owner root, mode 0755): 0, or 1 when it cannot be
// created.
int write_bootstrap_config();
