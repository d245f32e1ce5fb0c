// The operation summary of a job run: a title, up to two operation entries
// (normally the backup and its verify) with their status, type, devices,
// label and free detail text, the names of the job, sequence and domain,
// notices, a promotion and counters. The archive operations fill it while
// they run; from it come a one-line subject, the overall result and whether
// the run failed, and the summary document in each form of the composer
// (compose(): text, HTML, PostScript and the two pager forms).
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "label/label.h"
#include "notify/nmessage.h"

class pconfig;
class vjob;
class vsequence;
class vdomain;

class vorn_summary : public nmessage {
public:
    // Operation kinds of an entry.
    enum operation_kind : int { OP_BACKUP = 1, OP_VERIFY = 2, OP_RESTORE = 4, OP_LISTING = 34 };
    // Notice codes.
    enum notice_code : int {
        NOTICE_NO_MEDIUM = 1,
        NOTICE_WRITE_PROTECTED = 2,
        NOTICE_LOCKFILE = 4,
        NOTICE_OVERWRITE_WARNING = 5,
        NOTICE_CLEANING = 6,
        NOTICE_OVERWRITE_PROMOTION = 7,
        NOTICE_START_SCRIPT = 8,
        NOTICE_TEST_RESCUE = 9,
        NOTICE_MAKE_RESCUE = 10,
        NOTICE_RESCUE_OUT_OF_DATE = 11,
        NOTICE_LISTING_ONLY = 12,
        NOTICE_MULTIPLE_DATASETS = 13,
        NOTICE_UPDATE_CHECK_FAILED = 14,
        NOTICE_UPDATE_AVAILABLE = 15,
        NOTICE_NOT_BOOTABLE = 16,
    };
    // Overall result levels (overall_level) and status levels of entries.
    enum level : int { LEVEL_NOT_STARTED = 0, LEVEL_PASSED = 1, LEVEL_PARTIAL = 2, LEVEL_FAILED = 3 };
    static constexpr int ENTRIES = 2;
    static constexpr int NOTICES_MAX = 20;
    static constexpr const char* VERSION = "01.02.04";
    // Longest detail line and pair value add_detail and add_pair keep.
    static constexpr size_t DETAIL_MAX = 4998;
    static constexpr size_t PAIR_MAX = 9998;

    struct entry {
        int operation = 0;
        std::string type_text;
        std::optional<std::string> devices[3];  // primary, overflow, autochanger; none when never set
        long files = 0;
        int status = -1;  // -1: not started
        std::string notes;
        bool has_label = false;
        archive_label label;
        std::string details;  // lines, each ending in a newline
        std::vector<std::pair<std::string, std::string>> pairs;
        int tapealert = 0;
    };
    // How an entry's status is shown.
    struct status_words {
        std::string text;   // "PASSED!", "FAILED - Status Is 3", ...
        const char* code;   // "PASS", "FAIL", ...
        const char* pager;  // "OK", "FL", ...
        int level;
    };
    struct operation_names {
        const char* name;   // "Backup"
        const char* code;   // "BACKUP"
        const char* pager;  // "BKP"
        bool known;
    };

    explicit vorn_summary(const char* title = nullptr);
    ~vorn_summary() override;

    // --- Filling it ---

    void set_title(const char* title);
    // The path compose() of the job runner writes to; nullptr or "" for a
    // new temporary file made when the summary is composed.
    void set_work_file(const char* path);
    const std::string& get_work_file() const { return work_file_; }
    // Starts the next entry (status -1), at most ENTRIES of them; the
    // setters below act on it and do nothing before the first entry.
    void next_entry();
    void set_operation(int kind);
    void set_type_text(const char* text);
    // index 0 primary, 1 overflow, 2 autochanger; nullptr unsets it.
    void set_device(int index, const char* text);
    void add_files(long n);
    void set_label(const archive_label& label);
    // Stores code unless the entry already holds a failure (status above 0).
    void set_status(int code);
    // Appends the formatted text (at most DETAIL_MAX characters) as a line.
    void add_detail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void add_note(const char* text);
    void add_pair(const char* header, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void add_tapealert(int n);
    // Notices beyond NOTICES_MAX are dropped.
    void add_notice(int code);
    bool has_notice(int code) const;
    // reason, when not empty, opens the details of the next entry (the
    // promoted run's).
    void set_promotion(int from_type, int to_type, const std::string& reason = "");
    void set_machine(const char* text);
    // The job, sequence and domain block: names "machine:name" and
    // descriptions, and the pager id from VJOB_PAGER_ID. (set_job is
    // defined with the job record.)
    void set_job(vjob* job);
    // set_job's work for any job record and the sequence it runs.
    void set_job_block(pconfig& job, vsequence* sequence);
    void set_sequence(vsequence* sequence);
    void set_domain(vdomain* domain);

    // --- Reading it ---

    int entry_count() const { return current_ + 1; }
    const entry& get_entry(int i) const { return entries_[i]; }
    status_words entry_status(int i) const;
    static operation_names operation_words(int kind);
    // The files counted, or -1 when the entries disagree.
    long file_count() const;
    // LEVEL_PASSED, LEVEL_PARTIAL or LEVEL_FAILED; total_out gets the
    // TapeAlert messages of all entries.
    int overall_level(int* total_out = nullptr) const;
    // Whether the failure recipients get the report.
    bool failed() const;
    std::string subject() override;
    const std::string& get_title() const { return title_; }
    const std::string& get_machine() const { return machine_; }
    const std::string& get_pager_id() const { return pager_id_; }
    time_t get_start_time() const { return start_time_; }

    // --- The document ---

    // Writes the summary in the form set with set_format (text when none).
    int compose(std::string& path) override;

    // Pieces of compose(), by form.
    void add_field_line(const char* header, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void put_line(const std::string& text);
    void put_separator();
    void write_body();
    void write_details();
    void write_text_header();
    void write_detail_header();
    void set_html_vars();
    void write_contact();
    void blank_numbered_fields();
    void write_pager_numeric();
    void write_pager_text();

private:
    entry* current_entry() { return current_ >= 0 ? &entries_[current_] : nullptr; }
    // A body line whose value cell takes a colour (HTML only).
    void colour_line(const char* colour, const char* header, const std::string& value);
    void field_line(const std::string& header, const std::string& value);

    int current_ = -1;
    std::string title_;
    bool has_title_ = false;
    entry entries_[ENTRIES];
    std::string work_file_;
    std::string version_ = VERSION;
    std::string machine_;
    std::string job_name_, job_desc_;
    std::string sequence_name_, sequence_desc_;
    std::string domain_name_, domain_desc_;
    std::string pager_id_;
    bool pager_mode_ = false;
    bool promoted_ = false;
    int promoted_from_ = 0, promoted_to_ = 0;
    std::string promotion_reason_;
    int notices_[NOTICES_MAX] = {};
    int notice_count_ = 0;
    int hdr_counter_ = 1, val_counter_ = 1, line_counter_ = 1;
    int extra_template_ = -1;
    time_t start_time_ = 0;
};
