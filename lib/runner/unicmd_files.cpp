// Opening, stating, renaming and removing files on any machine.
#include "runner/unicmd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/base.h"
#include "base/shellquote.h"
#include "runner/machine_info.h"
#include "runner/machine_names.h"

namespace {

// For trace lines: "%s" must not be given a null pointer, and a null machine is a normal argument
// here.
const char* shown(const char* text)
{
    return text != nullptr ? text : "(unset)";
}

// Only the program path is quoted here. Callers quote each path inside arguments themselves, since
// the string has to stay several shell words.
std::string uci_command(const char* machine, const std::string& arguments)
{
    return shell_quote(the_machine_info().vornbin(machine) + "/vorn.uci") + " " + arguments;
}

// The statistics of a `vorn.uci -stat` reply, by name.
struct stat_key {
    const char* name;
    void (*store)(struct stat&, long long);
};
// stat() ignores a reply name that is not in this table, and a field the reply does not name stays
// zero.
const stat_key STAT_KEYS[] = {
    {"VU_DEV", [](struct stat& s, long long v) { s.st_dev = static_cast<dev_t>(v); }},
    {"VU_INO", [](struct stat& s, long long v) { s.st_ino = static_cast<ino_t>(v); }},
    {"VU_MODE", [](struct stat& s, long long v) { s.st_mode = static_cast<mode_t>(v); }},
    {"VU_NLINK", [](struct stat& s, long long v) { s.st_nlink = static_cast<nlink_t>(v); }},
    {"VU_UID", [](struct stat& s, long long v) { s.st_uid = static_cast<uid_t>(v); }},
    {"VU_GID", [](struct stat& s, long long v) { s.st_gid = static_cast<gid_t>(v); }},
    {"VU_RDEV", [](struct stat& s, long long v) { s.st_rdev = static_cast<dev_t>(v); }},
    {"VU_SIZE", [](struct stat& s, long long v) { s.st_size = static_cast<off_t>(v); }},
    {"VU_ATIME", [](struct stat& s, long long v) { s.st_atime = static_cast<time_t>(v); }},
    {"VU_MTIME", [](struct stat& s, long long v) { s.st_mtime = static_cast<time_t>(v); }},
    {"VU_CTIME", [](struct stat& s, long long v) { s.st_ctime = static_cast<time_t>(v); }},
};

// Replies are read up to this many bytes.
constexpr size_t STAT_REPLY_MAX = 8191;

long long reply_number(const std::string& value)
{
    // The line parser in stat() leaves double quotes on, so one leading quote is skipped here and
    // strtoll stops at the closing one: "420" in quotes gives 420. Text without digits gives 0.
    const char* text = value.c_str();
    if (*text == '"')
        ++text;
    return strtoll(text, nullptr, 10);
}

// True when nothing is left to read on fd and its writers are gone.
bool at_end_of_output(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    // Without O_NONBLOCK the probe would hang while the utility is alive but silent.
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    char probe;
    ssize_t got;
    do {
        got = read(fd, &probe, 1);
    } while (got < 0 && errno == EINTR);
    fcntl(fd, F_SETFL, flags);
    // Only 0 is the end of the output. A byte read gives 1 and an empty pipe with a living writer
    // gives -1, so both count as not ended. The byte is lost, which does not matter to Close, as
    // it ends the command next.
    return got == 0;
}

}  // namespace

int unicmd::remote_uci(const char* machine, const std::string& arguments)
{
    // Runs without pipes, so the exit status is the only answer; -1 means that nothing was
    // started.
    if (run(machine, uci_command(machine, arguments), nullptr, true) != 0)
        return -1;
    return wait(0, false);
}

