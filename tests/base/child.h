// Runs a piece of library code in a forked child, so that each run gets a
// fresh process: the start-up and the host caches are filled once per
// process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

struct child_result {
    std::string value;  // what the function returned
    std::string err;    // what the child wrote to standard error
    int status = -1;
};

inline std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

inline child_result in_child(const std::function<std::string()>& body)
{
    char err_path[] = "/tmp/child-err.XXXXXX";
    int err_fd = mkstemp(err_path);
    int value_pipe[2];
    if (err_fd < 0 || pipe(value_pipe) != 0)
        abort();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(value_pipe[0]);
        dup2(err_fd, STDERR_FILENO);
        close(err_fd);
        std::string value = body();
        fflush(nullptr);
        ssize_t ignored = write(value_pipe[1], value.data(), value.size());
        (void)ignored;
        _exit(0);
    }
    close(value_pipe[1]);
    child_result result;
    result.value = read_all(value_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    lseek(err_fd, 0, SEEK_SET);
    result.err = read_all(err_fd);
    unlink(err_path);
    return result;
}
