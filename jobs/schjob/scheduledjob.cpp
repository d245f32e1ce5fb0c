/*
 * Keeps a schedule record and its five member records (three jobs, an entry and an action) working
 * as one unit. The constructor fetches the members through the ids stored in the schedule and, for
 * a schedule not yet stored, fills both sides with defaults. Setters change only the objects in
 * memory; save() then derives names, ids, the runner command and the display name from the
 * schedule and writes the members before the schedule itself. Destroy, backup and restore take the
 * same route: members first, then the base class, with the statuses ORed together.
 */
#include "schjob/scheduledjob.h"

#include "base/base.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "config/record_lookup.h"
#include "config/vorn_vars.h"
#include "notify/notifier.h"
#include "schjob/schj_texts.h"

using namespace schj_text;

namespace {

// One filled key among these is enough for has_report_targets(). The texts are read from the
// master job only.
const char* const RECIPIENT_KEYS[] = {vjob::KEY_MAILTO, vjob::KEY_MAILFAIL, vjob::KEY_PRINTTO, vjob::KEY_PRINTFAIL};

// Returns the text by value, so a c_str() taken from the result in a call's argument list is valid
// only until that call's full expression ends.
std::string ref_or_empty(const pconfig& record, const char* key)
{
    const std::optional<std::string> ref = record.get_ref_value(key);
    return ref ? *ref : "";
}

// Turns a null into empty text, for ids and descriptions that go on to set_ref_value or a %s.
const char* or_empty(const char* value)
{
    return value != nullptr ? value : "";
}

}  // namespace

scheduledjob* scheduledjob::get_scheduledjob(const char* id)
{
    return get_shared_record<scheduledjob>(id, GROUP, "scheduledjob::get_scheduledjob");
}

// With an id, each member is looked up by the reference stored in this record, an unset reference
// being passed as "". Without an id there is nothing to read, so the members are asked for with
// nullptr.
scheduledjob::scheduledjob(const char* id) : pconfig(id, GROUP)
{
    if (id != nullptr) {
        entry_ = sched_ent::get_sched_ent(ref_or_empty(*this, KEY_SCHENT).c_str());
        master_job_ = vjob::get_vjob(ref_or_empty(*this, KEY_MJOB).c_str());
        differential_job_ = vjob::get_vjob(ref_or_empty(*this, KEY_DJOB).c_str());
        incremental_job_ = vjob::get_vjob(ref_or_empty(*this, KEY_IJOB).c_str());
        action_ = action::get_action(ref_or_empty(*this, KEY_ACTION).c_str());
    } else {
        entry_ = sched_ent::get_sched_ent(nullptr);
        master_job_ = vjob::get_vjob(nullptr);
        differential_job_ = vjob::get_vjob(nullptr);
        incremental_job_ = vjob::get_vjob(nullptr);
        action_ = action::get_action(nullptr);
    }
    // This has to follow the member lookups, because give_defaults() writes through all five
    // pointers. A stored schedule skips it, otherwise its saved values would be overwritten on
    // each load.
    if (is_persistent() == 0)
        give_defaults();
}

scheduledjob::~scheduledjob()
{
    // The members are counted by use, so they are given back through free_pconfig and not deleted;
    // another holder may still have the same object.
    for (pconfig* member : std::initializer_list<pconfig*>{master_job_, differential_job_, incremental_job_, entry_,
                                                            action_})
        pconfig::free_pconfig(member);
}

// Works in memory only; nothing reaches a file until save(). A schedule without a name still gets
// the time, type and recipient defaults, but no member names or references, which save() writes
// later.
void scheduledjob::give_defaults()
{
    const char* name = get_value(KEY_NAME);
    const bool named = is_unnamed() == 0 && name != nullptr && *name != '\0';
    if (named) {
        master_job_->set_value(KEY_NAME, format_text(MASTER_NAME, name).c_str());
        differential_job_->set_value(KEY_NAME, format_text(DIFFER_NAME, name).c_str());
        incremental_job_->set_value(KEY_NAME, format_text(INCREM_NAME, name).c_str());
        entry_->set_value(KEY_NAME, name);
        action_->set_value(KEY_NAME, name);
    }
    set_value(KEY_VOLUTION, NO);
    // The ids are taken after the members got their names above; save() keeps the same order.
    if (named) {
        set_ref_value(KEY_SCHENT, or_empty(entry_->get_id()));
        set_ref_value(KEY_MJOB, or_empty(master_job_->get_id()));
        set_ref_value(KEY_DJOB, or_empty(differential_job_->get_id()));
        set_ref_value(KEY_IJOB, or_empty(incremental_job_->get_id()));
        set_ref_value(KEY_ACTION, or_empty(action_->get_id()));
    }
    entry_->set_value(sched_ent::KEY_MINUTE, DEFAULT_MINUTE);
    entry_->set_value(sched_ent::KEY_HOUR, DEFAULT_HOUR);
    entry_->set_value(sched_ent::KEY_WDAY, DEFAULT_WDAY);
    entry_->set_value(sched_ent::KEY_MDAY, EVERY);
    entry_->set_value(sched_ent::KEY_MONTH, EVERY);
    set_value(KEY_BTYPES, DEFAULT_BTYPES);
    // The backup word is the setting that tells the three jobs apart; the values after it go to
    // all three alike through set_job_value().
    master_job_->set_value(vjob::KEY_BACKUP, MASTER);
    differential_job_->set_value(vjob::KEY_BACKUP, DIFFERENTIAL);
    incremental_job_->set_value(vjob::KEY_BACKUP, INCREMENTAL);
    set_job_value(KEY_VERIFY, BIT_LEVEL);
    set_job_value(KEY_INDEX, YES);
    set_job_value(KEY_BOOTABLE, NO);
    set_value(KEY_PROMOTE_OVR, NO);
    set_value(KEY_PROMOTE_NOBKP, YES);
    // Only the mail recipient is filled. The other three are set to empty text, which
    // has_report_targets() counts as not set, so a new schedule reports to root alone.
    set_job_value(vjob::KEY_MAILTO, MAIL_ROOT);
    set_job_value(vjob::KEY_PRINTTO, "");
    set_job_value(vjob::KEY_MAILFAIL, "");
    set_job_value(vjob::KEY_PRINTFAIL, "");
}

