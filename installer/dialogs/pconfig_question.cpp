// The record list.
#include "dialogs/pconfig_question.h"

#include <cstdlib>
#include <cstring>

#include "base/base.h"
#include "config/pcid_mgr.h"
#include "config/pconfig.h"
#include "dialogs/dialog_form.h"
#include "dialogs/texts.h"
#include "schjob/scheduledjob.h"
#include "toolkit/display.h"
#include "toolkit/tlw.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/listbox.h"

namespace {

// Lists the records of a group and turns the chosen row back into a record id. show() refills one
// shared window from the registry, drops what the filter excludes, appends the entries for new
// records and waits until a result fits the current row. Each row carries a heap copy of its id as
// data, from which selected_id_ is set, while mainwinret carries the kind of answer. As the
// widgets outlive any one question, show() sets buttons, texts and rows afresh each time.
constexpr int HELP_TOPIC = 12;
constexpr int LIST_ID = 400;
constexpr int MACHINE_ROW = 2, HINT_ROW = 3, LIST_ROW = 5;

// The form must stay the first member: the labels and the list are built from it by the
// initializers that follow.
struct list_widgets {
    dialog_form form{"pconfig_question", 80, 22, HELP_TOPIC};
    label* prompt = form.heading(0, dlgmsg::list_initial_prompt);
    label* machine_caption = form.caption(MACHINE_ROW, dlgmsg::machine_caption);
    label* machine = form.value(MACHINE_ROW, dlgmsg::no_machine);
    label* hint = form.caption(HINT_ROW, "");
    // With LIST_ROW 5 the alignment text becomes "t+5lrb-2".
    std::unique_ptr<listbox> list = std::make_unique<listbox>(
        form.window(), LIST_ID,
        Align(("t+" + std::to_string(LIST_ROW) + "lrb-2").c_str(), {form.frame.ul, form.frame.ul, form.frame.lr,
                                                                     form.frame.lr}));
    // Held beside the window so that the pointer given to set_title does not depend on one
    // question's lifetime. Assigning to it may move the text, so show() passes the pointer again
    // after each assignment.
    std::string title = dlgmsg::list_initial_title;

    list_widgets()
    {
        form.window()->set_title(title.c_str());
        list->set_flags(list->get_flags() | listbox::FLAG_SELECT);
        list->set_show_pointer(1);
        list->set_status_panel(form.window());
        // Row data are strdup copies that nothing here frees, so the list has to own them.
        list->set_owns_data();
        // Outside the focus ring the list gets no focus by tabbing; Up and Down reach it through
        // the callback of the first button.
        k_focus_ring()->remove(list.get());
        form.buttons.next->set_callback(first_button_keys);
    }
    ~list_widgets() { list.reset(); }

    // Up and Down on the first button move in the list.
    static int first_button_keys(kwidget* w, kevent* event);
};
list_widgets* widgets = nullptr;

// Re-aims the key at the list with a new event and sends it through the window. Answers 0 for a
// key passed on and -1 for everything else.
int list_widgets::first_button_keys(kwidget*, kevent* event)
{
    if (event->type != EV_KEY || (event->mod0 != kkey::down && event->mod0 != kkey::up) || widgets == nullptr)
        return -1;
    kevent moved(EV_KEY, widgets->list.get(), event->mod0);
    widgets->form.window()->deliver(&moved);
    return 0;
}

// Whether the listing filter leaves the record out; the record's use is
// the caller's.
bool filtered_out(pconfig* record, int filter)
{
    // Stored records are tested against bit 1 only, the others against bits 4 and 2. With filter 2
    // an unnamed record that is not stored is left out, while a stored one goes on to the
    // SCHJ_VOLUTION test.
    if (record->is_persistent()) {
        if (filter & pconfig_question::FILTER_STORED)
            return true;
    } else if ((filter & pconfig_question::FILTER_UNSTORED) ||
               ((filter & pconfig_question::FILTER_UNNAMED) && record->is_unnamed())) {
        return true;
    }
    return (filter & pconfig_question::FILTER_VOLUTION) &&
           pconfig::is_true(record->get_value(scheduledjob::KEY_VOLUTION));
}

}  // namespace

pconfig_question::pconfig_question(const char* group, const char* next, const char* prev, const char* exit,
                                   int list_options, int filter, int flags)
    : pcui_question(list_options, 0, flags), filter_(filter)
{
    set_button_labels(next, prev, exit);
    if (group != nullptr)
        group_ = group;
    page_widgets_of(widgets);
}

pconfig_question::~pconfig_question() = default;

const char* pconfig_question::set_group(const char* group)
{
    group_ = group != nullptr ? group : "";
    return group_.c_str();
}

int pconfig_question::set_texts(const char* title, const char* prompt)
{
    title_ = title != nullptr ? title : "";
    prompt_ = prompt != nullptr ? prompt : "";
    return 0;
}

