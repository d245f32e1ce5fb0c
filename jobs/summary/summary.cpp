// The summary's record of a run: entries, notices, and what follows from
// them (file count, overall level, failure, subject).
#include "summary/vorn_summary.h"

#include <stdarg.h>

#include <algorithm>
#include <cstdio>

#include "config/pconfig.h"
#include "records/vdomain.h"
#include "records/vsequence.h"

namespace {

// Notices that make a run count as failed.
const int FAILURE_NOTICES[] = {
    vorn_summary::NOTICE_LOCKFILE,          vorn_summary::NOTICE_TEST_RESCUE,
    vorn_summary::NOTICE_NOT_BOOTABLE,      vorn_summary::NOTICE_RESCUE_OUT_OF_DATE,
    vorn_summary::NOTICE_UPDATE_CHECK_FAILED, vorn_summary::NOTICE_START_SCRIPT,
    vorn_summary::NOTICE_OVERWRITE_WARNING, vorn_summary::NOTICE_NO_MEDIUM,
    vorn_summary::NOTICE_WRITE_PROTECTED,
};

// Formats into a buffer of limit characters plus the terminator and cuts longer text without
// notice.
std::string formatted(size_t limit, const char* format, va_list args)
{
    std::string text(limit + 1, '\0');
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = vsnprintf(&text[0], text.size(), format, args);
#pragma GCC diagnostic pop
    // vsnprintf returns the length the full text would have had. With a limit of 10 and a text of
    // 25 characters n is 25, so the result is cut to 10; a negative n means a formatting error and
    // gives empty text.
    text.resize(n < 0 ? 0 : std::min(static_cast<size_t>(n), limit));
    return text;
}

// "machine:name" of a record, empty when it has no name.
std::string record_name(pconfig& record)
{
    const char* name = record.get_value(pconfig::KEY_NAME);
    if (name == nullptr || *name == '\0')
        return "";
    const char* machine = record.get_machine();
    return std::string(machine != nullptr ? machine : "") + ":" + name;
}

std::string record_desc(pconfig& record)
{
    const char* desc = record.get_value(pconfig::KEY_DESC);
    return desc != nullptr ? desc : "";
}

}  // namespace

// The pager id starts as the local start time, so 08:05 gives "0805"; set_job_block() replaces it
// when the job carries its own. If the time can't be converted it becomes "9999", which no clock
// time produces.
vorn_summary::vorn_summary(const char* title)
{
    set_title(title);
    start_time_ = time(nullptr);
    struct tm parts;
    char text[16];
    if (localtime_r(&start_time_, &parts) != nullptr) {
        snprintf(text, sizeof text, "%02d%02d", parts.tm_hour, parts.tm_min);
        pager_id_ = text;
    } else {
        pager_id_ = "9999";
    }
}

vorn_summary::~vorn_summary() = default;

// has_title_ keeps a null title apart from an empty one, since title_ is empty in both cases.
void vorn_summary::set_title(const char* title)
{
    has_title_ = title != nullptr;
    title_ = title != nullptr ? title : "";
}

void vorn_summary::set_work_file(const char* path)
{
    work_file_ = path != nullptr ? path : "";
}

// Opens the entry that the setters below write to. Once the table is full the call does nothing,
// so further data lands in the last entry.
void vorn_summary::next_entry()
{
    if (current_ < ENTRIES - 1) {
        ++current_;
        // The slot is reset first, and status -1 marks it as not started until set_status() is
        // called.
        entries_[current_] = entry();
        entries_[current_].status = -1;
        // The reason of a promotion opens the details of the promoted run.
        if (!promotion_reason_.empty()) {
            entries_[current_].details = promotion_reason_ + "\n";
            promotion_reason_.clear();
        }
    }
}

void vorn_summary::set_operation(int kind)
{
    if (entry* e = current_entry())
        e->operation = kind;
}

void vorn_summary::set_type_text(const char* text)
{
    if (entry* e = current_entry())
        e->type_text = text != nullptr ? text : "";
}

// Slots 0, 1 and 2 are shown as the primary device, the overflow device and the autochanger. A
// null text clears the slot, which drops its line from the body, while empty text keeps it.
void vorn_summary::set_device(int index, const char* text)
{
    entry* e = current_entry();
    if (e == nullptr || index < 0 || index >= 3)
        return;
    if (text != nullptr)
        e->devices[index] = std::string(text);
    else
        e->devices[index].reset();
}

void vorn_summary::add_files(long n)
{
    if (entry* e = current_entry())
        e->files += n;
}

void vorn_summary::set_label(const archive_label& label)
{
    if (entry* e = current_entry()) {
        e->label = label;
        e->has_label = true;
    }
}

