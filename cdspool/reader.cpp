// -r and -R: the reading side, where a read command feeds a named pipe
// that the archiver reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "messages.h"
#include "operations.h"
#include "resource/resource.h"
#include "spool_output.h"

void start_reader(const std::string& program, const std::string& resource_name,
                  const std::string& pipe, int media_type) {
    const char* command = resource::get_resource(resource_name)->get_rcmd(media_type);
    if (!command) spool_finish(SPOOL_NO_COMMAND);
    const std::string line = command;
    if (mknod(pipe.c_str(), S_IFIFO | 0600, 0) != 0) spool_finish(SPOOL_READ_PIPE_FAILED);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        unlink(pipe.c_str());
        spool_finish(SPOOL_READ_PIPE_FAILED);
    }
    if (pid > 0) {
        // Out of the caller's process group before the caller waits for it.
        setpgid(pid, pid);
        spool_finish(SPOOL_OK);
    }

    for (int fd = 0; fd < 255; ++fd) close(fd);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != 0) dup2(null, 0);
    dup2(0, 2);
    close(1);
    setpgid(0, 0);
    int out = open(pipe.c_str(), O_WRONLY);  // waits until the archiver opens it
    if (out < 0) _exit(SPOOL_NO_REPLY);
    if (out != 1) {
        dup2(out, 1);
        close(out);
    }
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(SPOOL_NO_REPLY);
}

void release_reader(const std::string& pipe) {
    int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    unlink(pipe.c_str());
    spool_finish(SPOOL_OK);
}
