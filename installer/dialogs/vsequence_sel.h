// vsequence_sel: the backup sequences of one machine: choose one, add one
// through the sequence dialog ("[New]") or the sequence wizard ("[New From
// Wizard]"), or delete one (the common run of selection.h). Before a new
// sequence's dialog or wizard runs it gets list options 3, so its domain
// chooser offers both entries for a new domain.
#pragma once

#include "dialogs/selection.h"

class vsequence;

class vsequence_sel : public record_selection {
public:
    vsequence_sel(int list_options, int commit_mode, const char* next, const char* prev, const char* exit,
                  int flags);
    ~vsequence_sel() override;

    vsequence* take_selected();
    // Holds sequence (one more use) instead of what was held; show drops
    // it when it starts.
    void set_selected(vsequence* sequence);

protected:
    list_setup describe_list() override;
    pconfig_question* record_list() override;
    void set_up_editors() override;
    pconfig* load(const char* id) override;
    pconfig* make_new(int request) override;
    int run_editor(pconfig* record, int request, int mode) override;
};
