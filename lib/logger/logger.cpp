// Writing the operator log: levels, the queue of open contexts, the file.
#include "logger/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "base/base.h"

logger the_logger;

namespace {

constexpr mode_t LOG_PERMISSIONS = 0666;
constexpr int LOG_FLAGS = O_WRONLY | O_APPEND | O_CREAT;

// The shared fall-back in /tmp: anyone may plant a link or a file there, so
// only a regular file of our own, reached without a symbolic link, is used.
int open_fallback(const char* path)
{
    const int fd = open(path, LOG_FLAGS | O_NOFOLLOW, LOG_PERMISSIONS);
    if (fd < 0)
        return -1;
    struct stat st;
    // The checks look at the opened descriptor rather than the path, so the file examined is the
    // very file that will be written.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

logger::logger() = default;

logger::~logger()
{
    // Must come before the close: queued lines still need the descriptor, and flush may be the
    // first to open it.
    flush();
    if (log_fd_ >= 0)
        close(log_fd_);
}

// Opens once, on first need, trying the catalog directory, then the fall-back file, then
// /dev/null. path_ follows the choice.
void logger::open_file()
{
    if (log_fd_ >= 0)
        return;
    // Comes first because the path is built from base_cfg.
    init_base_config();
    path_ = base_cfg.VORNCAT + "/LogFile";
    log_fd_ = open(path_.c_str(), LOG_FLAGS, LOG_PERMISSIONS);
    if (log_fd_ < 0) {
        path_ = FALLBACK_PATH;
        log_fd_ = open_fallback(FALLBACK_PATH);
    }
    if (log_fd_ < 0) {
        path_ = "/dev/null";
        log_fd_ = open(path_.c_str(), O_WRONLY);
    }
}

void logger::set_name(const char* path)
{
    const char* slash = strrchr(path, '/');
    name_ = slash != nullptr ? slash + 1 : path;
}

std::string logger::format_line(int depth, time_t when, const std::string& text) const
{
    struct tm local {};
    localtime_r(&when, &local);
    char stamp[64];
    snprintf(stamp, sizeof stamp, "%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return std::string(stamp) + " [" + name_ + ":" + std::to_string(depth) + "] " + text + "\n";
}

void logger::write_line(const std::string& line)
{
    if (log_fd_ < 0)
        return;
    // One write per line keeps lines of processes sharing the file whole.
    ssize_t n;
    // Only an interrupted write is repeated; after another error the line is dropped.
    do
        n = write(log_fd_, line.data(), line.size());
    while (n < 0 && errno == EINTR);
}

int logger::log(int level, const char* format, ...)
{
    open_file();
    char buffer[MESSAGE_MAX + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    const std::string text = buffer;
    const time_t now = time(nullptr);

    // The echo does not depend on the threshold: a message too low for the file can still be
    // echoed.
    if (echo_ != nullptr && level >= LEVEL_ECHO) {
        fputs(format_line(depth_, now, text).c_str(), echo_);
        fflush(echo_);
    }
    if (level < threshold_)
        return 0;
    // Skips the queue, so the line may precede older queued ones, and end_context cannot discard
    // it.
    if (level == LEVEL_AT_ONCE) {
        write_line(format_line(depth_, now, text));
        return 0;
    }
    // Depth and time are stored now, so a line written later still shows when it was logged.
    queue_.push_back({depth_, now, text});
    if (depth_ == 0)
        flush();
    return 0;
}

int logger::begin_context()
{
    ++depth_;
    return 0;
}

// Closes n contexts and returns 1 if fewer were open. With keep 0 their messages are discarded;
// otherwise they stay queued with their old depth, so ending an outer context with keep 0 can
// still discard them.
int logger::end_context(int keep, int n)
{
    int result = 0;
    depth_ -= n;
    if (depth_ < 0) {
        depth_ = 0;
        result = 1;
    }
    if (keep != 0)
        return result;
    // Works from the newest entry back and stops at the first one not deeper than the new depth.
    while (!queue_.empty() && queue_.back().depth > depth_)
        queue_.pop_back();
    if (depth_ == 0)
        flush();
    return result;
}

int logger::flush()
{
    // With an empty queue no file is opened or created.
    if (!queue_.empty())
        open_file();
    for (const entry& e : queue_)
        write_line(format_line(e.depth, e.when, e.text));
    queue_.clear();
    return 0;
}