int unicmd::Open(const char* machine, const std::string& path, long mode, long permissions)
{
    vtrace(TRACE_RUNNER, "unicmd::Open: '%s' '%s'", shown(machine), path.c_str());
    int handle = -1;
    if (!is_local_machine(machine)) {
        vtrace(TRACE_RUNNER, "unicmd::Open: remote");
        // Mode and permissions travel as decimal numbers: write and truncate (2 + 4) with octal
        // 0644 ends the line in "6 420".
        const std::string command = uci_command(machine, "-open " + shell_quote(path) + " " +
                                                             std::to_string(mode) + " " +
                                                             std::to_string(permissions));
        vtrace(TRACE_RUNNER, "unicmd::Open: '%s'", command.c_str());
        // A read handle is the command's output, handed out by run(); a write handle is its input,
        // taken with get_fd(0). Reading wins when both bits are set, as in the local branch.
        if ((mode & UNICMD_READ) != 0) {
            if (run(machine, command, &handle, false) != 0)
                handle = -1;
        } else if (run(machine, command, nullptr, false) == 0) {
            handle = get_fd(0);
        }
        vtrace(TRACE_RUNNER, "unicmd::Open: h==%d", handle);
        // Close needs this entry to tell a command's pipe from a plain file and to choose how to
        // end the command.
        if (handle >= 0)
            handles_[handle] = handle_info{false, mode};
        return handle;
    }

    vtrace(TRACE_RUNNER, "unicmd::Open: local");
    int flags;
    if ((mode & UNICMD_READ) != 0) {
        flags = O_RDONLY;
    } else if ((mode & UNICMD_WRITE) != 0) {
        // Writing creates a missing file even without further bits. Mode 18 (2 + 16) becomes
        // O_WRONLY, O_CREAT and O_EXCL, which fails on an existing path.
        flags = O_WRONLY | O_CREAT;
        if ((mode & UNICMD_TRUNCATE) != 0)
            flags |= O_TRUNC;
        if ((mode & UNICMD_APPEND) != 0)
            flags |= O_APPEND;
        if ((mode & UNICMD_EXCLUSIVE) != 0)
            flags |= O_EXCL;
    } else {
        vtrace(TRACE_RUNNER, "unicmd::Open: mode==%ld", mode);
        return -1;
    }
    handle = open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(permissions));
    // The trace call and the table insertion can change errno, so the value from open is kept and
    // put back for the caller.
    int saved_errno = errno;
    vtrace(TRACE_RUNNER, "unicmd::Open: h==%d nmode==%d perms==%lo errno==%d", handle, flags,
           static_cast<unsigned long>(permissions), handle < 0 ? saved_errno : 0);
    if (handle >= 0)
        handles_[handle] = handle_info{true, mode};
    errno = saved_errno;
    return handle;
}

int unicmd::Close(int handle)
{
    vtrace(TRACE_RUNNER, "unicmd::Close: h==%d", handle);
    if (handle < 0)
        return -1;
    auto found = handles_.find(handle);
    // A descriptor not in the table is treated as a plain local one.
    handle_info info = found != handles_.end() ? found->second : handle_info{true, 0};
    // Erased before closing, as the system reuses descriptor numbers and a stale entry could
    // describe a later one.
    if (found != handles_.end())
        handles_.erase(found);
    if (info.is_local)
        return close(handle) == 0 ? 0 : -1;
    // The handle is one of the command's pipes: wait() closes it. A read
    // handle read to its end waits for the utility's own status; one closed
    // early ends the utility.
    if ((info.mode & UNICMD_READ) != 0 && !at_end_of_output(handle))
        return wait(1, false);
    // For a write handle, wait() closes the pipe first; that end of input lets the utility finish.
    return wait(0, false);
}

int unicmd::stat(const char* machine, const std::string& path, struct stat* record)
{
    *record = {};
    if (is_local_machine(machine))
        return ::stat(path.c_str(), record);

    int out = -1;
    if (run(machine, uci_command(machine, "-stat " + shell_quote(path)), &out, false) != 0)
        return -1;
    std::string reply;
    char buffer[1024];
    ssize_t got;
    // Stops at the end of the output, on a read error or at the size limit; whatever was read by
    // then is still parsed.
    while ((got = read(out, buffer, sizeof buffer)) != 0) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        reply.append(buffer, static_cast<size_t>(got));
        if (reply.size() >= STAT_REPLY_MAX) {
            reply.resize(STAT_REPLY_MAX);
            break;
        }
    }
    long long retcode = 0;
    size_t start = 0;
    while (start < reply.size()) {
        size_t end = reply.find('\n', start);
        // A last line without a newline still counts: end becomes the reply's size, and start then
        // lies past it and ends the loop.
        if (end == std::string::npos)
            end = reply.size();
        const std::string line = reply.substr(start, end - start);
        start = end + 1;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        // The utility's own result is no field of the record, so it is kept aside for the return
        // value.
        if (name == "VU_RETCODE") {
            retcode = reply_number(value);
            continue;
        }
        for (const stat_key& key : STAT_KEYS)
            if (name == key.name)
                key.store(*record, reply_number(value));
    }
    // Also discards output beyond the limit and closes out, which belongs to this object.
    int status = wait(0, false);
    // Zero only when both parts are zero: a code of 2 with exit status 1 gives 3.
    return static_cast<int>(retcode) | status;
}

int unicmd::rename(const char* machine, const std::string& from, const std::string& to)
{
    // A local failure gives 1 here but -1 in delete_pipe, and a remote one the utility's status or
    // -1, so callers can rely only on 0 meaning success.
    if (is_local_machine(machine))
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : 1;
    return remote_uci(machine, "-rename " + shell_quote(from) + " " + shell_quote(to));
}

int unicmd::delete_pipe(const char* machine, const std::string& path)
{
    if (is_local_machine(machine))
        return unlink(path.c_str()) == 0 ? 0 : -1;
    return remote_uci(machine, "-dpipe " + shell_quote(path));
}
