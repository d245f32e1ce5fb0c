/*
 * Pairs a stored record with a named pipe, so that one process can block on a question until
 * another has answered it. The record carries the text and the answer; the pipe carries just one
 * byte that says the answer is there. set_pipe_names derives the pipe's path from the record's
 * machine and name, and save, destroy, the wait and the send pass that path to vorn.uci through
 * run_uci. An empty wpipe_ means that the record has no pipe, and the methods test for it before
 * they build a command.
 */
#include "nexus/async_nexus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/base.h"
#include "base/shellquote.h"
#include "config/record_lookup.h"
#include "config/vorn_vars.h"
#include "nexus/nexus_texts.h"
#include "runner/unicmd.h"

using namespace nexus_text;

namespace {

// Exit status of `vorn.uci -rpipe` when the notification byte arrived.
constexpr int NOTIFIED = static_cast<unsigned char>(async_nexus::NOTIFY_BYTE);

// A null or empty machine stands for the local one.
std::string machine_value(const char* value, const std::string& local)
{
    return value != nullptr && *value != '\0' ? value : local;
}

}  // namespace

async_nexus* async_nexus::get_async_nexus(const char* id)
{
    return get_shared_record<async_nexus>(id, GROUP, "async_nexus::get_async_nexus");
}

async_nexus::async_nexus(const char* id) : pconfig(id, GROUP)
{
    if (id != nullptr)
        set_pipe_names();
}

// Closes the held descriptor only; the pipe itself stays on disk until destroy() or a later ask()
// removes it.
async_nexus::~async_nexus()
{
    release_pipe();
}

