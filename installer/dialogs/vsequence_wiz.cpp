// The sequence wizard.
#include "dialogs/vsequence_wiz.h"

#include "dialogs/selection.h"
#include "dialogs/texts.h"
#include "dialogs/vdomain_sel.h"
#include "dialogs/vsequence_question.h"
#include "dialogs/wizard_pages.h"
#include "pages/infoquestion.h"
#include "pages/text_question.h"
#include "pages/yesno_question.h"
#include "records/vsequence.h"

namespace {

using dlgmsg::cancel;
using dlgmsg::next;
using dlgmsg::prev;

// The run keeps raw pointers to its sibling members, so an object of this type must stay where it
// was built; a copy's run would still point at the first object's pages.
struct sequence_wiz_pages {
    infoquestion intro{dlgmsg::sequence_wiz_intro, next, prev, cancel};
    vdomain_sel domain{pcui_question::LIST_NEW | pcui_question::LIST_WIZARD, 0, next, prev, cancel, 0};
    text_question name{next, prev, cancel, dlgmsg::sequence_wiz_name, dlgmsg::name_chars, "",
                       dlgmsg::sequence_wiz_name_title};
    text_question desc{next, prev, cancel, dlgmsg::sequence_wiz_desc, dlgmsg::desc_chars, "",
                       dlgmsg::sequence_wiz_desc_title};
    yesno_question view{dlgmsg::sequence_wiz_view, dlgmsg::sequence_wiz_view_yes, dlgmsg::sequence_wiz_view_no,
                        next, prev, cancel};
    infoquestion save{dlgmsg::sequence_wiz_save, dlgmsg::save, prev, cancel};
    vsequence_question dialog{nullptr, next, prev, cancel, 0};
    wizard_run run;

    sequence_wiz_pages()
    {
        name.set_allow_empty(0);
        desc.set_allow_empty(0);
        // This order is the order on screen. The view page has to be in the list as well as in
        // view_page, because the loop recognises it by comparing the two pointers.
        run.pages = {&intro, &domain, &name, &desc, &view, &save};
        run.view_page = &view;
    }
};
sequence_wiz_pages* pages = nullptr;

}  // namespace

vsequence_wiz::vsequence_wiz(vsequence* sequence, int commit_mode, const char* next_label, const char* prev_label,
                             const char* exit_label)
    : pcui_question(0, commit_mode, 0), sequence_(sequence)
{
    set_button_labels(next_label, prev_label, exit_label);
    shared_pages_of(pages);
}

vsequence_wiz::~vsequence_wiz() = default;

void vsequence_wiz::load_pages()
{
    sequence_wiz_pages& p = shared_pages_of(pages);
    const char* name = sequence_->get_value(pconfig::KEY_NAME);
    // An unnamed record starts with an empty field even if it carries a name value, and a null
    // name becomes an empty string before it reaches the page.
    p.name.set_text(sequence_->is_unnamed() || name == nullptr ? "" : name);
    p.desc.set_text(sequence_->get_value(pconfig::KEY_DESC));
}

void vsequence_wiz::store_pages()
{
    sequence_wiz_pages& p = shared_pages_of(pages);
    // The use taken from the domain page is given back by free_pconfig, which therefore comes
    // last, after the sequence has been given the domain and the id has been read.
    if (vdomain* domain = p.domain.take_selected()) {
        // The sequence's own hold follows the choice, and the key names the
        // domain in full.
        sequence_->set_vdomain(domain);
        if (const char* id = domain->get_id())
            sequence_->set_value(vsequence::KEY_VDOMAIN, id, 0);
        pconfig::free_pconfig(domain);
    }
    sequence_->set_value(pconfig::KEY_NAME, p.name.get_text(), 0);
    sequence_->set_value(pconfig::KEY_DESC, p.desc.get_text(), 0);
}

int vsequence_wiz::show()
{
    if (sequence_ == nullptr)
        return mainwinret = RESULT_EXIT;
    sequence_wiz_pages& p = shared_pages_of(pages);
    p.run.set_labels(get_next_label(), get_prev_label(), get_exit_label());
    p.domain.set_list_options(get_list_options());
    p.domain.set_mode(handed_mode(sequence_));
    p.domain.set_flags(get_flags());
    p.domain.set_machine(get_machine());
    p.dialog.set_flags(get_flags());
    p.dialog.set_machine(get_machine());
    // The backup has to precede the run: store_pages may already write into the sequence in the
    // middle of it, when the full dialog is opened, and Cancel after that must still find the old
    // values.
    sequence_->backup(WIZARD_BACKUP);
    load_pages();
    // The pages are stored before the dialog opens so that it shows what was typed so far. They
    // are reloaded afterwards because the final store writes the page texts again and would
    // otherwise overwrite a name or description changed in the dialog.
    const int r = p.run.run(
        [&] {
            store_pages();
            p.dialog.set_sequence(sequence_);
            p.dialog.set_list_options(get_list_options());
            return p.dialog.show();
        },
        [this] { load_pages(); }, [this] { sequence_->restore(WIZARD_BACKUP); }, [] {});
    // This store is needed even if the dialog was opened, since the user may have gone back and
    // changed a page later, and without the dialog nothing has been stored yet. Only then is the
    // record complete enough to commit.
    if (r == RESULT_NEXT) {
        store_pages();
        commit(sequence_);
    }
    return mainwinret = r;
}
