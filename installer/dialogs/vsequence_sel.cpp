// The sequence selection.
#include "dialogs/vsequence_sel.h"

#include "dialogs/pconfig_question.h"
#include "dialogs/texts.h"
#include "dialogs/vsequence_question.h"
#include "dialogs/vsequence_wiz.h"
#include "records/vsequence.h"

namespace {

// These pages hang off one file-wide pointer that the selections share, so whatever one run sets
// on them is still there for the next. That is why set_up_editors and run_editor set labels,
// flags, machine, mode and record again.
struct sequence_sel_pages {
    pconfig_question list{nullptr, dlgmsg::next, dlgmsg::prev, dlgmsg::cancel, 0,
                          pconfig_question::FILTER_UNNAMED, 0};
    vsequence_question dialog{nullptr, dlgmsg::next, dlgmsg::prev, dlgmsg::cancel, 0};
    vsequence_wiz wizard{nullptr, 0, dlgmsg::next, dlgmsg::prev, dlgmsg::cancel};
};
sequence_sel_pages* pages = nullptr;

}  // namespace

vsequence_sel::vsequence_sel(int list_options, int commit_mode, const char* next, const char* prev,
                             const char* exit, int flags)
    : record_selection(list_options, commit_mode, next, prev, exit, flags)
{
    shared_pages_of(pages);
}

vsequence_sel::~vsequence_sel() = default;

vsequence* vsequence_sel::take_selected()
{
    // The cast holds because load, make_new and set_selected put nothing but vsequence records
    // into the base class's hold.
    return static_cast<vsequence*>(take_held());
}

void vsequence_sel::set_selected(vsequence* sequence)
{
    // The added use is the one the hold keeps, so the caller's own use stays with the caller.
    if (sequence != nullptr)
        sequence->add_use();
    hold(sequence);
}

record_selection::list_setup vsequence_sel::describe_list()
{
    return {vsequence::GROUP, dlgmsg::sequence_sel_title, dlgmsg::sequence_sel_prompt, dlgmsg::next,
            get_list_options(), false};
}

pconfig_question* vsequence_sel::record_list()
{
    return &shared_pages_of(pages).list;
}

void vsequence_sel::set_up_editors()
{
    sequence_sel_pages& p = shared_pages_of(pages);
    // The editors inherit the selection's flags except the edit menu bit, which is meant for the
    // list alone.
    const int flags = get_flags() & ~FLAG_EDIT_MENU;
    p.dialog.set_button_labels(get_next_label(), dlgmsg::back_to_select, get_exit_label());
    p.dialog.set_flags(flags);
    p.dialog.set_machine(get_machine());
    p.wizard.set_button_labels(get_next_label(), dlgmsg::back_to_select, get_exit_label());
    p.wizard.set_flags(flags);
    p.wizard.set_machine(get_machine());
    p.wizard.set_list_options(get_list_options());
}

pconfig* vsequence_sel::load(const char* id)
{
    return vsequence::get_vsequence(id);
}

pconfig* vsequence_sel::make_new(int)
{
    // A null id asks for a fresh record. The request is ignored because the dialog and the wizard
    // both start from the same kind of record.
    return vsequence::get_vsequence(nullptr);
}

int vsequence_sel::run_editor(pconfig* record, int request, int mode)
{
    sequence_sel_pages& p = shared_pages_of(pages);
    auto* sequence = static_cast<vsequence*>(record);
    const int new_entries = LIST_NEW | LIST_WIZARD;
    // The wizard is used for its own request only; a new record and an existing one both go to the
    // dialog. Mode and record must be set before show, since the shared editors were built with a
    // null sequence.
    if (request == RESULT_WIZARD) {
        p.wizard.set_list_options(new_entries);
        p.wizard.set_mode(mode);
        p.wizard.set_sequence(sequence);
        return p.wizard.show();
    }
    if (request == RESULT_NEW)
        p.dialog.set_list_options(new_entries);
    p.dialog.set_mode(mode);
    p.dialog.set_sequence(sequence);
    return p.dialog.show();
}