// The pointer stays the schedule's own and no use is added for the caller. Callers must be ready
// for nullptr when the type is none of the three.
vjob* scheduledjob::get_job_of_type(int type) const
{
    switch (type) {
    case BACKUP_MASTER:
        return master_job_;
    case BACKUP_DIFFERENTIAL:
        return differential_job_;
    case BACKUP_INCREMENTAL:
        return incremental_job_;
    default:
        return nullptr;
    }
}

// With the default "N,M,M,M,M,M,N", weekday 1 reads index 2 and gives M, weekday 6 reads index 12
// and gives N, and weekday 7 would need index 14 of 13 characters and gives '\0'.
char scheduledjob::get_day_letter(int weekday) const
{
    const char* types = get_value(KEY_BTYPES);
    if (types == nullptr || weekday < 0)
        return '\0';
    const std::string text = types;
    const size_t at = 2 * static_cast<size_t>(weekday);
    return at < text.size() ? text[at] : '\0';
}

// Writing all three jobs together keeps them alike, which is what lets get_job_value() answer from
// the master job alone. A value set directly on one job is not seen there unless that job is the
// master.
void scheduledjob::set_job_value(const char* key, const char* value)
{
    for (vjob* job : {master_job_, differential_job_, incremental_job_})
        job->set_value(key, value);
}

const char* scheduledjob::get_job_value(const char* key) const
{
    return master_job_->get_value(key);
}

void scheduledjob::set_schent_value(const char* key, const char* value)
{
    entry_->set_value(key, value);
}

const char* scheduledjob::get_schent_value(const char* key) const
{
    return entry_->get_value(key);
}

