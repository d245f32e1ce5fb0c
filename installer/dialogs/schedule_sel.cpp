// The scheduled-job selection.
#include "dialogs/schedule_sel.h"

#include "dialogs/pconfig_question.h"
#include "dialogs/schedule_question.h"
#include "dialogs/schedule_wiz.h"
#include "dialogs/texts.h"
#include "schjob/scheduledjob.h"

namespace {

// Supplies the schedule-specific steps of the common selection run: which list to show, how to
// load or create a record, and which editor opens it. These pages are one shared set, built with
// no schedule, so set_up_editors() gives them the labels, flags and machine of the current
// selection and run_editor() the record before they show. A request for the wizard goes to the
// wizard; other requests open the dialog.
struct schedule_sel_pages {
    pconfig_question list{nullptr, dlgmsg::next, dlgmsg::prev, dlgmsg::cancel, 0,
                          pconfig_question::FILTER_UNNAMED | pconfig_question::FILTER_VOLUTION, 0};
    scheduledjob_question dialog{nullptr, dlgmsg::next, dlgmsg::prev, dlgmsg::cancel, 0};
    scheduledjob_wiz wizard{nullptr, 0, 0, dlgmsg::next, dlgmsg::prev, dlgmsg::cancel, 0};
};
schedule_sel_pages* pages = nullptr;

}  // namespace

scheduledjob_sel::scheduledjob_sel(int list_options, int commit_mode, const char* next, const char* prev,
                                   const char* exit, int flags)
    : record_selection(list_options, commit_mode, next, prev, exit, flags)
{
    shared_pages_of(pages);
}

scheduledjob_sel::~scheduledjob_sel() = default;

scheduledjob* scheduledjob_sel::take_selected()
{
    return static_cast<scheduledjob*>(take_held());
}

record_selection::list_setup scheduledjob_sel::describe_list()
{
    return {scheduledjob::GROUP, dlgmsg::schedule_sel_title, dlgmsg::schedule_sel_prompt, get_next_label(),
            get_list_options(), false};
}

pconfig_question* scheduledjob_sel::record_list()
{
    return &shared_pages_of(pages).list;
}

void scheduledjob_sel::set_up_editors()
{
    schedule_sel_pages& p = shared_pages_of(pages);
    // The editing-menu flag concerns the selection itself, so it is taken out before the flags
    // pass to the editors.
    const int flags = get_flags() & ~FLAG_EDIT_MENU;
    p.dialog.set_button_labels(get_next_label(), dlgmsg::back_to_select, get_exit_label());
    p.dialog.set_flags(flags);
    p.dialog.set_machine(get_machine());
    p.wizard.set_button_labels(get_next_label(), dlgmsg::back_to_select, get_exit_label());
    p.wizard.set_flags(flags);
    p.wizard.set_machine(get_machine());
    p.wizard.set_list_options(get_list_options());
}

// Null and empty ids are turned away here because make_new() uses a null id to obtain a new
// schedule; a missing id must not create one.
pconfig* scheduledjob_sel::load(const char* id)
{
    if (id == nullptr || id[0] == '\0')
        return nullptr;
    return scheduledjob::get_scheduledjob(id);
}

pconfig* scheduledjob_sel::make_new(int)
{
    return scheduledjob::get_scheduledjob(nullptr);
}

int scheduledjob_sel::run_editor(pconfig* record, int request, int mode)
{
    schedule_sel_pages& p = shared_pages_of(pages);
    auto* schedule = static_cast<scheduledjob*>(record);
    const int new_entries = LIST_NEW | LIST_WIZARD;
    if (request == RESULT_WIZARD) {
        // Replaces the options that set_up_editors() gave the wizard.
        p.wizard.set_list_options(new_entries);
        p.wizard.set_mode(mode);
        p.wizard.set_record(schedule);
        return p.wizard.show();
    }
    if (request == RESULT_NEW)
        p.dialog.set_list_options(new_entries);
    p.dialog.set_mode(mode);
    // Has to precede show(), which exits at once without a schedule.
    p.dialog.set_record(schedule);
    return p.dialog.show();
}