// The first positive code sticks. A -1 or 0 can still be replaced, so a later success can't hide
// an earlier failure: 0, 2, 0 ends as 2.
void vorn_summary::set_status(int code)
{
    entry* e = current_entry();
    if (e != nullptr && e->status <= 0)
        e->status = code;
}

// Each detail ends in exactly one added newline at most, so the details can be joined line by
// line. Text that formats to nothing is dropped.
void vorn_summary::add_detail(const char* format, ...)
{
    entry* e = current_entry();
    if (e == nullptr)
        return;
    va_list args;
    va_start(args, format);
    std::string text = formatted(DETAIL_MAX, format, args);
    va_end(args);
    if (text.empty())
        return;
    if (text.back() != '\n')
        text += '\n';
    e->details += text;
}

// Notes form one line: "a" followed by "b" gives "a, b".
void vorn_summary::add_note(const char* text)
{
    entry* e = current_entry();
    if (e == nullptr || text == nullptr)
        return;
    e->notes = e->notes.empty() ? std::string(text) : e->notes + ", " + text;
}

// Pairs keep the order in which they were added and may repeat a header. A null header is stored
// as empty text.
void vorn_summary::add_pair(const char* header, const char* format, ...)
{
    entry* e = current_entry();
    if (e == nullptr)
        return;
    va_list args;
    va_start(args, format);
    std::string value = formatted(PAIR_MAX, format, args);
    va_end(args);
    e->pairs.emplace_back(header != nullptr ? header : "", value);
}

void vorn_summary::add_tapealert(int n)
{
    if (entry* e = current_entry())
        e->tapealert += n;
}

// Codes beyond NOTICES_MAX are dropped. Duplicates are stored and take up room, though
// has_notice() answers the same for them.
void vorn_summary::add_notice(int code)
{
    if (notice_count_ < NOTICES_MAX)
        notices_[notice_count_++] = code;
}

bool vorn_summary::has_notice(int code) const
{
    return std::find(notices_, notices_ + notice_count_, code) != notices_ + notice_count_;
}

// Call this before next_entry() for the promoted run: the reason is moved into the details of the
// next entry opened and then cleared, so it appears once. The types stay for the body.
void vorn_summary::set_promotion(int from_type, int to_type, const std::string& reason)
{
    promoted_ = true;
    promoted_from_ = from_type;
    promoted_to_ = to_type;
    promotion_reason_ = reason;
}

void vorn_summary::set_machine(const char* text)
{
    machine_ = text != nullptr ? text : "";
}

// Also takes over the sequence's domain. A null sequence leaves the earlier sequence and domain
// texts as they were.
void vorn_summary::set_sequence(vsequence* sequence)
{
    if (sequence == nullptr)
        return;
    sequence_name_ = record_name(*sequence);
    sequence_desc_ = record_desc(*sequence);
    set_domain(sequence->get_vdomain());
}

void vorn_summary::set_domain(vdomain* domain)
{
    if (domain == nullptr)
        return;
    domain_name_ = record_name(*domain);
    domain_desc_ = record_desc(*domain);
}

// An unset or empty pager id in the job leaves the one made from the start time.
void vorn_summary::set_job_block(pconfig& job, vsequence* sequence)
{
    job_name_ = record_name(job);
    job_desc_ = record_desc(job);
    set_sequence(sequence);
    const char* pager_id = job.get_value("VJOB_PAGER_ID");
    if (pager_id != nullptr && *pager_id != '\0')
        pager_id_ = pager_id;
}

// Status 15 counts as partly passed for a backup or restore only; the same code from a verify or
// listing falls through to FAILED.
vorn_summary::status_words vorn_summary::entry_status(int i) const
{
    const entry& e = entries_[i];
    if (e.status == -1)
        return {"Not Started!", "SKIPPED", "SKP", LEVEL_NOT_STARTED};
    if (e.status == 0)
        return {"PASSED!", "PASS", "OK", LEVEL_PASSED};
    if (e.status == 15 && (e.operation == OP_BACKUP || e.operation == OP_RESTORE))
        return {"PASSED - With Exceptions!", "PART", "EX", LEVEL_PARTIAL};
    return {"FAILED - Status Is " + std::to_string(e.status), "FAIL", "FL", LEVEL_FAILED};
}

vorn_summary::operation_names vorn_summary::operation_words(int kind)
{
    switch (kind) {
    case OP_BACKUP:
        return {"Backup", "BACKUP", "BKP", true};
    case OP_VERIFY:
        return {"Verify", "VERIFY", "VFY", true};
    case OP_LISTING:
        return {"Listing", "LISTING", "LST", true};
    case OP_RESTORE:
        return {"Restore", "RESTORE", "RST", true};
    default:
        return {"Unknown", "UNKNOWN", "UNK", false};
    }
}

