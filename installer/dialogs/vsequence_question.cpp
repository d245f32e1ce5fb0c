// The sequence dialog.
#include "dialogs/vsequence_question.h"

#include "base/base.h"
#include "config/record_lookup.h"
#include "dialogs/dialog_form.h"
#include "dialogs/selection.h"
#include "dialogs/texts.h"
#include "dialogs/vdomain_sel.h"
#include "records/vsequence.h"
#include "toolkit/tlw.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/textbox.h"

namespace {

constexpr int HELP_TOPIC = 15;
constexpr int MACHINE_ROW = 2, NAME_ROW = 3, DESC_ROW = 4, DOMAIN_ROW = 5;

struct sequence_widgets {
    dialog_form form{"vsequence_question", 80, 22, HELP_TOPIC};
    label* heading = form.heading(0, dlgmsg::sequence_title);
    label* machine_caption = form.caption(MACHINE_ROW, dlgmsg::machine_caption);
    label* machine = form.value(MACHINE_ROW, dlgmsg::no_machine);
    label* name_caption = form.caption(NAME_ROW, dlgmsg::name_caption);
    textbox* name = form.text_field(NAME_ROW, vsequence_question::FIELD_NAME, dlgmsg::name_chars, nullptr);
    label* desc_caption = form.caption(DESC_ROW, dlgmsg::desc_caption);
    textbox* desc = form.text_field(DESC_ROW, vsequence_question::FIELD_DESC, dlgmsg::desc_chars, nullptr);
    label* domain_caption = form.caption(DOMAIN_ROW, dlgmsg::domain_caption);
    // The button's id is a result code: pressing it ends run_form() with RESULT_DOMAIN, and show()
    // answers by running the selector and then the form again.
    button* domain = form.button_field(DOMAIN_ROW, pcui_question::RESULT_DOMAIN, dlgmsg::no_domain,
                                       dlgmsg::domain_button_status);
};
sequence_widgets* widgets = nullptr;

struct sequence_pages {
    vdomain_sel domains{pcui_question::LIST_NEW | pcui_question::LIST_WIZARD, 0, dlgmsg::next, dlgmsg::prev,
                        dlgmsg::cancel, 0};
};
sequence_pages* pages = nullptr;

}  // namespace

vsequence_question::vsequence_question(vsequence* sequence, const char* next, const char* prev, const char* exit,
                                       int commit_mode)
    : pcui_question(0, commit_mode, 0), sequence_(sequence)
{
    set_button_labels(next, prev, exit);
    page_widgets_of(widgets);
    shared_pages_of(pages);
}

vsequence_question::~vsequence_question() = default;

// Makes the domain the held one and puts its id on the button, or the no_domain text when there is
// none. The domain must arrive with a use that domain_ can keep: take_selected() hands one over,
// while a domain borrowed from the sequence needs add_use() first.
void vsequence_question::show_domain(vdomain* domain)
{
    take_record(domain_, domain);
    if (widgets != nullptr) {
        const char* id = domain_ != nullptr ? domain_->get_id() : nullptr;
        widgets->domain->set_label(id != nullptr ? id : dlgmsg::no_domain);
    }
}

int vsequence_question::show()
{
    // Starts with no held domain, so the early returns below leave none behind.
    take_record<vdomain>(domain_, nullptr);
    vtrace(TRACE_ALWAYS, "%s", dlgmsg::sequence_entering);
    sequence_widgets* w = page_widgets_of(widgets);
    if (sequence_ == nullptr || w == nullptr)
        return mainwinret = RESULT_EXIT;
    kTLW* window = w->form.window();
    window->resize(static_cast<int32_t>(get_context0()), static_cast<int32_t>(get_context1()));
    w->form.buttons.apply(*this);

    // The selector outlives a single show, so its label, mode, options and machine are set again
    // each time, before either of the two places that may run it.
    vdomain_sel& selector = shared_pages_of(pages).domains;
    selector.set_exit_label(get_exit_label());
    selector.set_mode(handed_mode(sequence_));
    selector.set_list_options(get_list_options());
    selector.set_machine(get_machine());

    vtrace(TRACE_ALWAYS, dlgmsg::sequence_copying, reinterpret_cast<unsigned long>(sequence_));
    const char* machine = sequence_->get_machine();
    w->machine->set_text(machine != nullptr ? machine : "");
    const char* name = sequence_->get_value(pconfig::KEY_NAME);
    w->name->set_text(sequence_->is_unnamed() || name == nullptr ? "" : name, 0);
    w->desc->set_text(sequence_->get_value(pconfig::KEY_DESC), 0);

    // A sequence that already has a domain goes straight to the form. Otherwise one must be chosen
    // first, and any result but Next ends the dialog before the form appears.
    if (vdomain* domain = sequence_->get_vdomain()) {
        domain->add_use();
        show_domain(domain);
    } else {
        const int r = selector.show();
        if (r != RESULT_NEXT)
            return mainwinret = r;
        show_domain(selector.take_selected());
    }
    bool name_focus = domain_ != nullptr && domain_->is_unnamed();

    int r;
    for (;;) {
        vtrace(TRACE_ALWAYS, "%s", dlgmsg::sequence_showing);
        kwidget* focus = w->form.buttons.next.get();
        if (name_focus || w->name->get_edit_buffer()[0] == '\0')
            focus = w->name;
        name_focus = false;
        r = run_form(w->form, focus);
        if (r == RESULT_NEXT) {
            // An empty name is refused without a message; the form returns with the focus on the
            // name.
            if (w->name->get_edit_buffer()[0] == '\0')
                continue;
            // The sequence changes only here. Until Next, a newly picked domain lives in domain_
            // alone, so Prev or exit leaves the sequence with its old name, description and
            // domain.
            sequence_->set_value(pconfig::KEY_NAME, w->name->get_edit_buffer(), 0);
            sequence_->set_value(pconfig::KEY_DESC, w->desc->get_edit_buffer(), 0);
            sequence_->set_vdomain(domain_);
            break;
        }
        if (r == RESULT_PREV || r == RESULT_EXIT)
            break;
        // Any result not handled above just shows the form again.
        if (r != RESULT_DOMAIN)
            continue;
        // Next swaps in the chosen domain, exit ends the whole dialog, and any other result, such
        // as Prev, returns to the form with the earlier domain kept.
        const int chosen = selector.show();
        if (chosen == RESULT_NEXT) {
            // When nothing was handed over, the current domain and its label stay as they are.
            if (vdomain* domain = selector.take_selected())
                show_domain(domain);
        } else if (chosen == RESULT_EXIT) {
            take_record<vdomain>(domain_, nullptr);
            return mainwinret = RESULT_EXIT;
        }
    }
    // Prev and exit also leave the loop to this point, so the test keeps them from saving.
    if (r == RESULT_NEXT)
        commit(sequence_);
    // Gives up the held domain on every way out of the loop, and only after set_vdomain() and
    // commit() are done.
    take_record<vdomain>(domain_, nullptr);
    return mainwinret = r;
}
