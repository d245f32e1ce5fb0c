// vdomain_sel: the backup domains of one machine: choose one, add one
// through the domain dialog ("[New]") or the domain wizard ("[New From
// Wizard]"), or delete one (the common run of selection.h). The record
// list, the domain dialog and the wizard are shared by every instance.
#pragma once

#include "dialogs/selection.h"

class vdomain;

class vdomain_sel : public record_selection {
public:
    vdomain_sel(int list_options, int commit_mode, const char* next, const char* prev, const char* exit, int flags);
    ~vdomain_sel() override;

    // The held domain with its use, forgotten here; null when none.
    vdomain* take_selected();

protected:
    list_setup describe_list() override;
    pconfig_question* record_list() override;
    void set_up_editors() override;
    pconfig* load(const char* id) override;
    pconfig* make_new(int request) override;
    int run_editor(pconfig* record, int request, int mode) override;
    const char* load_trace() override;
};
