#include "raw_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "create.h"
#include "messages.h"
#include "raw_device_messages.h"
#include "raw_device_size.h"
#include "run_state.h"
#include "shell_quote.h"
#include "signals.h"
#include "volume.h"

namespace vorn {

namespace {

constexpr long long first_step = 491520;        // bytes
constexpr long long smallest_step = 32 * 512;
// A device that still answers this far out has no end worth archiving
// (a character device such as a zero source): its size is unknown.
constexpr long long search_limit = 1LL << 52;

// The search for the end of a device that does not tell its size: steps
// out doubling while reads work, then narrows down by halving, then counts
// the bytes after the last position that could be read.
double search_size(int fd) {
    char piece[1024];
    long long last_good = 0, step = first_step;
    bool end_seen = false;
    for (;;) {
        long long at = last_good + step;
        if (at > search_limit) return -1;
        bool works = lseek(fd, static_cast<off_t>(at), SEEK_SET) == at && read(fd, piece, sizeof piece) > 0;
        if (works) {
            last_good = at;
            if (!end_seen) step *= 2;
            continue;
        }
        end_seen = true;
        if (step < smallest_step) break;
        step /= 2;
    }
    // The end lies within the smallest step past the last good position.
    // A device that reads on far beyond it (or that cannot seek at all)
    // has no size to find: reading it to its end would never finish.
    if (lseek(fd, static_cast<off_t>(last_good), SEEK_SET) != last_good) return -1;
    long long counted = 0;
    ssize_t r;
    while ((r = read(fd, piece, sizeof piece)) > 0) {
        counted += r;
        if (counted > 2 * first_step) return -1;
    }
    return static_cast<double>(last_good + counted);
}

// Runs one RAW_SCRIPT line; the exit status, or -1.
int run_script(const char* script, const char* phase, const std::string& device) {
    std::string line = std::string(script) + " " + phase + " " + shell_quote(device) + "\n";
    verbose_message(msg::raw_running, line.c_str());
    flush_messages();
    int status = run_shell(line);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool is_separator(char c) { return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

std::vector<raw_word> split_raw_devices(const std::string& list) {
    std::vector<raw_word> words;
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && is_separator(list[i])) ++i;
        std::size_t start = i;
        while (i < list.size() && !is_separator(list[i])) ++i;
        if (i == start) continue;
        raw_word w;
        w.device = list.substr(start, i - start);
        std::size_t hash = w.device.find('#');
        if (hash != std::string::npos) {
            w.bytes = std::strtod(w.device.c_str() + hash + 1, nullptr) * 512.0;
            w.device.resize(hash);
        }
        words.push_back(w);
    }
    return words;
}

double raw_size_probe(const std::string& device) {
    int fd = open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    unsigned long long bytes = 0;
    double size = platform_device_size(fd, &bytes) ? static_cast<double>(bytes) : search_size(fd);
    close(fd);
    return size;
}

int align_to_kilobyte(mode_t perm) {
    if (blocks_in_record() % 2 == 0) return -1;
    struct stat kept = g_create.st;
    unsigned long long kept_size = g_create.size;
    g_create.st.st_mode = S_IFREG | (perm & 07777);
    g_create.st.st_nlink = 1;
    g_create.size = 0;
    g_create.errors += archive_member(align_member_name);
    g_create.st = kept;
    g_create.size = kept_size;
    return 0;
}

void archive_raw_devices() {
    if (g_run.raw_devices.empty()) return;
    const char* script = std::getenv("RAW_SCRIPT");
    if (script && !*script) script = nullptr;
    for (const raw_word& w : split_raw_devices(g_run.raw_devices)) {
        if (exit_code() != 0) break;
        struct stat st {};
        if (stat(w.device.c_str(), &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
            message(msg::raw_not_backed_up, w.device.c_str());
            message(msg::raw_not_device, w.device.c_str());
            ++g_create.errors;
            continue;
        }
        double size = w.bytes > 0 ? w.bytes : st.st_size != 0 ? static_cast<double>(st.st_size) : raw_size_probe(w.device);
        if (size <= 0) continue;
        st.st_mode = S_IFREG | (st.st_mode & 07777);
        st.st_nlink = 1;
        st.st_size = static_cast<off_t>(size);
        g_create.st = st;
        g_create.size = static_cast<unsigned long long>(size);
        align_to_kilobyte(st.st_mode);
        g_create.raw = true;
        if (script && run_script(script, "-begin", w.device) == 100) {
            verbose_message(msg::raw_script_failed, script, w.device.c_str());
            ++g_create.errors;
            g_create.raw = false;
            continue;
        }
        g_create.st = st;
        g_create.size = static_cast<unsigned long long>(size);
        g_create.is_symlink = false;
        g_create.errors += archive_member(w.device);
        if (script) run_script(script, "-end", w.device);
        g_create.raw = false;
    }
    g_run.raw_devices.clear();
}

}  // namespace vorn
