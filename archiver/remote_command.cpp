/*
 * Takes remote device names apart and builds the shell line that moves their data, from the
 * caller's template or, without one, from a default that runs dd on the other machine.
 */
#include "remote_command.h"

#include <cstdio>

#include "shell_quote.h"

namespace vorn {

bool split_remote_name(const std::string& name, remote_name& out) {
    // The first colon divides the name, so later colons and any '@' behind it stay in the device:
    // "op@h:/dev/x:1" gives user "op", host "h", device "/dev/x:1". Without a colon, out is left
    // untouched.
    std::string::size_type colon = name.find(':');
    if (colon == std::string::npos) return false;
    std::string host = name.substr(0, colon);
    out.device = name.substr(colon + 1);
    std::string::size_type at = host.find('@');
    if (at != std::string::npos) {
        out.user = host.substr(0, at);
        host = host.substr(at + 1);
    } else {
        out.user.clear();
    }
    out.host = host;
    return true;
}

// Only "%s" placeholders are replaced: the first by the host, the second by
// the device; every other character is copied.
static std::string fill_template(const char* text, const std::string& host, const std::string& dev) {
    std::string out;
    int filled = 0;
    for (const char* p = text; *p; ++p) {
        // A third "%s" is copied as text. Inserted values go straight to the result and are not
        // scanned again, so a "%s" inside the host is not replaced by the device.
        if (p[0] == '%' && p[1] == 's' && filled < 2) {
            out += filled == 0 ? host : dev;
            ++filled;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string remote_command_line(const remote_name& r, bool for_writing, unsigned blocking_factor,
                                const char* template_text, const char* rcmd) {
    std::string host = shell_word(r.host);
    std::string dev = remote_shell_word(r.device);
    if (template_text) return fill_template(template_text, host, dev);
    std::string user_words = r.user.empty() ? "" : "-l " + shell_word(r.user);
    char kb[32];
    // Integer division: a factor of 20 gives "10k", used as obs when writing and as ibs when
    // reading.
    std::snprintf(kb, sizeof kb, "%u", blocking_factor / 2);
    std::string transfer = rcmd ? rcmd : "rcmd";
    if (for_writing)
        return transfer + " " + host + " " + user_words + "    dd of=" + dev + " obs=" + kb + "k ibs=8k 2>/dev/null ";
    return transfer + " " + host + " " + user_words + "    dd if=" + dev + " obs=8k ibs=" + kb + "k 2>/dev/null ";
}

}  // namespace vorn
