// The dialog base and the lookup of a record by id.
#include "dialogs/pcui_question.h"

#include <cstdio>
#include <cstdlib>

#include "base/base.h"
#include "checklist/checklist.h"
#include "dialogs/dialog_form.h"
#include "dialogs/texts.h"
#include "job/vjob.h"
#include "nexus/async_nexus.h"
#include "notify/notifier.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "schedule/action.h"
#include "schedule/sched_ent.h"
#include "schjob/scheduledjob.h"
#include "widgets/button.h"

// Keeps the settings common to the dialogs, decides whether a record may be saved, runs a form
// once and finds the record object behind an id. commit() leaves the decision to may_commit(), so
// both follow the same mode. instantiate() cuts the group out of the id and uses the lookup
// function the table holds for it.
pcui_question::pcui_question(int list_options, int commit_mode, int flags)
    : list_options_(list_options), commit_mode_(commit_mode), flags_(flags), machine_(get_local_host_name())
{
}

const char* pcui_question::set_machine(const char* name)
{
    machine_ = name != nullptr ? name : "";
    return machine_.c_str();
}

int pcui_question::may_commit(const pconfig* record) const
{
    switch (commit_mode_) {
    case 1:
        return record != nullptr && record->is_persistent() ? 1 : 0;
    case 2:
        return 1;
    default:
        return 0;
    }
}

int pcui_question::commit(pconfig* record) const
{
    // The null test is needed here because may_commit answers 1 for any record in mode 2, even
    // null. A result of 0 means either saved or not allowed, so it does not prove a save.
    if (record == nullptr || !may_commit(record))
        return 0;
    return record->save();
}

int pcui_question::run_form(dialog_form& form, kwidget* first_focus)
{
    // Kept aside so that the answer is that of the modal run, whatever an overridden store_fields
    // does to mainwinret.
    const int result = run_modal(form.window(), first_focus);
    form.show_buttons();
    store_fields();
    return result;
}

namespace {

struct group_lookup {
    const char* group;
    pconfig* (*lookup)(const char* id);
};

// A function returning T* has another type than the table's pointer to a function returning
// pconfig*; this wrapper converts the result and so lets each class's getter into the table.
template <class T, T* (*get)(const char*)>
pconfig* as_record(const char* id)
{
    return get(id);
}

const group_lookup GROUPS[] = {
    {"defaults", pconfig::get_pconfig},
    {"vdomain", as_record<vdomain, vdomain::get_vdomain>},
    {"vsequence", as_record<vsequence, vsequence::get_vsequence>},
    {"vjob", as_record<vjob, vjob::get_vjob>},
    {"schent", as_record<sched_ent, sched_ent::get_sched_ent>},
    {"action", as_record<action, action::get_action>},
    {"schj", as_record<scheduledjob, scheduledjob::get_scheduledjob>},
    {"asyncn", as_record<async_nexus, async_nexus::get_async_nexus>},
    {"notifier", as_record<notifier, notifier::get_notifier>},
    {"incoming", pconfig::get_pconfig},
    {"original", pconfig::get_pconfig},
    {"checklist", as_record<checklist, checklist::get_checklist>},
};

[[noreturn]] void stop(const char* format, const std::string& word)
{
    fprintf(stderr, format, word.c_str());
    fflush(stderr);
    exit(IXERR_EXIT);
}

}  // namespace

pconfig* pcinstance::instantiate(const char* id)
{
    const std::string whole = id != nullptr ? id : "";
    std::string machine, rest, group, name;
    // "hosta:schj/nightly" gives rest "schj/nightly" and group "schj". Without a colon the whole
    // id is taken as group and name. The lookup still gets the whole id, machine included.
    if (split_at_char(whole, machine, rest, ':') != 0)
        rest = whole;
    if (split_at_char(rest, group, name, '/') != 0)
        stop(dlgmsg::no_group, whole);
    for (const group_lookup& entry : GROUPS)
        if (group == entry.group)
            return entry.lookup(whole.c_str());
    stop(dlgmsg::unknown_group, group);
}
