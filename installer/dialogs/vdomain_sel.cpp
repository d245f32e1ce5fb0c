// The domain selection.
#include "dialogs/vdomain_sel.h"

#include "dialogs/pconfig_question.h"
#include "dialogs/texts.h"
#include "dialogs/vdomain_question.h"
#include "dialogs/vdomain_wiz.h"
#include "records/vdomain.h"

namespace {

// The editors start without a domain and with default labels; set_up_editors() and run_editor()
// supply the real ones before use.
struct domain_sel_pages {
    pconfig_question list{nullptr, dlgmsg::next, dlgmsg::prev, dlgmsg::cancel, 0,
                          pconfig_question::FILTER_UNNAMED, 0};
    vdomain_question dialog{nullptr, dlgmsg::next, dlgmsg::prev, dlgmsg::cancel, 0};
    vdomain_wiz wizard{nullptr, 0, dlgmsg::next, dlgmsg::prev, dlgmsg::cancel};
};
domain_sel_pages* pages = nullptr;

}  // namespace

vdomain_sel::vdomain_sel(int list_options, int commit_mode, const char* next, const char* prev, const char* exit,
                         int flags)
    : record_selection(list_options, commit_mode, next, prev, exit, flags)
{
    shared_pages_of(pages);
}

vdomain_sel::~vdomain_sel() = default;

vdomain* vdomain_sel::take_selected()
{
    // The cast relies on load() and make_new() supplying nothing but vdomain records.
    return static_cast<vdomain*>(take_held());
}

record_selection::list_setup vdomain_sel::describe_list()
{
    return {vdomain::GROUP, dlgmsg::domain_sel_title, dlgmsg::domain_sel_prompt, dlgmsg::next, get_list_options(),
            false};
}

pconfig_question* vdomain_sel::record_list()
{
    return &shared_pages_of(pages).list;
}

void vdomain_sel::set_up_editors()
{
    domain_sel_pages& p = shared_pages_of(pages);
    // Prev in an editor leads back to the selection, so it gets its own label here, while Next and
    // exit take over the labels of this selection.
    p.dialog.set_button_labels(get_next_label(), dlgmsg::back_to_select, get_exit_label());
    p.wizard.set_button_labels(get_next_label(), dlgmsg::back_to_select, get_exit_label());
}

pconfig* vdomain_sel::load(const char* id)
{
    return vdomain::get_vdomain(id);
}

pconfig* vdomain_sel::make_new(int)
{
    // A null id asks for a new domain. The request is ignored because dialog and wizard start from
    // the same kind of record; run_editor() tells them apart.
    return vdomain::get_vdomain(nullptr);
}

int vdomain_sel::run_editor(pconfig* record, int request, int mode)
{
    domain_sel_pages& p = shared_pages_of(pages);
    auto* domain = static_cast<vdomain*>(record);
    // Only RESULT_WIZARD opens the wizard; any other request goes to the dialog. Mode and domain
    // are set on each run, since the shared editors still hold those of the run before.
    if (request == RESULT_WIZARD) {
        p.wizard.set_mode(mode);
        p.wizard.set_domain(domain);
        return p.wizard.show();
    }
    p.dialog.set_mode(mode);
    p.dialog.set_domain(domain);
    return p.dialog.show();
}

const char* vdomain_sel::load_trace()
{
    return dlgmsg::domain_sel_loading;
}
