// Installation commands run through the shell.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "installer.h"
#include "messages.h"

namespace {

// Status of a child that could not execute the shell.
constexpr int EXEC_FAILED = 44;
// Status reported for a command that did not end by exit.
constexpr int NOT_EXITED = 127;

}  // namespace

int run_shell_command(const std::string& command)
{
    fprintf(stderr, msg::RUNNING, command.c_str());
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0)
        return NOT_EXITED;
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(EXEC_FAILED);
    }
    int status = 0;
    while (waitpid(child, &status, 0) != child)
        if (errno != EINTR)
            return NOT_EXITED;
    return WIFEXITED(status) ? WEXITSTATUS(status) : NOT_EXITED;
}
