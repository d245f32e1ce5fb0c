// Command runner and file access on any machine of the network.
//
// A unicmd object runs one shell command at a time, locally through
// /bin/sh -c or on another machine through the remote shell, in a process
// group of its own with pipes to its standard input and output (standard
// error is discarded unless the command redirects it). It waits for the
// command and for every process left in that group, and reads replies of
// NAME=value lines. On top of that it opens, stats, renames and removes
// files on any machine: locally with system calls, remotely through
// `vorn.uci` in the machine's bin directory.
//
// Machines are host names; nullptr, "localhost" and the local host's own
// name mean the local machine. Before the first remote command to a machine
// the runner checks once per process that it can be used (check_machine).
//
// Remote command lines: a command without shell special characters travels
// through VORN_RCMD of base_cfg (default "rcmd %s", the "%s" filled with the
// machine) or, with set_use_rsh, through vorn.rsh; any other command travels
// encoded (encode_specials) through `vorn.remote -Z`. Every value the runner
// itself puts into a shell line (machine, paths, the command as one word) is
// quoted, so the remote shell sees exactly the command the caller wrote.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Mode bits of unicmd::Open.
enum unicmd_open_mode : long {
    UNICMD_READ = 1,
    UNICMD_WRITE = 2,
    UNICMD_TRUNCATE = 4,
    UNICMD_APPEND = 8,
    // With UNICMD_WRITE: create the file, failing when the path exists
    // (also as a symbolic link).
    UNICMD_EXCLUSIVE = 16,
};

// Exit status reported for a command ended by a signal (and by run_remote
// for a command that could not be started).
constexpr int UNICMD_SIGNALLED = 127;
// Exit status of a child that could not execute /bin/sh.
constexpr int UNICMD_EXEC_FAILED = 44;

// Machine check: 1 when the machine can be used, 0 when not; status_out
// then receives the failure text that dialogs show ("Machine Is Down",
// "Machine Up, Permission Denied", ...). A local machine is always usable.
// The answer for a host is kept for the life of the process. A name that is
// not a plain host name is refused with "Invalid Machine Name" and nothing
// is run.
int check_machine(const char* machine, std::string* status_out = nullptr);

class unicmd {
public:
    // Runs the library start-up.
    unicmd();
    // Closes the pipes of a command still running; it is not waited for.
    virtual ~unicmd();
    unicmd(const unicmd&) = delete;
    unicmd& operator=(const unicmd&) = delete;

    // --- Running a command ---

    // Starts command on machine. Returns 0 when started, 1 when the machine
    // is unusable (reason in get_machine_status()), -1 when the system
    // refused pipes or a process. With handed_fd_out the caller receives
    // the descriptor of the command's output and reads it itself
    // (retrieve_env is then a programming error); the descriptor belongs to
    // this object and is closed by wait(). With no_pipes the command's input
    // and output are /dev/null. A command still running on this object is
    // first waited for as by wait(0, true).
    int run(const char* machine, const std::string& command, int* handed_fd_out = nullptr,
            bool no_pipes = false);

    // Runs command on machine synchronously, always encoded through
    // `vorn.remote -Z -r`, with the caller's standard input and output.
    // Returns its exit status, 127 when it was ended by a signal or could not
    // be started, -1 when the machine is unusable.
    int run_remote(const char* machine, const std::string& command);

    // Closes the pipe to the command's standard input, so that it sees the
    // end of its input; its output stays open for reading.
    void close_input();

    // Ends the current command. kill_mode 0 reads and discards the rest of
    // its output and waits; 1 sends SIGTERM to its process group, any other
    // value SIGKILL. Unless skip_group, returns only when every process of
    // the group has ended. Returns the exit status (0 to 255), 127 when it
    // was ended by a signal, -1 when no command of this object is running.
    int wait(int kill_mode = 0, bool skip_group = false);