int pconfig_question::show()
{
    vtrace(TRACE_ALWAYS, "%s", dlgmsg::list_entering);
    list_widgets* w = page_widgets_of(widgets);
    if (w == nullptr)
        return mainwinret = RESULT_EXIT;
    w->form.buttons.apply(*this);
    listbox* list = w->list.get();
    list->clear(1);

    pcid_mgr& registry = the_pcid_mgr();
    // Counts every id of the group, before filtering; the automatic choice below relies on that.
    const int count = registry.count_group(group_.c_str());
    const bool may_delete = (get_list_options() & LIST_DELETE) != 0;
    list->set_extra_hint(may_delete ? dlgmsg::delete_hint : nullptr);
    w->hint->set_text(may_delete ? dlgmsg::delete_hint : "");

    // Row ids start at 1 because the loop below reads a current id of 0 as no row.
    int next_item = 1;
    for (int n = 0; n < count; ++n) {
        const char* listed = nullptr;
        if (registry.get_nth(group_.c_str(), n, &listed) != 0 || listed == nullptr || *listed == '\0')
            continue;
        const std::string id = listed;
        pconfig* record = registry.get_pconfig(id.c_str());
        // When the registry has no record to give, FILTER_STORED skips the id without
        // instantiating it. Otherwise it is instantiated by its group, which ends the program if
        // the group is unknown.
        if (record == nullptr) {
            if (filter_ & FILTER_STORED)
                continue;
            record = pcinstance::instantiate(id.c_str());
        }
        if (record == nullptr)
            continue;
        if (filtered_out(record, filter_)) {
            pconfig::free_pconfig(record);
            continue;
        }
        // Name copied before the use is given back, since its text may go with the record. Every
        // path that obtained a record gives its use back, the filtered one too.
        const std::string name = record->get_dispname();
        pconfig::free_pconfig(record);
        list->add_item(name.c_str(), next_item++, id.c_str(), strdup(id.c_str()));
    }
    // Taken before the entries for new records are added, so it counts real records only.
    const int records = list->get_count();
    // -1 matches no row id, so an entry that is not offered can never be taken for the current
    // row. With three records listed, "[New]" gets id 4 and the wizard entry 5.
    int new_id = -1, wizard_id = -1;
    if (get_list_options() & LIST_NEW) {
        new_id = next_item++;
        list->add_item(dlgmsg::new_entry, new_id, dlgmsg::new_entry_status, strdup(""));
    }
    if (get_list_options() & LIST_WIZARD) {
        wizard_id = next_item++;
        list->add_item(dlgmsg::wizard_entry, wizard_id, dlgmsg::wizard_entry_status, strdup(""));
    }

    // Both counts must be 1: if the group holds two records and the filter hides one, the list is
    // still shown, so the user sees that a choice was narrowed.
    if ((get_flags() & FLAG_AUTO_CHOICE) && new_id < 0 && wizard_id < 0 && count == 1 && records == 1) {
        selected_id_ = static_cast<const char*>(list->get_item_data(0));
        return mainwinret = RESULT_NEXT;
    }

    w->title = title_;
    kTLW* window = w->form.window();
    window->set_title(w->title.c_str());
    w->prompt->set_text(prompt_.c_str());
    w->machine->set_text(get_machine());
    vtrace(TRACE_ALWAYS, "%s", dlgmsg::list_showing);
    open_page_window(window);
    list->set_current(list->item(0));
    // On an empty list Next would only be ignored by the loop below, so the focus starts on the
    // exit button.
    window->set_focus(list->get_count() > 0 ? w->form.buttons.next.get() : w->form.buttons.exit.get());

    // A continue waits again in the window that is still open; a result not handled here does the
    // same.
    for (;;) {
        wait_until_done();
        const int r = mainwinret;
        if (r == RESULT_NEXT) {
            const int current = list->get_current_id();
            const char* data = static_cast<const char*>(list->get_current_data());
            if (current == 0)
                continue;
            if (current == new_id || current == wizard_id) {
                selected_id_.clear();
                // Replaces the Next result, so the caller can tell a request for a new record from
                // a chosen one.
                mainwinret = current == new_id ? RESULT_NEW : RESULT_WIZARD;
                break;
            }
            if (data == nullptr)
                continue;
            selected_id_ = data;
            break;
        }
        if (r == RESULT_DELETE) {
            const int current = list->get_current_id();
            const char* data = static_cast<const char*>(list->get_current_data());
            // The delete key counts only when the list options allow it and the current row is a
            // record, not one of the added entries.
            if (!may_delete || current == 0 || current == new_id || current == wizard_id || data == nullptr)
                continue;
            selected_id_ = data;
            break;
        }
        if (r == RESULT_PREV || r == RESULT_EXIT)
            break;
    }
    close_page_window(window);
    w->form.show_buttons();
    store_fields();
    return mainwinret;
}
