/*
 * Turns a label into text for people, from a three-letter kind code up to a full listing of many
 * lines. Numbers from the label are looked up in fixed tables with a fallback text, so a damaged
 * label still gives readable output. The one-line summaries and format_label are built from these
 * lookups and from dates in local time. Apart from the two functions for the current date and
 * time, the results depend on the label and the time zone alone.
 */
#include "label/label_describe.h"

#include <cstdio>
#include <ctime>

namespace {

// The position is the label_kind value, so the order here and in KIND_CODES must follow that enum.
const char* const KIND_TEXTS[] = {"Unlabeled or Uninitialized Medium", "Blank, Initialized Medium", "Master Backup",
                                  "Differential Backup", "Incremental Backup", "Tape Database", "HD Scan",
                                  "Boot-Only Medium"};
const char* const KIND_CODES[] = {"UNL", "BLK", "MAS", "DIF", "INC", "IDX", "HDS", "BTO"};
const char* const PROGRAM_TEXTS[] = {"Unknown", "Vornmenu", "Vorn.Nightly", "Vorn.Emx", "Vornrescue", "Custom Script"};
const char* const PROGRAM_VERSION_TEXTS[] = {"Legacy", "01.02.00 Beta", "01.02.00+"};
const char* const DEVICE_TYPE_TEXTS[] = {"(Unknown)", "AutoChanger", "Tape Drive", "CD-ROM", "Other Device"};

// The table's size is deduced from the array, so adding an entry needs no change here. The test
// for a negative index comes before the cast, which would turn it into a huge number. A kind read
// from a record has four bits, so 8 to 15 are possible and get the fallback.
template <size_t N>
const char* pick(const char* const (&table)[N], int i, const char* other) {
    return i >= 0 && size_t(i) < N ? table[i] : other;
}

std::string kind_only(int kind) { return pick(KIND_TEXTS, kind, "Garbage Label"); }

// Fills a struct of the caller's own instead of the static one localtime shares between calls. It
// starts zeroed, so no field is read uninitialised.
struct tm local(int64_t date) {
    time_t t = time_t(date);
    struct tm tm {};
    localtime_r(&t, &tm);
    return tm;
}

std::string date_text(int64_t date) {
    struct tm tm = local(date);
    char buf[64];
    // The struct counts years from 1900 and months from 0, hence the two additions.
    snprintf(buf, sizeof buf, "%d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
             tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

}  // namespace

std::string label_program_text(int program) { return pick(PROGRAM_TEXTS, program, "Unknown Program"); }
std::string label_program_version_text(int v) { return pick(PROGRAM_VERSION_TEXTS, v, "Unknown Program"); }
std::string label_device_type_text(int type) { return pick(DEVICE_TYPE_TEXTS, type, "(Unknown)"); }

// Backups and boot-only media also name the program that wrote them: program 2, version 2, kind 4
// with number 3 gives "Vorn.Nightly 01.02.00+ Incremental Backup(#3)".
std::string label_kind_text(const archive_label& label) {
    switch (label.kind) {
    case LABEL_UNLABELED:
    case LABEL_BLANK:
    case LABEL_DATABASE:
    case LABEL_HD_SCAN: return kind_only(label.kind);
    case LABEL_MASTER:
    case LABEL_DIFFERENTIAL:
    case LABEL_INCREMENTAL:
    case LABEL_BOOT_ONLY: {
        std::string number;
        if (label.kind == LABEL_INCREMENTAL)
            number = "(#" + std::to_string(label.incremental_number) + ")";
        return label_program_text(label.program) + " " + label_program_version_text(label.program_version) + " " +
               kind_only(label.kind) + number;
    }
    default: return "Garbage Label";
    }
}

std::string label_kind_code(const archive_label& label) { return pick(KIND_CODES, label.kind, "???"); }

// A date of 0 means none; the long kind text then stands alone, since formatting 0 would show a
// moment around the start of 1970.
std::string label_summary(const archive_label& label) {
    return label.date ? label_kind_code(label) + " " + date_text(label.date) : label_kind_text(label);
}

std::string label_summary_system(const archive_label& label) {
    return label.date ? label_kind_code(label) + " " + label.system_name + " " + date_text(label.date)
                      : label_kind_text(label);
}

// Differs from label_summary_system in using the long kind text where that one has the
// three-letter code.
std::string label_title(const archive_label& label) {
    return label.date ? label_kind_text(label) + " " + label.system_name + " " + date_text(label.date)
                      : label_kind_text(label);
}

std::string today_text() {
    struct tm tm = local(time(nullptr));
    char buf[32];
    snprintf(buf, sizeof buf, "%d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

std::string now_text() {
    struct tm tm = local(time(nullptr));
    char buf[32];
    snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

void label_dependencies_text(std::string& buffer, const archive_label& label) {
    buffer.clear();
    const int count = label_dependency_count(label);
    // Stops at the first dependency without a date, so later ones are not listed even if they have
    // one.
    for (int i = 0; i < count && label.dependencies[i].date != 0; i++) {
        struct tm tm = local(label.dependencies[i].date);
        char when[64];
        strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
        const char* what = i == 0 ? "Master" : i == 1 ? "Differential" : "Incremental";
        // Slots 0 and 1 are the master and the differential, so slot 2 holds incremental 1. A
        // label with incremental number 3 has four slots and lists up to "Incremental(#2)".
        std::string number = i >= 2 ? "(#" + std::to_string(i - 1) + ")" : "";
        buffer += std::string("        ") + what + number + " " + when + "\n";
    }
}

// Replaces whatever the buffer held. A null label is allowed and gives a fixed text without a line
// break.
void format_label(std::string& buffer, const archive_label* label) {
    if (!label) {
        buffer = "No Label Found";
        return;
    }
    const archive_label& l = *label;
    std::string& b = buffer;
    b = "    Type        : " + label_kind_text(l) + "\n";
    if (l.date) {
        time_t t = time_t(l.date);
        char when[64];
        b += "    Date        : ";
        // ctime_r ends its text with a newline, so none is added; if it fails, the bare newline
        // still ends the line.
        b += ctime_r(&t, when) ? when : "\n";
    }
    if (!l.resource.empty())
        b += "    Resource    : " + l.resource + "\n";
    if (l.version > 1)
        b += "    Device Type : " + label_device_type_text(l.device_type) + "\n";
    if (l.expert_mode)
        b += "    Expert Mode : Yes\n";
    // The pairs point at the label's own strings and copy nothing; the table only sets the order
    // and the captions.
    const std::pair<const char*, const std::string*> named[] = {
        {"    Job Name    : ", &l.job_name},    {"    Job Desc    : ", &l.job_desc},
        {"    Seq. Name   : ", &l.sequence_name}, {"    Seq. Desc   : ", &l.sequence_desc},
        {"    Domain Name : ", &l.domain_name}, {"    Domain Desc : ", &l.domain_desc},
    };
    for (const auto& n : named)
        if (!n.second->empty())
            b += n.first + *n.second + "\n";
    if (l.bootable)
        b += "    Bootable    : Yes\n";
    b += "    Block Factor: " + std::to_string(l.block_factor) + "\n";
    // Here and for the partition -1 means none, while 0 is a real value and is printed.
    if (l.tape_block != -1)
        b += "    Tape Block  : " + std::to_string(l.tape_block) + "\n";
    if (l.partition != -1)
        b += "    Partition   : " + std::to_string(l.partition) + "\n";
    b += "    Volume Size : " + (l.volume_size ? std::to_string(l.volume_size) : std::string("(Unlimited)")) + "\n";
    b += "    Media Usage : " + std::to_string(l.media_usage);
    if (l.media_id) {
        char id[40];
        // Printed as two halves of 32 bits because unsigned long may be no wider than that. The
        // zero padding keeps 16 digits: an id of 1 shows as 0000000000000001.
        snprintf(id, sizeof id, " (ID: %08lx%08lx)", (unsigned long)(l.media_id >> 32),
                 (unsigned long)(l.media_id & 0xffffffffu));
        b += id;
    }
    // Ends the Media Usage line, which the id, if there is one, has extended.
    b += "\n";
    if (!l.system_name.empty())
        b += "    System Name : " + l.system_name.substr(0, 32) + "\n";
    if (!l.directory.empty())
        b += "    Directory   : " + l.directory.substr(0, 128) + "\n";
    if (l.kind == LABEL_DIFFERENTIAL || l.kind == LABEL_INCREMENTAL) {
        std::string deps;
        label_dependencies_text(deps, l);
        if (!deps.empty())
            b += "    Dependancies:\n" + deps;
    }
    // The blank line closing the listing belongs to this item, so a label of version 0 ends
    // without it.
    if (l.version != 0)
        b += "    Log Version : " + std::to_string(l.version) + "\n\n";
}