long vorn_summary::file_count() const
{
    // A verify agrees with its backup when their counts are equal or differ
    // too little to change (n + files) / 10 against n / 5.
    long n = 0;
    bool agree = true;
    for (int i = 0; i <= current_; ++i) {
        // The first count other than 0 becomes the base for the rest. After 100, a count of 104
        // gives 204 / 10 = 20 against 100 / 5 = 20 and agrees; 110 gives 21 and makes the result
        // -1.
        if (n == 0)
            n = entries_[i].files;
        else if ((n + entries_[i].files) / 10 != n / 5)
            agree = false;
    }
    return agree ? n : -1;
}

// The alert total is stored before the check for entries, so total_out is filled, with 0, even
// when no entry was opened.
int vorn_summary::overall_level(int* total_out) const
{
    int total = 0;
    for (int i = 0; i <= current_; ++i)
        total += entries_[i].tapealert;
    if (total_out != nullptr)
        *total_out = total;
    if (current_ < 0)
        return LEVEL_FAILED;
    // The worst entry decides: a failed or unstarted one can't be raised again, and a partial one
    // outweighs those that passed, whatever their order.
    int level = 0;
    for (int i = 0; i <= current_; ++i) {
        const int l = entry_status(i).level;
        if (l == LEVEL_FAILED || l == LEVEL_NOT_STARTED)
            level = LEVEL_FAILED;
        else if (l == LEVEL_PASSED && level == 0)
            level = LEVEL_PASSED;
        else if (l == LEVEL_PARTIAL && level != LEVEL_FAILED)
            level = LEVEL_PARTIAL;
    }
    // These notices lower a clean pass to partial but leave a partial or failed level alone.
    if (level == LEVEL_PASSED && (has_notice(NOTICE_OVERWRITE_WARNING) || has_notice(NOTICE_UPDATE_CHECK_FAILED) ||
                                  has_notice(NOTICE_UPDATE_AVAILABLE)))
        level = LEVEL_PARTIAL;
    return level;
}

// Stricter than overall_level(): a partial entry counts as failure here. NOTICE_UPDATE_AVAILABLE
// lowers the level there but is not among the failure notices.
bool vorn_summary::failed() const
{
    for (int code : FAILURE_NOTICES)
        if (has_notice(code))
            return true;
    // Fewer than two entries is a failure too, so a backup without a following step does not pass.
    if (file_count() == -1 || current_ < 1)
        return true;
    for (int i = 0; i <= current_; ++i) {
        if (!operation_words(entries_[i].operation).known)
            continue;
        if (entry_status(i).level != LEVEL_PASSED)
            return true;
    }
    return false;
}

// A passed backup with a failed verify gives "BACKUP_PASS/VERIFY_FAIL", or "BKP_OK/VFY_FL" in
// pager mode. Pager mode then adds one line per notice and returns before the job name and the
// tape alert are considered.
std::string vorn_summary::subject()
{
    if (current_ < 0)
        return pager_mode_ ? "BKP_SKP" : "BACKUP_SKIPPED";
    std::string text;
    for (int i = 0; i <= current_; ++i) {
        const operation_names op = operation_words(entries_[i].operation);
        const status_words st = entry_status(i);
        if (i > 0)
            text += "/";
        text += std::string(pager_mode_ ? op.pager : op.code) + "_" + (pager_mode_ ? st.pager : st.code);
    }
    if (pager_mode_) {
        if (has_notice(NOTICE_NO_MEDIUM))
            text += "\n[No Media]";
        if (has_notice(NOTICE_WRITE_PROTECTED))
            text += "\n[Write Protect]";
        // An available update adds this line and the next one; a failed check adds only this one.
        if (has_notice(NOTICE_UPDATE_CHECK_FAILED) || has_notice(NOTICE_UPDATE_AVAILABLE))
            text += "\n[AutoUpd]";
        if (has_notice(NOTICE_UPDATE_AVAILABLE))
            text += "\n[Upd Avail]";
        if (has_notice(NOTICE_LOCKFILE))
            text += "\n[Lockfile Found]";
        if (has_notice(NOTICE_START_SCRIPT))
            text += "\n[Start Script]";
        return text;
    }
    if (has_notice(NOTICE_UPDATE_CHECK_FAILED) || has_notice(NOTICE_UPDATE_AVAILABLE))
        text += " (Auto-Update)";
    if (has_notice(NOTICE_OVERWRITE_WARNING))
        text += " (Overwrite)";
    if (!job_name_.empty())
        text += " (" + job_name_ + ")";
    else if (!machine_.empty())
        text += "(" + machine_ + ")";
    // Only the alert total is wanted here; the returned level is ignored.
    int total = 0;
    overall_level(&total);
    if (total != 0)
        text += " (TapeAlert)";
    return text;
}
