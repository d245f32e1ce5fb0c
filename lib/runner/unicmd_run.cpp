// Starting a command in a process group of its own and waiting for it.
#include "runner/unicmd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "base/base.h"
#include "base/shellquote.h"
#include "base/fdio.h"
#include "base/specials.h"
#include "base/stop_signals.h"
#include "runner/machine_info.h"
#include "runner/machine_names.h"

namespace {

// How often wait() looks whether the command's process group has ended.
constexpr long GROUP_POLL_NANOSECONDS = 50L * 1000 * 1000;

void close_from(int lowest)
{
    // One call closes the whole range where the system supports it; otherwise the descriptors are
    // closed one by one.
    if (close_range(static_cast<unsigned>(lowest), ~0U, 0) == 0)
        return;
    long highest = sysconf(_SC_OPEN_MAX);
    // The limit can be unknown (-1) or huge, and the loop would then take very long, so it is
    // capped.
    if (highest < 0 || highest > 65536)
        highest = 65536;
    for (int fd = lowest; fd < highest; ++fd)
        close(fd);
}

int exit_status_of(int raw)
{
    if (WIFSIGNALED(raw))
        return UNICMD_SIGNALLED;
    return WEXITSTATUS(raw);
}

// A signal handler can interrupt waitpid before the child has ended, so that case is tried again.
pid_t wait_for(pid_t pid, int* raw)
{
    pid_t got;
    do {
        got = waitpid(pid, raw, 0);
    } while (got < 0 && errno == EINTR);
    return got;
}

// True while some process still belongs to the group (also one we may not
// signal).
bool group_alive(pid_t group)
{
    // Signal 0 delivers nothing and only tests whether the group exists.
    return kill(-group, 0) == 0 || errno == EPERM;
}

// A caller may have made the descriptor non-blocking through get_fd; the reading loop in wait()
// would then spin on EAGAIN.
void set_blocking(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

unicmd::unicmd()
{
    init_base_config();
}

unicmd::~unicmd()
{
    close_pipes();
    // The child is not reaped here, only taken off the list of tracked groups.
    if (pid_ != 0)
        untrack_command_group(pid_);
}

void unicmd::close_pipes()
{
    // fclose also closes the descriptor under the stream, so the bare descriptor is closed only
    // when there is no stream. Closing both could hit a number already reused.
    if (to_command_ != nullptr)
        fclose(to_command_);
    else if (stdin_fd_ >= 0)
        close(stdin_fd_);
    if (from_command_ != nullptr)
        fclose(from_command_);
    else if (stdout_fd_ >= 0)
        close(stdout_fd_);
    to_command_ = from_command_ = nullptr;
    // handed_fd_ is a copy of stdout_fd_, so it is reset and not closed a second time.
    stdin_fd_ = stdout_fd_ = handed_fd_ = -1;
}

std::string unicmd::command_line(const char* machine, const std::string& command) const
{
    if (is_local_machine(machine))
        return command;
    const std::string enc = verbatim_ ? command : encode_specials(command);
    const std::string bin = the_machine_info().vornbin(machine);
    // Equal text means that there was nothing to encode, or that verbatim_ is set; the plain
    // remote shell is enough then.
    if (enc == command) {
        std::string prefix = use_rsh_ ? shell_quote(bin + "/vorn.rsh") + " -- " + shell_quote(machine)
                                      : fill_rcmd(base_cfg.VORN_RCMD, machine);
        // Quoted as one word, so that the local shell passes the command on without interpreting
        // it.
        return prefix + " " + shell_quote(enc);
    }
    return shell_quote(bin + "/vorn.remote") + " -Z " + (use_rsh_ ? "-u " : "") + shell_quote(machine) +
           " " + shell_quote(enc);
}

int unicmd::run(const char* machine, const std::string& command, int* handed_fd_out, bool no_pipes)
{
    // An object holds one pid and one set of pipes, so the earlier command has to be finished
    // before they are overwritten.
    if (pid_ != 0) {
        vtrace(TRACE_RUNNER, "UCI: run: ending the command still running, pid==%d", static_cast<int>(pid_));
        wait(0, true);
    }
    machine_unusable_ = false;
    if (handed_fd_out != nullptr)
        *handed_fd_out = -1;
    machine_status_.clear();
    if (check_machine(machine, &machine_status_) == 0) {
        // Until the next run() this makes wait, get_fd, retrieve_env and get_env report failure
        // instead of using old state.
        machine_unusable_ = true;
        return 1;
    }

    // child_in/child_out: the command's standard input and output;
    // parent_in/parent_out: this side's ends (none with no_pipes).
    int child_in, child_out, parent_in = -1, parent_out = -1;
    if (no_pipes) {
        child_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        child_out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    } else {
        int in_pipe[2], out_pipe[2];
        // Close-on-exec keeps these ends out of other commands started meanwhile; one that held
        // the write end would keep this command from seeing the end of its input. dup2 in the
        // child gives descriptors 0 and 1 without the flag.
        if (pipe2(in_pipe, O_CLOEXEC) != 0)
            return -1;
        if (pipe2(out_pipe, O_CLOEXEC) != 0) {
            close(in_pipe[0]);
            close(in_pipe[1]);
            return -1;
        }
        child_in = in_pipe[0];
        parent_in = in_pipe[1];
        parent_out = out_pipe[0];
        child_out = out_pipe[1];
    }
    auto close_all = [&] {
        for (int fd : {child_in, child_out, parent_in, parent_out})
            if (fd >= 0)
                close(fd);
    };
    // Only the /dev/null branch can get here with a negative descriptor, as failed pipes have
    // returned already.
    if (child_in < 0 || child_out < 0) {
        close_all();
        return -1;
    }

    vtrace(TRACE_RUNNER, "UCI: %s:'%s'", machine != nullptr ? machine : "(localhost)", command.c_str());
    const std::string line = (bound_to_caller_ ? "exec " : "") + command_line(machine, command);
    if (line != command)
        vtrace(TRACE_RUNNER, "UCI: line '%s'", line.c_str());

    // The group is known to the stop handler before a stop signal can come.
    stop_signals_held held;
    if (bound_to_caller_ && stop_signal() != 0) {
        close_all();
        return -1;
    }
    // Taken before the fork for the child's comparison: if the caller dies before prctl takes
    // effect, no death signal will come. getppid() then differs and the child exits by itself.
    const pid_t caller = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close_all();
        return -1;
    }
    if (pid == 0) {
        // The group's id becomes the child's pid, which is why wait() can signal the whole group
        // with -pid_.
        setpgid(0, 0);
        if (bound_to_caller_ && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != caller))
            _exit(UNICMD_EXEC_FAILED);
        release_stop_signals_in_child();
        // A signal mask survives exec, so the command would otherwise start with the held signals
        // blocked.
        held.restore_mask();
        int err = open("/dev/null", O_WRONLY);
        if (dup2(child_in, 0) < 0 || dup2(child_out, 1) < 0 || err < 0 || dup2(err, 2) < 0)
            _exit(UNICMD_EXEC_FAILED);
        // Descriptors opened elsewhere in the process without close-on-exec would otherwise stay
        // open in the command.
        close_from(3);
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        // Reached only when the shell could not be executed. _exit leaves out the exit handlers
        // and stream buffers copied from the parent.
        _exit(UNICMD_EXEC_FAILED);
    }
    // Also here, so that a signal to the group right after run() reaches it.
    setpgid(pid, pid);
    track_command_group(pid);
    vtrace(TRACE_RUNNER, "UCI: pid==%d", static_cast<int>(pid));
    // The parent must give up the command's ends: with child_out still open here, reading the
    // output would never reach its end.
    close(child_in);
    close(child_out);
    pid_ = pid;
    stdin_fd_ = parent_in;
    stdout_fd_ = parent_out;
    if (!no_pipes) {
        keep_sigpipe_harmless();
        to_command_ = fdopen(parent_in, "w");
        from_command_ = fdopen(parent_out, "r");
    }
    if (handed_fd_out != nullptr) {
        *handed_fd_out = stdout_fd_;
        // Marks the output as read by the caller, which retrieve_env checks. The stream over the
        // same descriptor stays, and closing it closes the descriptor.
        handed_fd_ = stdout_fd_;
    }
    vtrace(TRACE_RUNNER, "UCI: about to return from run()");
    return 0;
}

