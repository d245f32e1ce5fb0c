/*
 * Keeps a schedule record and its crontab line in step. The constructor notes the machine, id and
 * action of the stored record; saving takes out the line under those noted values, stores the
 * record, adds a line from the current ones and notes them anew. The scheduler calls back for the
 * noted values, so they must stay untouched until the removal is done.
 */
#include "schedule/sched_ent.h"

#include <cstdlib>

#include "base/base.h"
#include "base/strutil.h"
#include "config/record_lookup.h"
#include "schedule/crontab_text.h"
#include "schedule/schedule_texts.h"
#include "schedule/scheduler.h"

using namespace schedule_text;

namespace {

struct time_field {
    const char* key;
    const char* name;  // as messages name it
};

// The order is that of the columns in a crontab line, since cron_fields() writes them by walking
// this table.
const time_field TIME_FIELDS[] = {
    {sched_ent::KEY_MINUTE, "minute"}, {sched_ent::KEY_HOUR, "hour"},        {sched_ent::KEY_MDAY, "day of month"},
    {sched_ent::KEY_MONTH, "month"},   {sched_ent::KEY_WDAY, "day of week"},
};

}  // namespace

int leading_number(const char* text)
{
    return text != nullptr ? atoi(text) : 0;
}

sched_ent* sched_ent::get_sched_ent(const char* id)
{
    return get_shared_record<sched_ent>(id, GROUP, "sched_ent::get_sched_ent");
}

sched_ent::sched_ent(const char* id) : pconfig(id, GROUP)
{
    remember_place();
    // A removal that matches no line is no failure, so an enabled record without a line can still
    // be saved.
    in_crontab_ = is_true(get_value(KEY_ENABLED));
}

void sched_ent::remember_place()
{
    const char* machine = get_machine();
    saved_machine_ = machine != nullptr && *machine != '\0' ? machine : get_local_host_name();
    const char* id = get_id();
    saved_id_ = id != nullptr ? id : "";
    const char* action_id = get_value(KEY_ACTION);
    saved_action_ = action_id != nullptr ? action_id : "";
}

int sched_ent::save()
{
    const char* id_now = get_id();
    const std::string shown = id_now != nullptr ? id_now : "(unnamed)";
    bool removal_failed = false;
    if (in_crontab_ != 0 && !saved_machine_.empty()) {
        if (scheduler::get_scheduler(saved_machine_.c_str())->remove_entry(this) != 0) {
            fprintf(stderr, NOT_REMOVED, saved_id_.c_str(), saved_machine_.c_str());
            // The record is still saved below, but the noted place stays, so the next save looks
            // for the old line again.
            removal_failed = true;
        } else {
            saved_id_.clear();
            in_crontab_ = 0;
        }
    }
    const int saved = pconfig::save();
    if (saved != 0)
        return saved;
    if (removal_failed)
        return 1;
    int status = 0;
    if (is_true(get_value(KEY_ENABLED)) != 0) {
        const char* machine = get_machine();
        const std::string host = machine != nullptr && *machine != '\0' ? machine : get_local_host_name();
        if (scheduler::get_scheduler(host.c_str())->add_entry(this) != 0) {
            fprintf(stderr, NOT_ADDED, shown.c_str(), host.c_str());
            status = 1;
        } else {
            in_crontab_ = 1;
        }
    }
    remember_place();
    return status;
}

int sched_ent::destroy()
{
    if (in_crontab_ != 0) {
        if (scheduler::get_scheduler(saved_machine_.c_str())->remove_entry(this) != 0) {
            fprintf(stderr, NOT_REMOVED, saved_id_.c_str(), saved_machine_.c_str());
            return 1;
        }
        in_crontab_ = 0;
    }
    return pconfig::destroy();
}

const char* sched_ent::cron_fields()
{
    static std::string fields;
    fields.clear();
    // Minute 30, hour 2 and "*" elsewhere give "30\t2\t*\t*\t*\t"; the runner's path is appended
    // right after the last tab.
    for (const time_field& f : TIME_FIELDS) {
        const char* value = get_value(f.key);
        fields += value != nullptr ? value : "0";
        fields += '\t';
    }
    return fields.c_str();
}

int sched_ent::check_fields()
{
    for (const time_field& f : TIME_FIELDS) {
        const char* value = get_value(f.key);
        // An unset key passes because cron_fields() writes "0" for it; a set but empty value is
        // refused.
        if (value == nullptr || valid_cron_field(value))
            continue;
        const char* id = get_id();
        fprintf(stderr, BAD_FIELD, id != nullptr ? id : "(unnamed)", f.name, value);
        return 0;
    }
    return 1;
}

const char* sched_ent::status_text()
{
    static std::string text;
    // Hour "2" and minute "5" give "Enabled, 02:05"; an hour of "*" shows as 00.
    if (is_true(get_value(KEY_ENABLED)) == 0)
        text = DISABLED;
    else
        text = format_text(ENABLED_AT, leading_number(get_value(KEY_HOUR)), leading_number(get_value(KEY_MINUTE)));
    return text.c_str();
}

int sched_ent::replace_machine_refs(const char* old_machine, const char* new_machine)
{
    // saved_action_ is left alone here, so the next removal still matches the line written with
    // the old action id.
    replace_machine_ref(KEY_ACTION, old_machine, new_machine);
    return pconfig::replace_machine_refs(old_machine, new_machine);
}
