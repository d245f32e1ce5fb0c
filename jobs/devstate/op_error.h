// The error record of an archive operation: the first failure of a run, as a
// message and a detail (shown as "message (detail)"), the summary notices it
// calls for and the exit code to report.
//
// While the record is held (hold() more often than release()), nothing but
// clear() and set_code_once() changes it, so that the clean-up steps after a
// failure cannot replace the text of the failure itself. The device objects
// of an operation (archutil.h) write their reasons into the same record: a
// "main text" is the message, a "reason" the detail.
#pragma once

#include <string>

class op_error {
public:
    // Longest message or detail; longer texts are cut.
    static constexpr size_t TEXT_MAX = 499;
    // Joined texts of prefix() and prefix_detail() are cut to this length.
    static constexpr size_t JOINED_MAX = 498;

    op_error() { clear(); }

    // Empties message, detail, notice and code; the hold count stays.
    void clear();
    // message := text (empty for nullptr).
    void set_message(const char* text);
    // An empty message becomes text; otherwise "text: old message".
    void prefix(const char* text);
    void set_detail(const char* text);
    // Only when the detail is empty and a text is given.
    void set_detail_once(const char* text);
    // An empty detail becomes text; otherwise "text, old detail".
    void prefix_detail(const char* text);
    void clear_detail();
    // Summary notice bits, or-ed in.
    void add_notice(int bits);
    void set_code(int code);
    // Sets the code only while it is 0, held or not.
    void set_code_once(int code);

    void set_hold(int n) { hold_ = n; }
    void hold() { ++hold_; }
    void release() { --hold_; }
    bool held() const { return hold_ > 0; }

    // nullptr for an empty text.
    const char* get_message() const { return message_.empty() ? nullptr : message_.c_str(); }
    const char* get_detail() const { return detail_.empty() ? nullptr : detail_.c_str(); }
    int get_code() const { return code_; }
    int get_notice() const { return notice_; }
    // "message (detail)", or the one that is set, or "".
    std::string joined() const;

private:
    std::string message_, detail_;
    int notice_ = 0;
    int code_ = 0;
    int hold_ = 0;
};