    // Reads the command's output as NAME=value lines into the reply table
    // (emptied first), up to the end of the output or up to and including
    // the line whose name is stop_name. A value enclosed in single quotes
    // loses them; double quotes stay. Returns 0, or 1 when the machine was
    // unusable or there is no output stream.
    int retrieve_env(const char* stop_name = nullptr);
    // The value of name in the reply table (the first line that named it),
    // or nullptr; valid until the next retrieve_env.
    const char* get_env(const std::string& name) const;
    // The reply table in the order read.
    const std::vector<std::pair<std::string, std::string>>& get_reply() const { return env_; }

    // which 0: descriptor writing the command's input; 1: reading its output.
    // -1 for another value, without such a pipe or for an unusable machine.
    // Every write handle of the runner (this descriptor, to_command() and a
    // remote write handle of Open) is safe against a command that exits
    // without reading: the write fails with EPIPE and the caller goes on
    // (keep_sigpipe_harmless, base/fdio.h).
    int get_fd(int which) const;
    // The same pipes as streams (nullptr when none).
    FILE* to_command() const { return to_command_; }
    FILE* from_command() const { return from_command_; }

    // 1: plain remote commands go through vorn.rsh, encoded ones get "-u".
    void set_use_rsh(int flag) { use_rsh_ = flag != 0; }
    // Remote command lines go without special-character encoding: the
    // command is handed to the remote shell as the caller wrote it.
    void set_verbatim() { verbatim_ = true; }
    // The command only serves this process (it waits for something on its
    // behalf): run() does not start it once a stop signal came
    // (stop_signals.h), and it is killed when this process dies (also by
    // SIGKILL). The command must be one simple command, which the shell is
    // made to become (exec), so that the death signal reaches it.
    void set_bound_to_caller() { bound_to_caller_ = true; }
    // Failure text of the machine check of the last run().
    const std::string& get_machine_status() const { return machine_status_; }

    // --- Files on any machine ---

    // Opens path on machine (mode bits UNICMD_*; permissions for a created
    // file, reduced by the file-creation mask). Returns a descriptor or -1.
    // Locally: read-only with UNICMD_READ, else UNICMD_WRITE is required.
    // Remotely the handle is the pipe from (read) or to (write) `vorn.uci
    // -open` on that machine; an object serves one remote handle at a time.
    int Open(const char* machine, const std::string& path, long mode, long permissions);
    // Closes a handle of Open: 0, or -1 when a local close failed or the
    // handle is negative; for a remote handle the utility's exit status. A
    // write handle waits for the utility to store what it was sent; a read
    // handle read to its end waits for the utility, one closed before its
    // end ends the utility with SIGTERM.
    int Close(int handle);
    // Fills record with the status of path: 0 on success. Remotely through
    // `vorn.uci -stat` (VU_RETCODE or'ed with the utility's exit status).
    int stat(const char* machine, const std::string& path, struct stat* record);
    // Moves from to to on machine: 0 on success. Locally rename(2).
    int rename(const char* machine, const std::string& from, const std::string& to);
    // Removes a file or named pipe: 0 on success (remotely the utility's
    // exit status).
    int delete_pipe(const char* machine, const std::string& path);

private:
    std::string command_line(const char* machine, const std::string& command) const;
    void close_pipes();
    // Runs a `vorn.uci` option on a remote machine and waits: its exit status.
    int remote_uci(const char* machine, const std::string& arguments);

    FILE* to_command_ = nullptr;
    FILE* from_command_ = nullptr;
    int handed_fd_ = -1;
    pid_t pid_ = 0;
    bool use_rsh_ = false;
    bool machine_unusable_ = false;
    bool verbatim_ = false;
    bool bound_to_caller_ = false;
    int stdin_fd_ = -1;
    int stdout_fd_ = -1;
    std::vector<std::pair<std::string, std::string>> env_;
    struct handle_info {
        bool is_local;
        long mode;
    };
    std::map<int, handle_info> handles_;
    std::string machine_status_;
};
