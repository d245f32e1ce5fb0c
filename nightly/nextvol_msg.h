// The new-medium request: the message the runner mails when a job in ask
// mode BG needs the operator to load another medium. Its recipients'
// notifiers choose the form (text, HTML mail, PostScript, numeric or
// alphanumeric pager); the short text is also the status line of the
// job's status channel while the runner waits for the answer.
#pragma once

#include <string>

#include "notify/nmessage.h"

class vjob;

class nextvol_msg : public nmessage {
public:
    nextvol_msg();
    ~nextvol_msg() override;

    // The job's display name, its pager id (VJOB_PAGER_ID when not empty,
    // else "0000") and machine (PCONFIG_MACH).
    void set_job(vjob* job);
    void set_volume(int volume) { volume_ = volume; }
    void set_resource(const char* resource) { resource_ = resource != nullptr ? resource : ""; }
    // nullptr clears it.
    void set_last_failure(const char* text) { last_failure_ = text != nullptr ? text : ""; }
    // The operation kind and its name: 1 "Backup", 2 "Verify", 4 "Restore",
    // 34 "Listing", any other "Unknown Operation".
    void set_operation(int kind);

    // "Please Insert Volume <n> into <resource> for <operation>", followed
    // by ",(Last Attempt Failed with: <text>)" when a failure is set.
    std::string short_text() const;
    std::string subject() override;
    // Writes the message in its form: 0, or 1 when the output could not be
    // opened or written.
    int compose(std::string& path) override;

    // One labelled row: the HTML row template filled, or the text line
    // "%- 22s = %s"; the value is cut at 4999 characters.
    void add_field(const char* label, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // One line: the HTML line template filled, or the text unchanged.
    void add_line(const char* text);

    int get_volume() const { return volume_; }
    const std::string& get_job_name() const { return job_name_; }
    const std::string& get_pager_id() const { return pager_id_; }
    const std::string& get_machine() const { return machine_; }
    int get_operation() const { return operation_; }
    const std::string& get_operation_name() const { return operation_name_; }

private:
    std::string body_text() const;
    void write_html(const std::string& date);

    int volume_ = 0;
    std::string job_name_;
    std::string pager_id_;
    int operation_ = 8;
    std::string operation_name_;
    std::string resource_;
    std::string machine_;
    std::string last_failure_;
};
