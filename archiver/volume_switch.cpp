#include "volume_switch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "announced_split.h"
#include "create.h"
#include "header_reader.h"
#include "member_split.h"
#include "messages.h"
#include "pipe_queue.h"
#include "replies.h"
#include "run_state.h"
#include "shell_quote.h"
#include "signals.h"
#include "volume.h"

namespace vorn {

namespace {

constexpr int max_unrecognised = 26;
constexpr int ctrl_w = 0x17;

long g_error_sum = 0;

// Prints the change prompt; false when no answer is needed (the second
// drive takes over automatically).
bool volume_prompt() {
    int v = static_cast<int>(g_vol.volume_number);
    if (g_vol.two_drives && g_vol.current_drive == 1) {
        message(msg::automatic_switch, v + 1, g_vol.device_name.c_str());
        return false;
    }
    if (g_vol.two_drives)
        message(msg::remove_volumes, v - 1, v, v + 1, v + 2);
    else
        message(msg::remove_volume, v, v + 1);
    flush_messages();
    return true;
}

[[noreturn]] void refuse() {
    flush_messages();
    std::exit(2);
}

// SWITCH_VOL_CMD in place of the operator's answer: 'y' or 'q'.
int switch_answer(const char* tmpl) {
    std::string line = expand_switch_cmd(tmpl, g_vol.device_name, g_vol.volume_number);
    message(msg::running_switch, line.c_str());
    flush_messages();
    switch_result r = run_switch_cmd(line);
    switch (r.outcome) {
    case switch_outcome::ready: return 'y';
    case switch_outcome::refused: message("%s", msg::switch_failed); break;
    case switch_outcome::failed:
        if (r.signalled)
            message(msg::switch_signal, r.code);
        else if (r.code < 0)
            error_message("%s", msg::switch_not_started);
        else
            message(msg::switch_error, r.code);
        break;
    }
    return 'q';
}

bool refusal(int answer) {
    return answer == ctrl_w || answer == 'Q' || answer == 'X' || answer == 'n' || answer == 'q' || answer == 'x';
}

// The prompt and answer loop; returns once the next volume is in place.
void wait_for_volume() {
    if (!volume_prompt()) return;
    int default_answer = g_run.background ? 'q' : 'a';
    for (int unrecognised = 0;;) {
        // An empty setting names no command: "running" it would report
        // success without any volume having changed.
        const char* cmd = std::getenv("SWITCH_VOL_CMD");
        int answer = cmd && *cmd ? switch_answer(cmd) : ask_char(default_answer);
        if (refusal(answer)) refuse();
        if (answer == 'y' || answer == 'Y') return;
        // Nobody can answer (end of input): asking again would only repeat
        // the prompt.
        if (!(cmd && *cmd) && last_reply_missing()) {
            message(msg::volume_not_loaded, static_cast<int>(g_vol.volume_number) + 1);
            refuse();
        }
        if (++unrecognised >= max_unrecognised) refuse();
        volume_prompt();
    }
}

}  // namespace

std::string expand_switch_cmd(const std::string& tmpl, const std::string& device, unsigned volume) {
    std::string out;
    for (std::size_t i = 0; i < tmpl.size() && out.size() < 1023; ++i) {
        char next = i + 1 < tmpl.size() ? tmpl[i + 1] : '\0';
        if (tmpl[i] == '%' && next == 't') {
            out += shell_word(device);
            ++i;
        } else if (tmpl[i] == '%' && next == 'v') {
            out += std::to_string(volume);
            ++i;
        } else {
            out += tmpl[i];
        }
    }
    if (out.size() > 1023) out.resize(1023);
    return out;
}

switch_result run_switch_cmd(const std::string& line) {
    switch_result r;
    int status = run_shell(line);
    if (status == -1) return r;
    if (WIFSIGNALED(status)) {
        r.signalled = true;
        r.code = WTERMSIG(status);
        return r;
    }
    if (!WIFEXITED(status)) return r;
    r.code = WEXITSTATUS(status);
    if (r.code == 0) r.outcome = switch_outcome::ready;
    else if (r.code == 100) r.outcome = switch_outcome::refused;
    return r;
}

long error_sum() { return g_error_sum; }

void next_volume(int cause_error) {
    // Only the failure that ended the volume counts: errno at this point
    // may be left over from any harmless earlier call.
    g_error_sum += cause_error;
    g_vol.switching = true;
    g_vol.transfer_seconds += static_cast<double>(std::time(nullptr) - g_vol.segment_start);

    // A member cut here becomes an extent when its header can still be
    // corrected: on a seeking device, or inside the pack-mode queue (which
    // holds every record of a compressed member).
    bool cut_member = (g_run.create && g_run.seeking && g_vol.device_seeks) || (g_run.pack && g_create.compressing);
    bool continuation = false;
    if (cut_member && g_vol.split_allowed) {
        continuation = end_member_extent();
        sync();
    }
    // Standard input and output cannot be reopened: they stay as they are.
    // A surprise-end retry keeps the device open for the medium changed
    // under it, unless the next volume is on the other drive.
    bool standard_stream = g_vol.device_name == "-";
    bool retry = g_vol.surprise_retries > 0;
    bool keep_open = standard_stream || (retry && !g_vol.two_drives);
    bool was_open = g_vol.dev != nullptr && !keep_open;
    if (!retry && g_run.pack && queue_is_open()) queue_flush();
    if (!keep_open) close_volume();
    if (g_vol.two_drives) {
        g_vol.current_drive = 1 - g_vol.current_drive;
        g_vol.device_name = g_run.drives[g_vol.current_drive].name;
    }

    wait_for_volume();

    const drive& d = g_run.drives[g_vol.current_drive];
    if (was_open) open_volume(g_vol.device_name, g_vol.open_flags);
    else if (retry && !standard_stream && g_vol.dev) {
        g_vol.dev->seek(0, SEEK_SET);   // a tape cannot seek and is already at the start
        g_vol.device_pos = 0;
    }
    g_vol.room_left = d.volume_blocks;
    g_vol.unlimited = d.unlimited;
    g_vol.written_before += g_vol.written_this_volume;
    g_vol.written_this_volume = 0;
    // The first header read from the new volume must carry the next
    // number: a volume given out of order is noticed there.
    g_read.previous_volume = g_vol.volume_number;
    g_read.check = reader_state::volume_check::armed;
    ++g_vol.volume_number;
    if (retry) {
        // The interrupted record goes to the new volume; its writer counts it.
        g_vol.segment_start = std::time(nullptr);
        write_record();
    }
    if (continuation) write_continuation_header();
    if (announced_split_active()) write_announced_extent();
    g_vol.segment_start = std::time(nullptr);
    g_vol.switching = false;
}

}  // namespace vorn
