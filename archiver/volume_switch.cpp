#include "volume_switch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "member_split.h"
#include "messages.h"
#include "replies.h"
#include "run_state.h"
#include "shell_quote.h"
#include "volume.h"

namespace vorn {

namespace {

// "%t" becomes the device name (quoted when it holds shell characters),
// "%v" the volume just finished; at most 1023 characters.
std::string expand_switch_cmd(const char* tmpl) {
    std::string out;
    for (const char* p = tmpl; *p && out.size() < 1023; ++p) {
        if (p[0] == '%' && p[1] == 't') {
            out += shell_word(g_vol.device_name);
            ++p;
        } else if (p[0] == '%' && p[1] == 'v') {
            out += std::to_string(g_vol.volume_number);
            ++p;
        } else {
            out += *p;
        }
    }
    if (out.size() > 1023) out.resize(1023);
    return out;
}

// Prints the change prompt; false when no answer is needed (the second
// drive takes over automatically).
bool volume_prompt() {
    unsigned v = g_vol.volume_number;
    if (g_vol.two_drives && g_vol.current_drive == 1) {
        message(msg::automatic_switch, static_cast<int>(v + 1), g_vol.device_name.c_str());
        return false;
    }
    if (g_vol.two_drives)
        message(msg::remove_volumes, static_cast<int>(v - 1), static_cast<int>(v), static_cast<int>(v + 1),
                static_cast<int>(v + 2));
    else
        message(msg::remove_volume, static_cast<int>(v), static_cast<int>(v + 1));
    flush_messages();
    return true;
}

}  // namespace

void next_volume() {
    g_vol.switching = true;
    time_t now = std::time(nullptr);
    g_vol.transfer_seconds += static_cast<double>(now - g_vol.segment_start);

    bool continuation = false;
    if (g_run.create && g_run.seeking && g_vol.device_seeks && g_vol.split_allowed) {
        continuation = end_member_extent();
        sync();
    }
    // Standard input and output cannot be reopened: they stay as they are.
    bool standard_stream = g_vol.device_name == "-";
    bool was_open = g_vol.dev != nullptr && !standard_stream;
    if (!standard_stream) close_volume();
    if (g_vol.two_drives) {
        g_vol.current_drive = 1 - g_vol.current_drive;
        g_vol.device_name = g_run.drives[g_vol.current_drive].name;
    }

    if (volume_prompt()) {
        int answer = g_run.background ? 'q' : 'a';
        for (int tries = 0;; ++tries) {
            if (const char* cmd = std::getenv("SWITCH_VOL_CMD")) {
                std::string line = expand_switch_cmd(cmd);
                message(msg::running_switch, line.c_str());
                flush_messages();
                int status = std::system(line.c_str());
                int code = (status >= 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
                if (code == 100) {
                    message("%s", msg::switch_failed);
                    answer = 'q';
                } else if (code != 0) {
                    // Only a clean exit means the next volume is in place:
                    // anything else must not let the run overwrite a volume.
                    message(msg::switch_error, code);
                    answer = 'q';
                } else {
                    answer = 'y';
                }
            } else {
                answer = ask_char(g_run.background ? 'q' : 'a');
            }
            if (answer == 0x17 || answer == 'Q' || answer == 'X' || answer == 'n' || answer == 'q' || answer == 'x') {
                flush_messages();
                std::exit(2);
            }
            if (answer == 'y' || answer == 'Y') break;
            if (tries >= 25) {
                flush_messages();
                std::exit(2);
            }
            volume_prompt();
        }
    }

    const drive& d = g_run.drives[g_vol.current_drive];
    if (was_open) open_volume(g_vol.device_name, g_vol.open_flags);
    g_vol.room_left = d.volume_blocks;
    g_vol.unlimited = d.unlimited;
    g_vol.written_before += g_vol.written_this_volume;
    g_vol.written_this_volume = 0;
    ++g_vol.volume_number;
    if (continuation) write_continuation_header();
    g_vol.segment_start = std::time(nullptr);
    g_vol.switching = false;
}

}  // namespace vorn
