// scheduledjob_sel: the scheduled jobs of one machine (the common run of
// selection.h): choose one, add one through the scheduled-job dialog
// ("[New]") or the scheduled-job wizard ("[New From Wizard]"), or delete
// one. In the editing menu a chosen schedule opens in the scheduled-job
// dialog at once, whose "Back To Select" shows the list again and whose
// Next (or Cancel) ends the whole selection with nothing held.
//
// The Volution schedule is never listed, so it can neither be chosen nor
// deleted here; neither is a new schedule that was never stored nor named,
// so one abandoned with "Back To Select" is gone. Before a new schedule's
// dialog or wizard runs it gets list options 3, so its sequence and device
// lists offer both new entries. The delete key removes the schedule's
// crontab line and all its records (entry, three jobs, action, the
// schedule itself) without a question.
#pragma once

#include "dialogs/selection.h"

class scheduledjob;

class scheduledjob_sel : public record_selection {
public:
    scheduledjob_sel(int list_options, int commit_mode, const char* next, const char* prev, const char* exit,
                     int flags);
    ~scheduledjob_sel() override;

    // The chosen schedule and its use, forgotten here; null for none.
    scheduledjob* take_selected();

protected:
    list_setup describe_list() override;
    pconfig_question* record_list() override;
    void set_up_editors() override;
    pconfig* load(const char* id) override;
    pconfig* make_new(int request) override;
    int run_editor(pconfig* record, int request, int mode) override;
};