// O_CLOEXEC keeps the descriptor out of the commands started later: a child that inherited it
// would hold the pipe open after this process is gone, and the reader would not end. O_NOFOLLOW
// refuses a symbolic link in the pipe's place.
void async_nexus::hold_pipe()
{
    release_pipe();
    if (wpipe_.empty() || is_remote_host(pipe_machine_) != 0)
        return;
    // Reading and writing, so that the open waits for nobody.
    hold_fd_ = open(wpipe_.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    // Tests the opened descriptor rather than the path, so what is checked is what is held.
    struct stat st {};
    if (hold_fd_ >= 0 && (fstat(hold_fd_, &st) != 0 || !S_ISFIFO(st.st_mode)))
        release_pipe();
}

void async_nexus::release_pipe()
{
    if (hold_fd_ >= 0)
        close(hold_fd_);
    hold_fd_ = -1;
}

// The names are cleared first, so that an early return leaves all three empty rather than pointing
// at an earlier pipe. With directory "/var/vp" and name "nightly", wpipe_ becomes
// "/var/vp/nightly.wpipe".
void async_nexus::set_pipe_names()
{
    pipe_machine_.clear();
    wpipe_.clear();
    rpipe_.clear();
    const char* name = get_value(KEY_NAME);
    if (is_unnamed() || name == nullptr || *name == '\0')
        return;
    const std::string machine = machine_value(get_machine(), get_local_host_name());
    vorn_vars* vars = vorn_vars::get_vorn_vars(machine.c_str());
    const std::string dir = vars != nullptr && vars->get_vornpipe() != nullptr ? vars->get_vornpipe() : "";
    pconfig::free_pconfig(vars);
    if (dir.empty())
        return;
    pipe_machine_ = machine;
    wpipe_ = dir + "/" + name + PIPE_SUFFIX;
    rpipe_ = dir + "/" + name + RPIPE_SUFFIX;
}

// Arguments go into the shell line as they are, so callers must pass paths through shell_word. The
// program is looked up in the target machine's own VORNBIN; when that is unset the result is -1,
// the same as for a failed start. With time_limit 60 the line begins "timeout 60 ", and a command
// ended by it gives a nonzero status.
int async_nexus::run_uci(const std::string& machine, const std::string& arguments, bool through_rsh, int time_limit,
                         bool for_this_process)
{
    vorn_vars* vars = vorn_vars::get_vorn_vars(machine.c_str());
    const std::string bin = vars != nullptr && vars->get_vornbin() != nullptr ? vars->get_vornbin() : "";
    pconfig::free_pconfig(vars);
    if (bin.empty())
        return -1;
    std::string line = shell_word(bin + "/vorn.uci") + " " + arguments;
    if (time_limit > 0)
        line = "timeout " + std::to_string(time_limit) + " " + line;
    unicmd runner;
    runner.set_use_rsh(through_rsh ? 1 : 0);
    if (for_this_process)
        runner.set_bound_to_caller();
    if (runner.run(machine.c_str(), line, nullptr, true) != 0)
        return -1;
    return runner.wait();
}

bool async_nexus::pipe_dir_safe(const std::string& machine, const std::string& dir)
{
    unicmd runner;
    struct stat st {};
    if (runner.stat(machine.c_str(), dir, &st) != 0) {
        // The result of mkdir is not needed: the second stat decides whether there is a directory
        // now.
        if (runner.run(machine.c_str(), "mkdir -p -m 0700 " + shell_word(dir), nullptr, true) == 0)
            runner.wait();
        if (runner.stat(machine.c_str(), dir, &st) != 0)
            return false;
    }
    // Mode 0755 is accepted, 0775 is refused for its group write bit.
    if (!S_ISDIR(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    // Whose a directory on another machine is cannot be told from here;
    // locally it must be this user's (or root's, who may write anywhere).
    if (is_remote_host(machine) == 0)
        return st.st_uid == geteuid() || st.st_uid == 0;
    return true;
}

int async_nexus::save()
{
    // The old place must be kept before set_pipe_names overwrites it. A record that was never
    // stored has no old pipe to remove.
    std::string old_pipe, old_machine;
    if (!wpipe_.empty() && is_persistent() != 0) {
        old_pipe = wpipe_;
        old_machine = pipe_machine_;
    }
    set_pipe_names();
    // A changed machine or a changed path is enough; if both are the same, the pipe is kept.
    if (!old_pipe.empty() && (same_host(old_machine, pipe_machine_) == 0 || old_pipe != wpipe_))
        run_uci(old_machine, "-dpipe " + shell_word(old_pipe), false);
    if (pconfig::save() != 0)
        return 1;
    if (wpipe_.empty())
        return 0;
    const std::string dir = wpipe_.substr(0, wpipe_.rfind('/'));
    if (!pipe_dir_safe(pipe_machine_, dir)) {
        fprintf(stderr, UNSAFE_DIR, pipe_machine_.c_str(), dir.c_str());
        return 1;
    }
    run_uci(pipe_machine_, "-cpipe " + shell_word(wpipe_), false);
    return 0;
}

int async_nexus::destroy()
{
    const int stored = is_persistent();
    vtrace(TRACE_CONFIG, DESTROYING, stored, wpipe_.c_str());
    if (stored != 0 && !wpipe_.empty())
        run_uci(pipe_machine_, "-dpipe " + shell_word(wpipe_), false);
    return pconfig::destroy();
}

// The hold is let go only after the read has ended, since it ties the reader to this process while
// it waits. Success is the exit status of the byte itself: 'F' is 70, so 70 returns 0 and an exit
// status of 0 counts as a failed read.
int async_nexus::wait_for_notification()
{
    if (wpipe_.empty())
        ixerr(WAIT_WHERE, NO_WPIPE);
    // The reader waits for this process alone: it must never outlive it
    // (also when the pipe was let go before the reader opened it).
    const int status = run_uci(pipe_machine_, "-rpipe " + shell_word(wpipe_), true, 0, true);
    release_pipe();
    if (status < 0) {
        vtrace(TRACE_CONFIG, READ_NOT_STARTED, wpipe_.c_str());
        return 1;
    }
    if (status != NOTIFIED) {
        vtrace(TRACE_CONFIG, READ_FAILED, wpipe_.c_str(), status);
        return 1;
    }
    return 0;
}

// A time_limit of 0 or less falls back to SEND_TIME_LIMIT, because run_uci would take it as no
// limit and the writer could wait for a reader without end.
int async_nexus::send_notification(int time_limit)
{
    if (wpipe_.empty())
        set_pipe_names();
    if (wpipe_.empty())
        return 1;
    const int status = run_uci(pipe_machine_, "-wpipe " + shell_word(wpipe_) + " " + NOTIFY_BYTE, true,
                               time_limit > 0 ? time_limit : SEND_TIME_LIMIT);
    if (status < 0) {
        vtrace(TRACE_CONFIG, WRITE_NOT_STARTED, wpipe_.c_str());
        return 1;
    }
    if (status != 0) {
        vtrace(TRACE_CONFIG, WRITE_FAILED, wpipe_.c_str());
        return 1;
    }
    return 0;
}

// The order matters: the old pipe is removed, save() makes the new one, and only then is it
// opened. Opened any earlier, the descriptor would belong to the removed pipe. When the save
// fails, nothing is held.
int async_nexus::ask(const char* question, const char* yes_text, const char* no_text)
{
    set_value(KEY_STATUS, question);
    set_value(KEY_NOTIFYRQ, YES);
    set_value(KEY_NOTIFYVL, "");
    set_value(KEY_YESOPTION, yes_text);
    set_value(KEY_NOOPTION, no_text);
    set_pipe_names();
    if (!wpipe_.empty())
        run_uci(pipe_machine_, "-dpipe " + shell_word(wpipe_), false);
    const int saved = save();
    if (saved == 0)
        hold_pipe();
    return saved;
}

// The answer was written by another process, so the copy loaded here has to be refreshed before it
// is read.
bool async_nexus::answered_yes()
{
    refresh();
    return is_true(get_value(KEY_NOTIFYVL)) != 0;
}

// Refreshing first keeps the save from writing back an outdated question or status along with the
// answer.
int async_nexus::answer(bool yes, int time_limit)
{
    refresh();
    set_value(KEY_NOTIFYVL, yes ? YES : NO);
    if (save() != 0)
        return 1;
    return send_notification(time_limit);
}

// Goes through save(), so a plain status also makes sure that the pipe exists.
int async_nexus::publish_status(const char* text)
{
    set_value(KEY_STATUS, text);
    set_value(KEY_NOTIFYRQ, NO);
    set_value(KEY_NOTIFYVL, "");
    return save();
}
