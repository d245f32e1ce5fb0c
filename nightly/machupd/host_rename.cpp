// The dialogue of the host rename: banner, confirmation, the host-name
// file and the old host name, then the record rewrite.
#include <cstdio>
#include <fstream>
#include <string>

#include "base/atomic_file.h"
#include "base/base.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "machupd/machupd.h"
#include "machupd/texts.h"

using namespace machupd_text;

namespace {

// Longest reply and longest first line of the host-name file taken.
constexpr size_t REPLY_MAX = 500;

void say(const char* text)
{
    fputs(text, stderr);
    fflush(stderr);
}

// The first line of the host-name file; empty when it is missing or empty.
std::string hardcoded_name()
{
    std::ifstream file(HOST_NAME_FILE, std::ios::binary);
    std::string head(REPLY_MAX, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(file.gcount()));
    return head.substr(0, head.find('\n'));
}

enum class step_result { go_on, stop };

// The host-name file: kept, or replaced by the operator's new name
// (typed_out). previous receives the name it held when the operator was
// shown it.
step_result host_name_file(const host_rename_request& request, std::string& previous, std::string& typed_out)
{
    const std::string name = hardcoded_name();
    if (name.empty()) {
        say(NO_HOST_FILE);
        return step_result::go_on;
    }
    if (request.old_host != nullptr)
        return step_result::go_on;
    fprintf(stderr, HARDCODED, name.c_str());
    previous = name;
    say(KEEP_OR_TYPE);
    say(CHANGE_IT);
    std::string reply;
    if (!read_bounded_line(request.replies, reply, REPLY_MAX)) {
        say(TERMINATING);
        return step_result::stop;
    }
    if (reply.empty()) {
        say(UNCHANGED);
        return step_result::go_on;
    }
    // A blank, ':' or '/' in the name would break every record id and
    // reference the rewrite writes with it; a longer name than the base
    // configuration holds would not be read back from the file.
    if (!valid_machine_name(reply) || reply.size() > BASE_CFG_FIELD_MAX) {
        fprintf(stderr, BAD_HOST_NAME, reply.c_str(), BASE_CFG_FIELD_MAX);
        say(TERMINATING);
        return step_result::stop;
    }
    const std::string failure = replace_file_content(HOST_NAME_FILE, reply + "\n", 0644);
    if (!failure.empty()) {
        fprintf(stderr, HOST_FILE_NOT_WRITTEN, HOST_NAME_FILE, failure.c_str());
        say(TERMINATING);
        return step_result::stop;
    }
    fprintf(stderr, HOST_FILE_UPDATED, HOST_NAME_FILE);
    typed_out = reply;
    return step_result::go_on;
}

}  // namespace

int rename_host(const host_rename_request& request)
{
    const bool automatic = request.old_host != nullptr;
    say(request.banner != nullptr ? request.banner : RENAME_BANNER);
    if (automatic) {
        say(AUTOMATIC);
    } else {
        std::string reply;
        if (!read_bounded_line(request.replies, reply, REPLY_MAX) || reply.empty() || (reply[0] != 'Y' && reply[0] != 'y')) {
            say(NO_ACTION);
            return 1;
        }
    }
    std::string previous, typed;
    if (host_name_file(request, previous, typed) == step_result::stop)
        return 1;

    init_base_config(nullptr);
    // The name typed is this process's host name from now on, whatever the
    // base configuration said.
    if (!typed.empty())
        base_cfg.VORNFQHN = typed;
    fprintf(stderr, NEW_HOST, get_local_host_name().c_str());
    if (!previous.empty())
        fprintf(stderr, OLD_HOST, previous.c_str());

    say(ASK_OLD_HOST);
    std::string old_host;
    if (automatic) {
        old_host = std::string(request.old_host).substr(0, REPLY_MAX);
        fprintf(stderr, USING_NAME, old_host.c_str());
    } else {
        read_bounded_line(request.replies, old_host, REPLY_MAX);
    }
    if (old_host.empty()) {
        say(NO_ACTION);
        return 1;
    }

    say(PLEASE_WAIT);
    if (rewrite_records(old_host) != 0)
        return 1;
    say(ALL_UPDATED);
    return 0;
}
