// Devices on another machine: "host:device" or "user@host:device", reached
// through the remote transfer command (REMOTE_PUT / REMOTE_GET templates,
// else the remote-shell command RCMD, default "rcmd", running dd there).
#pragma once

#include <string>

namespace vorn {

struct remote_name {
    std::string host, user, device;
};

// True when name has the host:device form.
bool split_remote_name(const std::string& name, remote_name& out);

// The shell line that writes (for_writing) or reads the remote device,
// with host and device quoted for the shells they pass through.
// template_text: REMOTE_PUT or REMOTE_GET, or null for the dd default.
std::string remote_command_line(const remote_name& r, bool for_writing, unsigned blocking_factor,
                                const char* template_text, const char* rcmd);

}  // namespace vorn