void unicmd::close_input()
{
    // Closing the stream first writes out what is still buffered in it.
    if (to_command_ != nullptr)
        fclose(to_command_);
    else if (stdin_fd_ >= 0)
        close(stdin_fd_);
    to_command_ = nullptr;
    stdin_fd_ = -1;
}

int unicmd::wait(int kill_mode, bool skip_group)
{
    vtrace(TRACE_RUNNER, "UCI: entering wait, %d %d", kill_mode, skip_group ? 1 : 0);
    if (machine_unusable_ || pid_ == 0)
        return -1;

    // Has to come before the reading loop: a command that reads its input to the end would
    // otherwise wait for more while this side waits for its output.
    close_input();

    if (kill_mode == 1) {
        kill(-pid_, SIGTERM);
    } else if (kill_mode != 0) {
        kill(-pid_, SIGKILL);
    } else if (stdout_fd_ >= 0) {
        vtrace(TRACE_RUNNER, "UCI: about to wait for i/o");
        set_blocking(stdout_fd_);
        char discard[512];
        ssize_t got;
        // Emptying the pipe lets a command blocked on a full one go on. The loop ends once every
        // process holding the write end has closed it, background ones included.
        while ((got = read(stdout_fd_, discard, sizeof discard)) != 0) {
            if (got < 0 && errno != EINTR && errno != EAGAIN)
                break;
        }
        vtrace(TRACE_RUNNER, "UCI: got i/o");
    } else {
        vtrace(TRACE_RUNNER, "UCI: no i/o");
    }
    close_pipes();

    const pid_t group = pid_;
    // Cleared before the child is reaped, so that no later call or the destructor uses a pid the
    // system may give out again.
    pid_ = 0;
    vtrace(TRACE_RUNNER, "UCI: about to wait, pid==%d", static_cast<int>(group));
    int raw = 0;
    if (wait_for(group, &raw) < 0)
        raw = 0;
    vtrace(TRACE_RUNNER, "UCI: back from wait %d", raw);

    if (skip_group) {
        vtrace(TRACE_RUNNER, "UCI: wait: skipping pgrp");
    } else {
        const timespec pause{0, GROUP_POLL_NANOSECONDS};
        // Processes left behind by the command are not children of this one, so waitpid cannot
        // report them; the group is polled every 50 ms instead.
        while (group_alive(group))
            nanosleep(&pause, nullptr);
        vtrace(TRACE_RUNNER, "UCI: wait: pgrp %d has ended", static_cast<int>(group));
    }
    // Comes last, so that the group stays tracked while it is being waited for.
    untrack_command_group(group);
    return exit_status_of(raw);
}

