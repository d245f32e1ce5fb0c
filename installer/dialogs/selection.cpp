// The selection dialogs' common run.
#include "dialogs/selection.h"

#include "base/base.h"
#include "config/pconfig.h"
#include "dialogs/pconfig_question.h"
#include "dialogs/texts.h"

record_selection::record_selection(int list_options, int commit_mode, const char* next, const char* prev,
                                   const char* exit, int flags)
    : pcui_question(list_options, commit_mode, flags)
{
    set_button_labels(next, prev, exit);
}

// Clears held_ without freeing, so the caller now owns the use and a later drop_held cannot give
// it back a second time. Null when nothing is held, as on a second call.
pconfig* record_selection::take_held()
{
    pconfig* record = held_;
    held_ = nullptr;
    return record;
}

void record_selection::drop_held()
{
    if (held_ != nullptr)
        pconfig::free_pconfig(held_);
    held_ = nullptr;
}

// Takes over one use of the record. The former one is given back first, so the record already held
// must not be passed again.
void record_selection::hold(pconfig* record)
{
    drop_held();
    held_ = record;
}

int record_selection::show()
{
    const list_setup setup = describe_list();
    pconfig_question* list = record_list();
    const bool edit_menu = (get_flags() & FLAG_EDIT_MENU) != 0;
    list->set_button_labels(edit_menu ? dlgmsg::edit : setup.chooser_next, get_prev_label(), get_exit_label());
    list->set_group((std::string(get_machine()) + ":" + setup.group).c_str());
    list->set_list_options(setup.list_options);
    list->set_texts(setup.title, setup.prompt);
    // The edit flag is kept from the list, since the loop below opens the editor itself.
    list->set_flags(get_flags() & ~FLAG_EDIT_MENU);
    if (setup.list_takes_machine)
        list->set_machine(get_machine());
    set_up_editors();
    // A record not taken after an earlier run is given back here, so take_held belongs between two
    // runs.
    drop_held();

    for (;;) {
        const int r = list->show();
        switch (r) {
        case RESULT_NEXT: {
            if (const char* trace = load_trace())
                vtrace(TRACE_ALWAYS, "%s", trace);
            pconfig* record = load(list->get_selected_id());
            // The run still ends with 400 when the record cannot be loaded, but nothing is held,
            // so callers must check for null.
            if (record == nullptr)
                return mainwinret = RESULT_NEXT;
            hold(record);
            if (!edit_menu)
                return mainwinret = RESULT_NEXT;
            const int result = run_editor(held_, RESULT_NEXT, handed_mode(held_));
            // The use ends here whatever the editor returned; 401 then goes round to the list.
            drop_held();
            if (result == RESULT_PREV)
                continue;
            return mainwinret = result;
        }
        case RESULT_PREV:
        case RESULT_EXIT:
            drop_held();
            return mainwinret = r;
        case RESULT_NEW:
        case RESULT_WIZARD: {
            pconfig* record = make_new(r);
            if (record == nullptr)
                continue;
            hold(record);
            held_->set_value(pconfig::KEY_MACH, get_machine(), 0);
            const int result = run_editor(held_, r, handed_mode(held_));
            if (result == RESULT_PREV) {
                drop_held();
                continue;
            }
            if (result == RESULT_EXIT) {
                drop_held();
                return mainwinret = RESULT_EXIT;
            }
            // The new record stays held after 400, in the editing menu too.
            if (result == RESULT_NEXT)
                return mainwinret = RESULT_NEXT;
            continue;
        }
        case RESULT_DELETE:
            if (pconfig* record = load(list->get_selected_id())) {
                // This use never passes through held_: destroy removes the stored record, and
                // free_pconfig gives back the one in memory.
                record->destroy();
                pconfig::free_pconfig(record);
            }
            continue;
        default:
            continue;
        }
    }
}
