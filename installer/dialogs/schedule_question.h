// scheduledjob_question: the editor of one scheduled job in one window,
// " Edit Backup Schedule ": its name, start time, enabled state, sequence,
// primary and overflow resources, the backup type of each weekday with an
// optional media list per day, and the advanced properties behind the
// "Notify / Advanced:" button.
//
// Two views: the full view, and the simple view (behaviour flag 2 while
// SCHJ_ADVANCED is not set) in which every enabled day is a master backup
// ("X") and the name and sequence are shown but not changed. A schedule
// with SCHJ_ISO9660 set shows its days the same way.
//
// show() backs the schedule up into backup slot 2 and puts it back on Prev
// or Cancel (also one ending inside the device or sequence selection), so
// the stored files stay as they were; Next writes the window into the
// schedule and commits it (its save writes the member records and the
// crontab line). A schedule without a primary resource or a sequence gets
// them chosen before the window shows.
#pragma once

#include <string>

#include "dialogs/pcui_question.h"

class scheduledjob;

class scheduledjob_question : public pcui_question {
public:
    static constexpr int FIELD_NAME = 1, FIELD_DAY = 10, FIELD_TIME = 30, FIELD_ENABLED = 31;
    static constexpr int BUTTON_RESOURCE = 408, BUTTON_SEQUENCE = 409, BUTTON_ADVANCED = 416;
    static constexpr int BACKUP_SLOT = 2;
    // The behaviour flag of the simple view.
    static constexpr int FLAG_SIMPLE = 2;

    scheduledjob_question(scheduledjob* schedule, const char* next, const char* prev, const char* exit,
                          int commit_mode);
    ~scheduledjob_question() override;

    // Replaces the schedule edited (not owned).
    void set_record(scheduledjob* schedule);
    // 400 after writing the window into the schedule and committing it (a
    // failed save is shown and the editor stays open); 401 or 402 with the
    // schedule restored as it was.
    int show() override;

    // The primary (0) or overflow (1) resource the device selection holds;
    // nullptr for none ("NONE" or empty).
    const char* get_resource(int which);
    // Empty or null becomes "NONE"; stored, shown and handed to the device
    // selection (none as an empty id, so that its store writes no
    // resource).
    void set_resource(int which, const char* name);

    // text, or "NONE" when null or empty.
    static const char* none_if_empty(const char* text);
    // 0 when text is a 24-hour time H:M (digits only on both sides of the
    // first ':', either side may be empty and counts as 0; hour at most 23,
    // minute at most 59); else 1.
    static int check_time(const char* text);

private:
    // The resources, sequence, media lists, time, days, enabled box and
    // report targets of the schedule into the window, and back.
    void record_to_fields();
    void fields_to_record();
    // The window after a change of resources or view.
    void update_view();
    void set_sequence(const char* id);
    // 400, or 401 / 402 of the selection.
    int choose_resources();
    int choose_sequence();
    // Before the window shows: the device selection when there is no
    // primary resource, then the sequence selection when there is no
    // sequence (its Prev back to the devices when they ran); 400, 401, 402.
    int complete_schedule();
    // Keys until a page-ending id, the clock kept current meanwhile.
    void run_editor_keys();
    void tick_clock(long* shown_second);
    bool name_given() const;
    // The end with Prev or Cancel: the schedule restored, and after a
    // failed save its stored records as they were; result.
    int end(int result, bool save_failed, bool stored_before);
    bool iso9660() const;
    // The stored resource name, "" for none.
    const char* get_resource_name(int which) const;

    scheduledjob* schedule_;
    std::string resources_[2] = {"NONE", "NONE"};
    std::string sequence_id_;
    int simple_view_ = 0;
};
