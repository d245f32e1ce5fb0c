// The backup history of a sequence: recording and forgetting archives, the
// type a backup must be promoted to, titles, dependencies and base times.
#include <algorithm>
#include <ctime>
#include <string>

#include "base/base.h"
#include "records/vsequence.h"

namespace {

// A null labels counts as no media, whatever count says.
bool on_labels(const std::string& id, const archive_label* labels, int count)
{
    for (int i = 0; labels != nullptr && i < count; ++i)
        if (labels[i].catalog_id == id)
            return true;
    return false;
}

// A recorded date is a count of seconds written by set_entry: decimal
// digits only, above 0 and not later than now.
bool plausible_past_time(const std::string& text)
{
    // Eighteen digits always fit a long long, so stoll cannot throw here; signs, blanks and
    // trailing letters are refused too.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long long when = std::stoll(text);
    return when > 0 && when <= static_cast<long long>(time(nullptr));
}

const char* ordinal_suffix(int n)
{
    switch (n) {
    case 1:
        return "st";
    case 2:
        return "nd";
    case 3:
        return "rd";
    default:
        return "th";
    }
}

}  // namespace

int vsequence::record_backup(const archive_label& label)
{
    int failed = 0;
    switch (label.kind) {
    case LABEL_MASTER:
        // Clearing INCREM1 sets VSEQ_NINCREM to 0, which retires the whole run at once; the next
        // incremental is number 1 again.
        failed |= set_entry(LEVEL_INCREM, nullptr, 1);
        failed |= set_entry(LEVEL_DIFFER, nullptr);
        failed |= set_entry(LEVEL_MASTER, &label);
        break;
    case LABEL_DIFFERENTIAL:
        failed |= set_entry(LEVEL_INCREM, nullptr, 1);
        failed |= set_entry(LEVEL_DIFFER, &label);
        break;
    case LABEL_INCREMENTAL:
        // The -1 takes the number after the current count and raises the count to it: after two
        // incrementals this writes INCREM3.
        failed |= set_entry(LEVEL_INCREM, &label, -1);
        break;
    default:
        break;
    }
    return failed;
}

void vsequence::forget_archive(const archive_label& label)
{
    std::string id;
    // get_entry() fails on an empty id, so a label without a catalog id matches no entry here.
    if (get_entry(LEVEL_MASTER, &id, nullptr) == 0 && id == label.catalog_id) {
        // The dependents go along with the master. The checks further down then find no
        // differential and no incrementals, so running on into them does no harm.
        set_entry(LEVEL_INCREM, nullptr, 1);
        set_entry(LEVEL_DIFFER, nullptr);
        set_entry(LEVEL_MASTER, nullptr);
    }
    if (get_entry(LEVEL_DIFFER, &id, nullptr) == 0 && id == label.catalog_id) {
        set_entry(LEVEL_INCREM, nullptr, 1);
        set_entry(LEVEL_DIFFER, nullptr);
    }
    // The numbers are a copy, so the record can be changed inside the loop.
    for (int n : recorded_incrementals()) {
        if (get_entry(LEVEL_INCREM, &id, nullptr, n) == 0 && id == label.catalog_id) {
            // With a count of 4 and the archive in INCREM2, the count becomes 1, so 3 and 4 are
            // dropped as well and the search can stop.
            set_entry(LEVEL_INCREM, nullptr, n);
            break;
        }
    }
}

int vsequence::needed_type(int type, const archive_label* labels, int count, int* type_out)
{
    if (type == BACKUP_MASTER)
        return 0;
    std::string id;
    // The master is checked first because both other types rest on it; without it no lower
    // promotion would help.
    if (get_entry(LEVEL_MASTER, &id, nullptr) != 0 || on_labels(id, labels, count)) {
        *type_out = BACKUP_MASTER;
        return 1;
    }
    // A differential selects its files by the master alone, so the other entries do not matter to
    // it.
    if (type == BACKUP_DIFFERENTIAL)
        return promotion_for_damaged_date(type, type_out);
    if (get_entry(LEVEL_DIFFER, &id, nullptr) != 0 || on_labels(id, labels, count)) {
        *type_out = BACKUP_DIFFERENTIAL;
        return 1;
    }
    // Each step finds an entry or ends the search, so this stays within the
    // entries the record holds whatever VSEQ_NINCREM says.
    const int last = get_nincrem();
    for (int n = 1; n <= last; ++n) {
        if (get_entry(LEVEL_INCREM, &id, nullptr, n) != 0)
            break;
        // The result is 1 although the type stays incremental, so callers must look at type_out
        // too. Once INCREM2 of 4 is forgotten, the count is 1 and the new backup builds on
        // INCREM1.
        if (on_labels(id, labels, count)) {
            *type_out = BACKUP_INCREMENTAL;
            return 1;
        }
    }
    // Reached with the bases present and off the media, so only their dates can still force a
    // promotion.
    return promotion_for_damaged_date(type, type_out);
}

int vsequence::promotion_for_damaged_date(int type, int* type_out)
{
    if (base_date_damaged(type) == 0)
        return 0;
    int below = type - 1;
    // Each step down tests that type's own base. An incremental with a damaged date becomes a
    // differential if the master's date is sound, else a master, which needs no base and ends the
    // loop.
    while (below > BACKUP_MASTER && base_date_damaged(below) != 0)
        --below;
    *type_out = below;
    return 1;
}

