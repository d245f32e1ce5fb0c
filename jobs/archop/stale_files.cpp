/*
 * Clears away run files whose process has ended. Each directory is scanned once, and a file name
 * is matched against patterns that yield the process number. A file goes only if its kind, its
 * owner and the end of that process all agree. Directories that are unnamed or cannot be opened
 * count as zero removals.
 */
#include "archop/stale_files.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The process number of a name "<prefix><digits><suffix>", 0 when the name
// has another form.
long pid_of(const char* name, const char* prefix, const char* suffix)
{
    const size_t prefix_len = strlen(prefix), suffix_len = strlen(suffix), len = strlen(name);
    // Strictly longer, so at least one digit must stand between prefix and suffix.
    if (len <= prefix_len + suffix_len || strncmp(name, prefix, prefix_len) != 0 ||
        strcmp(name + len - suffix_len, suffix) != 0)
        return 0;
    long pid = 0;
    for (const char* c = name + prefix_len; c < name + len - suffix_len; ++c) {
        // Stops before a tenth digit, which keeps the number within a 32-bit pid_t.
        if (*c < '0' || *c > '9' || pid > 99999999)
            return 0;
        pid = pid * 10 + (*c - '0');
    }
    return pid;
}

bool process_gone(long pid)
{
    // Signal 0 only tests for existence. A refusal for lack of permission means the process lives,
    // so only ESRCH counts.
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

struct pattern {
    const char* prefix;
    const char* suffix;
    mode_t kind;
};

int sweep(const std::string& dir, const pattern* patterns, size_t count)
{
    if (dir.empty())
        return 0;
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        for (size_t i = 0; i < count; ++i) {
            const long pid = pid_of(entry->d_name, patterns[i].prefix, patterns[i].suffix);
            // This also skips "0.r": kill() with 0 would address the caller's own process group.
            if (pid == 0)
                continue;
            const std::string path = dir + "/" + entry->d_name;
            struct stat st {};
            if (lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == patterns[i].kind &&
                (st.st_uid == geteuid() || geteuid() == 0) && process_gone(pid) && unlink(path.c_str()) == 0)
                ++removed;
            break;
        }
    }
    closedir(listing);
    return removed;
}

}  // namespace

int remove_stale_run_files(const std::string& pipe_dir, const std::string& script_dir)
{
    static const pattern pipes[] = {{"", ".r", S_IFIFO}, {"", ".w", S_IFIFO}};
    static const pattern scripts[] = {{"_vcmd.", ".tmp", S_IFREG}};
    return sweep(pipe_dir, pipes, 2) + sweep(script_dir, scripts, 1);
}
