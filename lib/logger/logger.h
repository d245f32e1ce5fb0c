// The operator log: one time-stamped line per message in LogFile of the
// catalog-lists directory (VORNCAT of base_cfg).
//
// Messages carry a level. Level 2 and above go to the echo stream when one
// is set; levels from the threshold up (3 at first) reach the file. While
// contexts are open, messages are held in a queue: an operation that ends
// well can drop its details (end_context with keep 0), one that fails keeps
// them (keep 1) and they are written with the next message logged at
// depth 0, by flush() or at exit. Level 100 is written at once, whatever
// contexts are open.
//
// Line format: "%d-%02d-%02d %02d:%02d:%02d [%s:%d] %s\n" (local time of
// logging, program name, depth at the time of logging, message). Each line
// reaches the file with one write in append mode, so lines of processes
// sharing the file do not mix.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

class logger {
public:
    // Longest message: a longer one is cut at this length.
    static constexpr size_t MESSAGE_MAX = 4999;
    // Level written at once, never queued.
    static constexpr int LEVEL_AT_ONCE = 100;
    // Lowest level that goes to the echo stream.
    static constexpr int LEVEL_ECHO = 2;

    // Nothing is opened here: the library start-up and the log file are
    // taken at the first message, so the_logger can be built before main.
    logger();
    // Writes what is still queued and closes the log file.
    virtual ~logger();
    logger(const logger&) = delete;
    logger& operator=(const logger&) = delete;

    // printf-style; 0.
    int log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Opens a context; 0.
    int begin_context();
    // Closes n contexts. keep 0 drops the messages logged inside them (those
    // of the enclosing context stay) and, back at depth 0, writes the queue;
    // keep 1 leaves the queue as it is. 0, or 1 when more contexts were
    // closed than open (the depth is then 0).
    int end_context(int keep, int n = 1);
    // Writes and empties the whole queue, oldest first; 0.
    int flush();

    void set_level(int threshold) { threshold_ = threshold; }
    // The name shown in every line is the text after the last '/' of path.
    void set_name(const char* path);
    const char* get_name() const { return name_.c_str(); }
    void set_echo_stream(FILE* stream) { echo_ = stream; }
    int get_depth() const { return depth_; }

    // The log file's path, for tests and messages: "%s/LogFile" in VORNCAT,
    // the fall-back FALLBACK_PATH or "/dev/null"; empty before the first
    // message.
    const std::string& get_path() const { return path_; }
    static constexpr const char* FALLBACK_PATH = "/tmp/LogFile";

private:
    struct entry {
        int depth;
        time_t when;
        std::string text;
    };
    void open_file();
    std::string format_line(int depth, time_t when, const std::string& text) const;
    void write_line(const std::string& line);

    std::vector<entry> queue_;
    int depth_ = 0;
    int threshold_ = 3;
    int log_fd_ = -1;
    std::string name_ = "def_vorn";
    FILE* echo_ = nullptr;
    std::string path_;
};

// The process-wide logger of the installer and the job runner.
extern logger the_logger;