int unicmd::run_remote(const char* machine, const std::string& command)
{
    // Uses neither pid_ nor the pipes, so a command started by run() on this object is left alone;
    // only machine_status_ changes.
    if (check_machine(machine, &machine_status_) == 0)
        return -1;
    const std::string line = shell_quote(the_machine_info().vornbin(machine) + "/vorn.remote") + " " +
                             (use_rsh_ ? "-u " : "") + "-Z -r " + shell_quote(machine != nullptr ? machine : "localhost") +
                             " " + shell_quote(encode_specials(command));
    vtrace(TRACE_RUNNER, "UCI: run_remote '%s'", line.c_str());
    // The command writes to the caller's own output: what the caller wrote
    // before must come first.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0)
        return UNICMD_SIGNALLED;
    if (pid == 0) {
        // Ignored signals stay ignored across exec, so each is set back to its default. SIGKILL
        // and SIGSTOP refuse the change, which does no harm.
        for (int sig = 1; sig < 32; ++sig)
            signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        // The same value as for a signalled command, so the parent needs no separate case for a
        // shell that did not start.
        _exit(UNICMD_SIGNALLED);
    }
    int raw = 0;
    if (wait_for(pid, &raw) < 0)
        return UNICMD_SIGNALLED;
    return exit_status_of(raw);
}

int unicmd::get_fd(int which) const
{
    if (machine_unusable_)
        return -1;
    // to_command() buffers over this same descriptor, so a caller that mixes the two has to flush
    // the stream in between to keep the order.
    if (which == 0)
        return stdin_fd_;
    if (which == 1)
        return stdout_fd_;
    return -1;
}
