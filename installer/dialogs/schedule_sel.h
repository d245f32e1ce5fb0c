// scheduledjob_sel: the scheduled jobs of one machine (the common run of
// selection.h): choose one or delete one. The Volution schedule is never
// listed, so it can neither be chosen nor deleted here; neither is a new
// schedule that was never stored nor named. The delete key removes the
// schedule's crontab line and all its records (entry, three jobs, action,
// the schedule itself) without a question.
//
// Schedules have no editing dialog or wizard of their own yet: "[New]"
// and "[New From Wizard]" are not offered, and in the editing menu a
// chosen schedule shows the list again.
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
    void set_up_editors() override {}
    pconfig* load(const char* id) override;
    pconfig* make_new(int) override { return nullptr; }
    int run_editor(pconfig*, int, int) override { return RESULT_PREV; }
};
