// The selection dialogs' common run: a record list of one group, and the
// dialogs that edit a chosen record or make a new one. A selection serves
// in two roles, chosen by behaviour flag 4:
//
//  - chooser (flag clear): Next on a record ends with 400 and the record
//    stays held for the caller (take the use with take_held);
//  - editing menu (flag set): a chosen record opens in the record's dialog
//    at once; nothing is handed back.
//
// Results: 400, 401 and 402 of the list; in the editing menu whatever the
// record's dialog returned other than 401 ("Back To Select" shows the
// list again). "[New]" (414) and "[New From Wizard]" (415) make a new
// record on the dialog's machine and run the dialog or the wizard on it:
// its 401 gives the record back and shows the list again, 402 gives it
// back and ends with 402, 400 ends with 400 holding it. The delete key
// (417) removes the stored file of the current entry without a question.
//
// The selection never saves a record itself: the dialogs it opens get
// commit mode 2 when its may_commit allows the record, else 0.
#pragma once

#include <string>

#include "dialogs/pcui_question.h"

class pconfig_question;

class record_selection : public pcui_question {
public:
    record_selection(int list_options, int commit_mode, const char* next, const char* prev, const char* exit,
                     int flags);
    int show() override;

protected:
    // What a kind of record sets and does.
    struct list_setup {
        const char* group;         // listed on this dialog's machine
        const char* title;
        const char* prompt;
        const char* chooser_next;  // the list's Next label in the chooser role
        int list_options;
        bool list_takes_machine;   // the list shows this dialog's machine
    };
    virtual list_setup describe_list() = 0;
    virtual pconfig_question* record_list() = 0;
    // Labels, flags and the like of the dialogs the selection opens.
    virtual void set_up_editors() = 0;
    // The record of a chosen id (one use), or null.
    virtual pconfig* load(const char* id) = 0;
    // A new record for 414 or 415 (one use), or null when that request is
    // not offered.
    virtual pconfig* make_new(int request) = 0;
    // Runs the dialog for a chosen record (request 400) or the dialog or
    // wizard for a new one (414, 415) with that commit mode; its result.
    virtual int run_editor(pconfig* record, int request, int mode) = 0;
    // Written before a chosen record is loaded; null for none.
    virtual const char* load_trace() { return nullptr; }

    // The held record and its use, forgotten here.
    pconfig* take_held();
    void drop_held();
    pconfig* held() const { return held_; }
    void hold(pconfig* record);

private:
    pconfig* held_ = nullptr;
};

// The shared pages of a dialog class: made once with the first instance,
// kept until the toolkit's page widgets are forgotten (for tests).
template <class Pages>
Pages& shared_pages_of(Pages*& slot)
{
    if (slot == nullptr) {
        slot = new Pages();
        on_forget_page_widgets([&slot] {
            delete slot;
            slot = nullptr;
        });
    }
    return *slot;
}