bool scheduledjob::has_report_targets() const
{
    for (const char* key : RECIPIENT_KEYS) {
        const char* value = master_job_->get_value(key);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

// The text lives in dispname_, so a later call replaces what an earlier pointer showed. A schedule
// "nightly" with description "Home" gives "nightly: Home (...)", with the entry's status text in
// the brackets; the third slot of the format is always filled with empty text.
const char* scheduledjob::get_dispname()
{
    const char* name = get_value(KEY_NAME);
    const bool named = is_unnamed() == 0 && name != nullptr && *name != '\0';
    const std::string status = entry_ != nullptr ? format_text(DISP_STATUS, entry_->status_text()) : "";
    dispname_ = format_text(DISPNAME, named ? name : NONAME, or_empty(get_value(KEY_DESC)), "", status.c_str());
    return dispname_.c_str();
}

// The steps build on each other: names come before ids, ids before the command that carries them,
// and the display name before the records that store it are saved.
int scheduledjob::save()
{
    const char* name_value = get_value(KEY_NAME);
    const std::string name = name_value != nullptr ? name_value : "";
    // 1. and 2.: names and descriptions of the jobs.
    master_job_->set_value(KEY_NAME, format_text(MASTER_NAME, name.c_str()).c_str());
    differential_job_->set_value(KEY_NAME, format_text(DIFFER_NAME, name.c_str()).c_str());
    incremental_job_->set_value(KEY_NAME, format_text(INCREM_NAME, name.c_str()).c_str());
    // Only an unset description is replaced in the schedule. One set to empty text stays empty
    // there, while the members fall back to NO_DESC, so the master job then reads "(Master) Job".
    if (get_value(KEY_DESC) == nullptr)
        set_value(KEY_DESC, DEFAULT_DESC);
    const char* desc_value = get_value(KEY_DESC);
    const std::string desc = desc_value != nullptr && *desc_value != '\0' ? desc_value : NO_DESC;
    master_job_->set_value(KEY_DESC, format_text(MASTER_DESC, desc.c_str()).c_str());
    differential_job_->set_value(KEY_DESC, format_text(DIFFER_DESC, desc.c_str()).c_str());
    incremental_job_->set_value(KEY_DESC, format_text(INCREM_DESC, desc.c_str()).c_str());
    // 3. and 4.: the entry and the action are named as the schedule; the
    // members' ids.
    entry_->set_value(KEY_NAME, name.c_str());
    action_->set_value(KEY_NAME, name.c_str());
    set_ref_value(KEY_SCHENT, or_empty(entry_->get_id()));
    set_ref_value(KEY_MJOB, or_empty(master_job_->get_id()));
    set_ref_value(KEY_DJOB, or_empty(differential_job_->get_id()));
    set_ref_value(KEY_IJOB, or_empty(incremental_job_->get_id()));
    set_ref_value(KEY_ACTION, or_empty(action_->get_id()));
    // 5. and 6.: backup words, one job directory and status record, the
    // pager id of the start time.
    master_job_->set_value(vjob::KEY_BACKUP, MASTER);
    differential_job_->set_value(vjob::KEY_BACKUP, DIFFERENTIAL);
    incremental_job_->set_value(vjob::KEY_BACKUP, INCREMENTAL);
    set_job_value(vjob::KEY_ALTNAME, name.c_str());
    // Hour 23 and minute 00 give "2300". The start time is read from the entry at each save, so a
    // changed time reaches the jobs only through save().
    set_job_value(vjob::KEY_PAGER_ID, format_text(PAGER_ID, leading_number(entry_->get_value(sched_ent::KEY_HOUR)),
                                                  leading_number(entry_->get_value(sched_ent::KEY_MINUTE)))
                                          .c_str());
    // 7. and 8.: what the entry runs, and the runner's command, whose id
    // stays one word whatever the schedule is named.
    entry_->set_value(sched_ent::KEY_ACTION, or_empty(action_->get_id()));
    const char* action_machine = action_->get_machine();
    vorn_vars* vars = vorn_vars::get_vorn_vars(action_machine);
    // The path is copied into a string before vars is given back, since the pointer from
    // get_vornbin() may not outlast that record.
    const std::string bin = vars != nullptr && vars->get_vornbin() != nullptr ? vars->get_vornbin() : "";
    pconfig::free_pconfig(vars);
    // The id is asked for with the action's machine, the same one whose program directory was just
    // looked up, because the command is meant to run there.
    const std::string seen_from_action = or_empty(get_id(action_machine));
    action_->set_value(action::KEY_EXE, format_text(RUNNER_COMMAND, shell_word(bin + "/" + RUNNER).c_str(),
                                                    shell_word(seen_from_action).c_str())
                                            .c_str());
    // 9.: notifiers of the recipients.
    const char* job_machine = master_job_->get_machine();
    make_recipient_notifiers(master_job_->get_value(vjob::KEY_MAILTO), notifier::KIND_EMAIL, job_machine);
    make_recipient_notifiers(master_job_->get_value(vjob::KEY_PRINTTO), notifier::KIND_PRINTER, job_machine);
    make_recipient_notifiers(master_job_->get_value(vjob::KEY_MAILFAIL), notifier::KIND_EMAIL, job_machine);
    make_recipient_notifiers(master_job_->get_value(vjob::KEY_PRINTFAIL), notifier::KIND_PRINTER, job_machine);
    // 10.: the display name.
    const std::string shown = get_dispname();
    for (pconfig* member : std::initializer_list<pconfig*>{incremental_job_, differential_job_, master_job_, action_})
        member->set_value(KEY_DISPNAME, shown.c_str());
    // 11.: every save is tried.
    int status = 0;
    // The jobs and the action go before the entry, so the crontab line is written after the
    // records it leads to have been tried. The |= keeps going after a failure and still leaves the
    // result nonzero.
    for (pconfig* member :
         std::initializer_list<pconfig*>{incremental_job_, master_job_, differential_job_, action_, entry_})
        status |= member->save();
    status |= pconfig::save();
    return status;
}

int scheduledjob::destroy()
{
    int status = 0;
    for (pconfig* member :
         std::initializer_list<pconfig*>{master_job_, differential_job_, incremental_job_, entry_, action_})
        status |= member->destroy();
    // The base version is named explicitly; a plain destroy() would call this override again
    // without end.
    status |= pconfig::destroy();
    return status;
}

int scheduledjob::backup(int n)
{
    int status = 0;
    for (pconfig* member :
         std::initializer_list<pconfig*>{master_job_, differential_job_, incremental_job_, entry_, action_})
        status |= member->backup(n);
    return status | pconfig::backup(n);
}

int scheduledjob::restore(int n)
{
    int status = 0;
    for (pconfig* member :
         std::initializer_list<pconfig*>{master_job_, differential_job_, incremental_job_, entry_, action_})
        status |= member->restore(n);
    return status | pconfig::restore(n);
}

// Changes the five references held in this record. The member records themselves are not visited,
// so references inside them have to be handled on their own.
int scheduledjob::replace_machine_refs(const char* old_machine, const char* new_machine)
{
    for (const char* key : {KEY_SCHENT, KEY_MJOB, KEY_DJOB, KEY_IJOB, KEY_ACTION})
        replace_machine_ref(key, old_machine, new_machine);
    return pconfig::replace_machine_refs(old_machine, new_machine);
}
