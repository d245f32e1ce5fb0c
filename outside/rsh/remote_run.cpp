/*
 * Turns the process into a shell that runs the command. run_on_machine loads the base
 * configuration, checks the machine name, then execs the line as it is for a local machine or
 * wraps it in the configured remote shell command for another one.
 */
#include "remote_run.h"

#include "base/base.h"
#include "base/shellquote.h"

#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void exec_shell(const char* program, const std::string& line)
{
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails, since success replaces the process.
    fprintf(stderr, "%s: cannot run /bin/sh: %s\n", program, strerror(errno));
    exit(127);
}

bool resolvable(const std::string& machine)
{
    addrinfo* found = nullptr;
    if (getaddrinfo(machine.c_str(), nullptr, nullptr, &found) != 0)
        return false;
    freeaddrinfo(found);
    return true;
}

}  // namespace

std::string join_words(char** words, int count)
{
    std::string line;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            line += ' ';
        line += words[i];
    }
    return line;
}

void run_on_machine(const char* program, const std::string& machine, const std::string& command)
{
    init_base_config();
    if (!valid_machine_name(machine)) {
        fprintf(stderr, "%s: invalid machine name '%s'\n", program, machine.c_str());
        exit(REMOTE_USAGE);
    }
    if (!is_remote_host(machine))
        exec_shell(program, command);
    if (!resolvable(machine)) {
        fprintf(stderr, "%s: unknown host '%s'\n", program, machine.c_str());
        exit(REMOTE_UNREACHABLE);
    }
    // The remote side gets one word that its login shell turns into
    // /bin/sh -c COMMAND, whatever that login shell is.
    const std::string remote = "/bin/sh -c " + shell_quote(command);
    // Quoted twice because two shells parse it: the local one strips the outer layer and the
    // remote login shell the inner, leaving command as one argument of sh -c.
    exec_shell(program, fill_rcmd(base_cfg.VORN_RCMD, machine) + " " + shell_quote(remote));
}
