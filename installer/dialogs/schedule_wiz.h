// scheduledjob_wiz: a scheduled job filled page by page: an introduction,
// its sequence (a sequence selection as a page), a second introduction,
// its devices (the job device selection), the start time, the days with
// their backup types (and a media list per day when a changer changes the
// tapes), its name and its description; then the scheduled-job dialog
// shows the result for a last review, and Next there saves it when the
// commit mode allows.
//
// Simple mode (behaviour flag 2 on a schedule whose SCHJ_ADVANCED is not
// set), and a schedule writing ISO9660 media, have only master backups: a
// day is blank or "X", stored as "M". Simple mode passes over the name and
// description pages. Behaviour flag 16 offers "[New]" and "[New From
// Wizard]" in the device lists whatever the list options.
//
// The schedule is copied into backup slot 3 when the wizard starts; Cancel
// on any page or in the review, and Prev on the first page, put it back,
// so nothing stored changes. The start time is checked by the review.
#pragma once

#include "dialogs/pcui_question.h"

class scheduledjob;

class scheduledjob_wiz : public pcui_question {
public:
    static constexpr int FLAG_SIMPLE = 2, FLAG_NEW_DEVICES = 16;

    scheduledjob_wiz(scheduledjob* schedule, int list_options, int commit_mode, const char* next, const char* prev,
                     const char* exit, int flags);
    ~scheduledjob_wiz() override;

    // Replaces the schedule (not owned).
    void set_record(scheduledjob* schedule) { schedule_ = schedule; }
    // 400 after the review ended otherwise than with Cancel and the
    // schedule was committed (a save that fails is told and the review runs
    // again); 401 or 402 with the schedule put back.
    int show() override;

    // The schedule's sequence, devices, name, description, days and media
    // into the pages. The time page keeps what it last had ("23:00" at
    // first). A day whose SCHJ_BTYPES part is "N", empty or a letter other
    // than M, D and I is blank.
    void record_to_pages();
    // The pages into the schedule: name, description, sequence, devices,
    // the time as SCHENT_HOUR and SCHENT_MINUTE, the media lists,
    // SCHENT_WDAY, SCHJ_BTYPES and SCHJ_ADVANCED.
    void pages_to_record();

private:
    bool masters_only() const { return simple_ || iso9660_; }

    scheduledjob* schedule_;
    int simple_ = 0;
    int iso9660_ = 0;
};
