// The crontab of a machine: locked, read, changed and installed through the
// command runner on that machine.
#include <cstring>

#include "base/base.h"
#include "base/fdio.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "config/vorn_vars.h"
#include "runner/unicmd.h"
#include "schedule/crontab_text.h"
#include "schedule/sched_ent.h"
#include "schedule/schedule_texts.h"
#include "schedule/scheduler.h"

using namespace schedule_text;

namespace {

// Everything the command writes until its output ends.
std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got;
    // A count below the buffer size is taken as the last piece of output, and a negative fd gives
    // an empty text.
    while (fd >= 0 && (got = read_full(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
        if (static_cast<size_t>(got) < sizeof buffer)
            break;
    }
    return text;
}

// A command's words for a message: its output on one line, else its exit
// status.
std::string reason(const std::string& output, int status)
{
    std::string words = trim_copy(output);
    for (char& c : words) {
        if (c == '\n' || c == '\t')
            c = ' ';
    }
    return words.empty() ? format_text("exit status %d", status) : words;
}

// Runs command on machine and collects its output and exit status (-1:
// not started).
int run_collect(const std::string& machine, const std::string& command, std::string& output)
{
    unicmd runner;
    int fd = -1;
    if (runner.run(machine.c_str(), command, &fd) != 0)
        return -1;
    // Input is closed first so that a command reading it sees its end, and the output is drained
    // before wait(), because a command blocked on a full pipe would never exit.
    runner.close_input();
    output = read_all(fd);
    return runner.wait();
}

// The lock of one machine's crontab, held while the object lives: a
// command on that machine holds flock on the lock file until its input
// ends.
class crontab_lock {
public:
    int acquire(const std::string& machine)
    {
        vorn_vars* vars = vorn_vars::get_vorn_vars(machine.c_str());
        const std::string dir = vars != nullptr && vars->get_vornlock() != nullptr ? vars->get_vornlock() : "";
        pconfig::free_pconfig(vars);
        if (dir.empty())
            return 1;
        // flock gives up after LOCK_WAIT seconds without running the echo, so the word "locked"
        // proves that the lock is held; cat then keeps the command, and with it the lock, alive
        // until its input ends.
        const std::string command = "mkdir -p " + shell_word(dir) + " && exec flock -w " +
                                    std::to_string(unix_scheduler::LOCK_WAIT) + " " +
                                    shell_word(dir + "/crontab.lck") + " -c 'echo locked; exec cat >/dev/null'";
        int fd = -1;
        if (runner_.run(machine.c_str(), command, &fd) != 0)
            return 1;
        // Set before the answer is checked, so the destructor also waits for a command that did
        // not get the lock.
        held_ = true;
        // Exactly the 7 bytes of "locked\n" without a terminating zero, hence memcmp().
        char answer[7];
        return read_full(fd, answer, sizeof answer) == static_cast<ssize_t>(sizeof answer) &&
                       memcmp(answer, "locked\n", sizeof answer) == 0
                   ? 0
                   : 1;
    }
    ~crontab_lock()
    {
        if (held_)
            runner_.wait();
    }

private:
    unicmd runner_;
    bool held_ = false;
};

}  // namespace

int unix_scheduler::read_crontab(std::string& text_out)
{
    text_out.clear();
    std::string listed;
    const int status = run_collect(get_machine(), "crontab -l", listed);
    if (status == 0) {
        text_out = listed;
        return 0;
    }
    // Only a user without crontab reads as empty: any other failure would
    // make the next install drop every line there is.
    std::string complaint;
    // Redirections apply from left to right: messages go to the pipe and the listing is dropped.
    // Success of this second run still counts as a failure, since the first run gave no usable
    // text.
    const int again = run_collect(get_machine(), "crontab -l 2>&1 >/dev/null", complaint);
    if (again != 0 && again != -1 && complaint.find(NO_CRONTAB) != std::string::npos)
        return 0;
    fprintf(stderr, NOT_READ, get_machine().c_str(), reason(complaint, status).c_str());
    return 1;
}

int unix_scheduler::install_crontab(const std::string& text)
{
    unicmd runner;
    int fd = -1;
    if (runner.run(get_machine().c_str(), "crontab - 2>&1", &fd) != 0) {
        fprintf(stderr, NOT_INSTALLED, get_machine().c_str(), runner.get_machine_status().c_str());
        return 1;
    }
    // crontab reads up to the end of its input, so the input has to be closed before the output is
    // read; otherwise both sides would wait for each other.
    const bool sent = write_all(runner.get_fd(0), text.data(), text.size());
    runner.close_input();
    const std::string output = read_all(fd);
    const int status = runner.wait();
    if (sent && status == 0)
        return 0;
    fprintf(stderr, NOT_INSTALLED, get_machine().c_str(), reason(output, status).c_str());
    return 1;
}

int unix_scheduler::change_crontab(const std::function<std::string(const std::string&)>& change)
{
    // Declared first, so the lock lasts until the install has returned and covers reading,
    // changing and installing.
    crontab_lock lock;
    if (lock.acquire(get_machine()) != 0) {
        fprintf(stderr, NO_LOCK, get_machine().c_str(), LOCK_WAIT);
        return 1;
    }
    std::string current;
    if (read_crontab(current) != 0)
        return 1;
    const std::string next = change(current);
    if (next == current)
        return 0;
    return install_crontab(next);
}

int unix_scheduler::update_crontab(sched_ent* entry, int remove, const char* id, const char* action_id)
{
    crontab_edit edit;
    if (entry != nullptr) {
        edit.has_entry = true;
        edit.remove = remove != 0;
        const char* full = entry->get_id();
        edit.id = id != nullptr ? id : full != nullptr ? full : "";
        const char* entry_action = entry->get_value(sched_ent::KEY_ACTION);
        edit.action_id = action_id != nullptr ? action_id : entry_action != nullptr ? entry_action : "";
        // Only adding needs valid fields and a bin directory; removal skips these checks, so an
        // entry with a bad field can still lose its line.
        if (!edit.remove) {
            if (entry->check_fields() == 0)
                return 1;
            vorn_vars* vars = vorn_vars::get_vorn_vars(get_machine().c_str());
            const std::string bin = vars != nullptr && vars->get_vornbin() != nullptr ? vars->get_vornbin() : "";
            pconfig::free_pconfig(vars);
            if (!valid_cron_bin(bin)) {
                fprintf(stderr, BAD_BIN, get_machine().c_str(), bin.c_str());
                return 1;
            }
            // With bin "/opt/bin", id "night" and action "copy", the text after the time fields is
            // "/opt/bin/vorn.action night copy\n".
            edit.line = action_runner_line(entry->cron_fields(), bin, edit.id, edit.action_id);
        }
    }
    return change_crontab([&edit](const std::string& current) { return edit_crontab(current, edit); });
}

int unix_scheduler::add_entry(sched_ent* entry)
{
    // entry must not be nullptr: update_crontab() takes that as a request to drop every runner
    // line.
    return update_crontab(entry, 0, nullptr, nullptr);
}

int unix_scheduler::remove_entry(sched_ent* entry)
{
    if (entry == nullptr)
        return update_crontab(nullptr, 1, nullptr, nullptr);
    // The saved values are used because after a rename the crontab still holds the old words.
    return update_crontab(entry, 1, entry->get_saved_id(), entry->get_saved_action());
}

int unix_scheduler::convert_old_entries(
    const std::function<void(const std::string& line, const std::string& command)>& convert)
{
    // convert runs while the lock is held, so it must not change this machine's crontab itself,
    // which would wait for the same lock. It also runs before the install: if that fails, the
    // lines stay and a later call hands them over again.
    return change_crontab([&convert](const std::string& current) { return take_old_lines(current, convert); });
}
