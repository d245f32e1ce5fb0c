// The scheduled-job selection.
#include "dialogs/schedule_sel.h"

#include "dialogs/pconfig_question.h"
#include "dialogs/texts.h"
#include "schjob/scheduledjob.h"

namespace {

struct schedule_sel_pages {
    pconfig_question list{nullptr, dlgmsg::next, dlgmsg::prev, dlgmsg::cancel, 0,
                          pconfig_question::FILTER_UNNAMED | pconfig_question::FILTER_VOLUTION, 0};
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
            get_list_options() & LIST_DELETE, false};
}

pconfig_question* scheduledjob_sel::record_list()
{
    return &shared_pages_of(pages).list;
}

pconfig* scheduledjob_sel::load(const char* id)
{
    if (id == nullptr || id[0] == '\0')
        return nullptr;
    return scheduledjob::get_scheduledjob(id);
}
