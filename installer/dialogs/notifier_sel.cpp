// The notifier selection.
#include "dialogs/notifier_sel.h"

#include "base/base.h"
#include "dialogs/notifier_question.h"
#include "dialogs/pconfig_question.h"
#include "dialogs/texts.h"
#include "notify/notifier.h"

namespace {

// Fits notifier records to the selection run of the base class: the overrides name the list's
// group and texts, hand over the list page, load or make a record and run the editor on it. List
// page and editor sit in one shared set reached through pages, so labels, flags, machine, mode and
// record are set on it again before an edit instead of once per instance.
struct notifier_sel_pages {
    pconfig_question list{nullptr, dlgmsg::next, dlgmsg::prev, dlgmsg::cancel, 0,
                          pconfig_question::FILTER_UNNAMED, 0};
    notifier_question dialog{nullptr, dlgmsg::next, dlgmsg::prev, dlgmsg::cancel, 0};
};
notifier_sel_pages* pages = nullptr;

}  // namespace

notifier_sel::notifier_sel(int list_options, int commit_mode, const char* next, const char* prev,
                           const char* exit, int flags)
    : record_selection(list_options, commit_mode, next, prev, exit, flags)
{
    shared_pages_of(pages);
}

notifier_sel::~notifier_sel() = default;

notifier* notifier_sel::take_selected()
{
    return static_cast<notifier*>(take_held());
}

record_selection::list_setup notifier_sel::describe_list()
{
    // Only the wizard bit is masked out: options 7 (new, wizard, delete) reach the list as 5.
    return {notifier::GROUP, dlgmsg::notifier_sel_title, dlgmsg::notifier_sel_prompt, get_next_label(),
            get_list_options() & ~LIST_WIZARD, true};
}

pconfig_question* notifier_sel::record_list()
{
    return &shared_pages_of(pages).list;
}

void notifier_sel::set_up_editors()
{
    notifier_question& dialog = shared_pages_of(pages).dialog;
    dialog.set_button_labels(get_next_label(), dlgmsg::back_to_select, get_exit_label());
    // The edit menu bit speaks to the selection, so it is dropped here; other behaviour bits pass
    // through to the editor.
    dialog.set_flags(get_flags() & ~FLAG_EDIT_MENU);
    dialog.set_machine(get_machine());
}

pconfig* notifier_sel::load(const char* id)
{
    return notifier::get_notifier(id);
}

pconfig* notifier_sel::make_new(int request)
{
    // Any other request, RESULT_WIZARD included, makes no record and answers null.
    if (request != RESULT_NEW)
        return nullptr;
    return get_recipient_notifier(dlgmsg::new_notifier_name, notifier::KIND_EMAIL, get_machine());
}

int notifier_sel::run_editor(pconfig* record, int, int mode)
{
    notifier_question& dialog = shared_pages_of(pages).dialog;
    dialog.set_mode(mode);
    dialog.set_notifier(static_cast<notifier*>(record));
    return dialog.show();
}

int select_notifier(const char* machine)
{
    static notifier_sel* menu = nullptr;
    // Built on the first call and kept for the process; later calls change only its machine.
    if (menu == nullptr)
        menu = new notifier_sel(pcui_question::LIST_NEW | pcui_question::LIST_DELETE, 2, dlgmsg::save, "",
                                dlgmsg::done, pcui_question::FLAG_EDIT_MENU);
    menu->set_machine(machine != nullptr ? machine : get_local_host_name().c_str());
    return menu->show();
}
