// devices_sel: the devices a scheduled backup writes to. The primary
// resource list runs first; a primary drive that sits in an autochanger
// asks whether the changer changes tapes (Next on that question ends the
// selection); where the machine allows it (ENABLE_OVERFLOW) the overflow
// list follows, whose Prev goes back to the primary list. The lists keep
// their choices between runs.
//
// Results: 400, 401 (Prev on the primary list), 402.
#pragma once

#include <string>

#include "dialogs/pcui_question.h"

class pconfig;
class scheduledjob;

class devices_sel : public pcui_question {
public:
    devices_sel(int list_options, int commit_mode, const char* next, const char* prev, const char* exit);
    ~devices_sel() override;

    int show() override;
    // which 0 the primary, 1 the overflow list's result; null for none.
    void set_resource(int which, const char* id);
    const char* get_resource(int which) const;
    void set_use_changer(int flag) { use_changer_ = flag; }
    int get_use_changer() const { return use_changer_; }
    void set_notice(const char* text);
    const char* get_notice() const { return has_notice_ ? notice_.c_str() : nullptr; }

    // VJOB_RESOURCE1, VJOB_RESOURCE2 (unset for none) and VJOB_USE_CHANGER
    // ("YES" or "NO") in the schedule's three jobs, or in one job record.
    void store_resources(scheduledjob* schedule) const;
    void store_job_resources(pconfig* job) const;

private:
    int use_changer_ = 0;
    bool has_notice_ = false;
    std::string notice_;
};