int vsequence::effective_type(int type)
{
    if (type == BACKUP_MASTER || get_entry(LEVEL_MASTER, nullptr, nullptr) != 0)
        return BACKUP_MASTER;
    // An incremental without a differential entry becomes a differential, since the master was
    // found just above.
    if (type == BACKUP_DIFFERENTIAL || get_entry(LEVEL_DIFFER, nullptr, nullptr) != 0)
        return BACKUP_DIFFERENTIAL;
    return type;
}

int vsequence::label_title(const archive_label& label, std::string& title_out)
{
    const char* machine = get_machine();
    const char* name = get_value(KEY_NAME);
    // A missing machine or name becomes an empty part, because a std::string must not be made from
    // a null pointer.
    const std::string of = std::string(machine != nullptr ? machine : "") + ":" + (name != nullptr ? name : "");
    std::string id;
    if (get_entry(LEVEL_MASTER, &id, nullptr) == 0 && id == label.catalog_id) {
        title_out = "Archive Is Last Master Backup of " + of;
        return 1;
    }
    if (get_entry(LEVEL_DIFFER, &id, nullptr) == 0 && id == label.catalog_id) {
        title_out = "Archive Is Last Differential Backup of " + of;
        return 1;
    }
    for (int n : recorded_incrementals()) {
        if (get_entry(LEVEL_INCREM, &id, nullptr, n) == 0 && id == label.catalog_id) {
            title_out = "Archive Is " + std::to_string(n) + ordinal_suffix(n) + " Incremental Backup of " + of;
            return 1;
        }
    }
    return 0;
}

int vsequence::next_incremental_number(int type)
{
    return type == BACKUP_INCREMENTAL ? get_nincrem() + 1 : 0;
}

void vsequence::fill_dependencies(int type, archive_label& label)
{
    // All slots are reset first, so a label used before carries no old dates into levels this
    // backup lacks.
    for (label_dependency& d : label.dependencies)
        d = label_dependency();
    if (type == BACKUP_MASTER)
        return;
    time_t date = 0;
    if (get_entry(LEVEL_MASTER, nullptr, &date) == 0)
        label.dependencies[0].date = date;
    if (type == BACKUP_DIFFERENTIAL)
        return;
    if (get_entry(LEVEL_DIFFER, nullptr, &date) == 0)
        label.dependencies[1].date = date;
    // Slots 0 and 1 belong to the master and the differential, so incremental n goes to slot n +
    // 1. With a count of 8 and seven slots, the first five are kept, the last in slot 6.
    const int last = std::min(get_nincrem(), LABEL_DEPENDENCIES_MAX - 2);
    for (int n = 1; n <= last; ++n)
        if (get_entry(LEVEL_INCREM, nullptr, &date, n) == 0)
            label.dependencies[n + 1].date = date;
}

time_t vsequence::get_diff_time()
{
    time_t date = 0;
    if (get_entry(LEVEL_MASTER, nullptr, &date) != 0)
        ixerr("vsequence::get_diff_time()", "undefined");
    return date;
}

time_t vsequence::get_incr_time()
{
    time_t date = 0;
    const int last = get_nincrem();
    // If the last incremental has no entry, the differential's date is used rather than an earlier
    // incremental's; the older time selects more files, not fewer.
    if (last > 0 && get_entry(LEVEL_INCREM, nullptr, &date, last) == 0)
        return date;
    if (get_entry(LEVEL_DIFFER, nullptr, &date) != 0)
        ixerr("vsequence::get_incr_time()", "undefined");
    return date;
}

int vsequence::base_date_damaged(int type, std::string* key_out, std::string* text_out)
{
    std::string key;
    if (type == BACKUP_DIFFERENTIAL) {
        if (get_entry(LEVEL_MASTER, nullptr, nullptr) == 0)
            key = vsequence_date_key(LEVEL_MASTER, 0);
    } else if (type == BACKUP_INCREMENTAL) {
        // Must choose the same base as get_incr_time(), or the date checked would not be the date
        // used.
        const int last = get_nincrem();
        if (last > 0 && get_entry(LEVEL_INCREM, nullptr, nullptr, last) == 0)
            key = vsequence_date_key(LEVEL_INCREM, last);
        else if (get_entry(LEVEL_DIFFER, nullptr, nullptr) == 0)
            key = vsequence_date_key(LEVEL_DIFFER, 0);
    }
    // No base was found, or the type needs none. A missing base is not damage; needed_type() looks
    // for it separately.
    if (key.empty())
        return 0;
    // Reads the stored text, not the date from get_entry(), whose lenient reading would hide
    // trailing rubbish.
    const char* value = get_value(key.c_str());
    // An entry with an archive id but no date key gives an empty text, which counts as damaged.
    const std::string text = value != nullptr ? value : "";
    if (plausible_past_time(text))
        return 0;
    if (key_out != nullptr)
        *key_out = key;
    if (text_out != nullptr)
        *text_out = text;
    return 1;
}
