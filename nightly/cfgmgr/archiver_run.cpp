/*
 * Runs a shell line in a child process and waits for it, and makes and removes temporary files and
 * directories. Both makers take their path from one helper, which uses /tmp when TMPDIR is empty.
 * The caller keeps ownership of the descriptors: run_into does not close the one it writes to.
 */
#include "cfgmgr/archiver_run.h"

#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/base.h"

namespace {

std::string temporary_path(const char* name_template)
{
    const std::string dir = base_cfg.TMPDIR.empty() ? "/tmp" : base_cfg.TMPDIR;
    return dir + "/" + name_template;
}

int remove_entry(const char* path, const struct stat*, int type, struct FTW*)
{
    // FTW_DEPTH visits the contents first, so the directory can be empty by now. Returning 0
    // continues the walk even after a failed removal.
    if (type == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0;
}

}  // namespace

int make_temporary_file(const char* name_template, std::string& path_out)
{
    path_out = temporary_path(name_template);
    const int fd = mkstemp(path_out.data());
    if (fd >= 0)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

std::string make_temporary_dir(const char* name_template)
{
    std::string path = temporary_path(name_template);
    return mkdtemp(path.data()) != nullptr ? path : "";
}

void remove_tree(const std::string& path)
{
    nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

int run_into(const std::string& line, int output_fd)
{
    vtrace(TRACE_RUNNER, "cfgmgr: running %s", line.c_str());
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int null_fd = open("/dev/null", O_RDONLY);
        // The copies dup2 makes do not inherit close-on-exec, so the shell keeps its output when
        // output_fd itself carries that flag.
        if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(output_fd, 1) < 0 || dup2(output_fd, 2) < 0)
            _exit(127);
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        // A signal that interrupts the wait is no failure; giving up there would leave the child
        // unreaped.
        if (errno != EINTR)
            return -1;
    }
    // A child killed by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
