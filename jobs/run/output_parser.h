// The archiver's output parsers of the three operation kinds, over the
// parser state an operation keeps between lines (the event record, the
// file being reported and its pending name, the summary record and text,
// the short-reads mark). One parser object serves one call.
//
// Events: a file event carries the operation's code and the file record;
// a large file (391 blocks or more, not a hard link) is announced once at
// its start (large_start) and reported again when it is done. The summary
// block goes out once at the end of the output as the totals. Volume lines
// become volume requests (event 8, volume_request). The result of a call is
// the OR of the results of the events it delivered.
#pragma once

#include <string>

#include "archop/archop.h"

class output_parser {
public:
    // Blocks from which a file counts as large.
    static constexpr long LARGE_FILE_BLOCKS = 391;
    // Longest pending name and summary text kept.
    static constexpr size_t PENDING_NAME_MAX = 4095;
    static constexpr size_t SUMMARY_TEXT_MAX = 4999;

    explicit output_parser(archop& op) : op_(op) {}

    int backup(const char* line);
    int listing(const char* line);
    int restore(const char* line);

private:
    int backup_member(const char* line, const char* name_end, const char* blocks);
    void backup_summary_line(const char* line);
    int listing_member(const char* name, const char* comma, const char* tail, const char* blocks);
    void listing_progress(const char* line);
    int restore_member(const char* line, const char* name, const char* comma);
    void restore_progress(const char* line);

    // Shared steps.
    // The end of the output: the pending file, then the summary when it
    // is open (or always); the parser state emptied.
    int end_of_output(int code, bool always_summary);
    // The lines of a reading run (verify, listing, restore) that are not
    // about a member: short reads, error lines, the archiver's question,
    // the volume request. true when the line was one of them.
    bool reading_line(const char* line, int code, const char* question, int& result);
    int send_file(int code, bool done);
    int send_large_start(int code);
    int send_summary(int code);
    void open_summary(const char* line);
    void append_summary(const char* line);
    void error_line(const char* line);
    int volume_event();
    int answer_question(int code, const char* text);
    void set_pending(const std::string& name);
    void set_link_target(const std::string& target);
    void set_blocks(long long blocks);

    archop& op_;
};
