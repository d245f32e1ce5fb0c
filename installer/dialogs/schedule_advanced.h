// scheduledjob_advanced: the options of a scheduled job that its dialog
// does not show. The job options (verify type, index, bootable, extent
// alone, the two ejections) go to all three jobs, the promotion rules to
// the schedule itself; an ISO9660 schedule shows and writes none of them.
// The four report fields (mail and print targets of summaries and
// failures) always go to the three jobs, as typed.
//
// F4 (or Ctrl-T) in a report field opens the notifier selection and
// appends the chosen notifier's name, preceded by its machine and ":"
// when that is not the schedule's machine, within the field's size.
// The mail fields take address characters only (each name reaches a mail
// command); Next refuses a loaded mail target holding others, and a
// print target that starts with "-" or holds " -" (an option of a print
// command rather than printer names). The dialog never backs up or
// restores the schedule: its caller does.
#pragma once

#include "dialogs/pcui_question.h"

class scheduledjob;

class scheduledjob_advanced : public pcui_question {
public:
    static constexpr int FIELD_VERIFY = 2, FIELD_INDEX = 3, FIELD_BOOTABLE = 4, FIELD_EXTENT = 5,
                         FIELD_PROMOTE_OVR = 6, FIELD_PROMOTE_NOBKP = 7, FIELD_EJECT_VOLS = 8,
                         FIELD_EJECT_DONE = 9;
    static constexpr int FIELD_MAILTO = 50, FIELD_PRINTTO = 51, FIELD_MAILFAIL = 52, FIELD_PRINTFAIL = 53;

    scheduledjob_advanced(scheduledjob* schedule, const char* next, const char* prev, const char* exit,
                          int commit_mode);
    ~scheduledjob_advanced() override;

    // Replaces the schedule (not owned) and fills the window from it.
    void set_record(scheduledjob* schedule);
    // 400 after writing the window into the schedule and committing it;
    // 401 or 402 with nothing written.
    int show() override;

    // 1 when text begins with "-" or holds a white-space character
    // directly followed by "-"; else 0 (also for null or empty).
    static int check_printer_names(const char* text);

private:
    void record_to_fields();
    void fields_to_record();

    scheduledjob* schedule_;
    bool iso9660_ = false;
};
