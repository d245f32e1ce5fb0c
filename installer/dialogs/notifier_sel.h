// notifier_sel: the notifiers of one machine: choose one, add one or
// delete one (the common run of selection.h); a chosen or new notifier is
// edited in the notifier dialog. There is no wizard: "[New From Wizard]"
// is never offered. "[New]" opens the notifier "rename_me" of the machine,
// made from the machine's e-mail defaults and saved at once when it does
// not exist yet.
#pragma once

#include "dialogs/selection.h"

class notifier;

class notifier_sel : public record_selection {
public:
    notifier_sel(int list_options, int commit_mode, const char* next, const char* prev, const char* exit,
                 int flags);
    ~notifier_sel() override;

    notifier* take_selected();

protected:
    list_setup describe_list() override;
    pconfig_question* record_list() override;
    void set_up_editors() override;
    pconfig* load(const char* id) override;
    pconfig* make_new(int request) override;
    int run_editor(pconfig* record, int request, int mode) override;
};

// The installer's notifier menu: a notifier selection as an editing menu
// offering "[New]" and the delete key, saving what it edits, with the
// buttons "Save" and "Done", on machine (null: the local host). Its
// result.
int select_notifier(const char* machine);
