// The scheduled-job dialog's window filled from its schedule and written
// back into it.
#include <string>
#include <vector>

#include "base/strutil.h"
#include "dialogs/schedule_widgets.h"
#include "schedule/sched_ent.h"
#include "schjob/scheduledjob.h"

using namespace sjq;

namespace {

// Moves a schedule's values into the dialog's widgets and back. record_to_fields loads the widgets
// and then calls update_view, which shows, hides and relabels them by view mode and device choice;
// fields_to_record later collects them into the schedule. Device choices sit in a separate devices
// page that all three use. Days are matched by position: entry n of the media lists, of the backup
// types and of the day boxes is the same day.
constexpr const char* KEY_USE_CHANGER = "VJOB_USE_CHANGER";
constexpr const char* KEY_JML_TYPE = "VJOB_JML_TYPE";
constexpr const char* KEY_JMEDIALIST = "VJOB_JMEDIALIST";
constexpr const char* WEEKDAY = "WEEKDAY";
constexpr const char* REPORT_KEYS[REPORTS] = {vjob::KEY_MAILTO, vjob::KEY_PRINTTO, vjob::KEY_MAILFAIL,
                                              vjob::KEY_PRINTFAIL};
// The stored letter of each day box state.
constexpr char STATE_LETTERS[] = "NMDI";
// A crontab field of an hour or minute left empty runs at 0.
constexpr const char* EMPTY_TIME_PART = "00";

std::string text_of(const char* value)
{
    return value != nullptr ? value : "";
}

void set_shown(kwidget* w, bool shown)
{
    if (shown)
        w->show();
    else
        w->hide();
}

}  // namespace

bool scheduledjob_question::iso9660() const
{
    return schedule_ != nullptr && pconfig::is_true(schedule_->get_value(scheduledjob::KEY_ISO9660)) != 0;
}

void scheduledjob_question::record_to_fields()
{
    schedule_widgets* w = widgets;
    if (w == nullptr || schedule_ == nullptr)
        return;
    scheduledjob& s = *schedule_;
    const char* name = s.get_value(pconfig::KEY_NAME);
    // Filled in the simple view too, where the box is hidden, because fields_to_record takes the
    // name from it in either view.
    w->name->set_text(s.is_unnamed() != 0 ? "" : text_of(name).c_str(), 0);
    set_resource(0, s.get_job_value(vjob::KEY_RESOURCE1));
    set_resource(1, s.get_job_value(vjob::KEY_RESOURCE2));
    set_sequence(s.get_job_value(vjob::KEY_VSEQUENCE));
    // Has to precede update_view, which shows the media boxes only when this setting is on.
    shared_pages_of(pages).devices.set_use_changer(pconfig::is_true(s.get_job_value(KEY_USE_CHANGER)) != 0);

    // Emptied first, so that days missing from the stored lists, or lists of another type, do not
    // leave text from the schedule loaded before.
    for (textbox* m : w->media)
        m->set_text("", 0);
    if (text_of(s.get_job_value(KEY_JML_TYPE)) == WEEKDAY) {
        const std::vector<std::string> lists = split_on_char(s.get_job_value(KEY_JMEDIALIST), ';');
        for (size_t day = 0; day < lists.size() && day < DAYS; ++day)
            w->media[day]->set_text(lists[day].c_str(), 0);
    }

    // An hour of "2" with an empty minute is shown as "2:00".
    const auto time_part = [&](const char* key) {
        const std::string part = text_of(s.get_schent_value(key));
        return part.empty() ? std::string(EMPTY_TIME_PART) : part;
    };
    w->time->set_text((time_part(sched_ent::KEY_HOUR) + ":" + time_part(sched_ent::KEY_MINUTE)).c_str(), 0);

    // Differential and incremental days are master days where only those
    // can be chosen.
    const bool masters_only = simple_view_ != 0 || iso9660();
    const char* letters = iso9660() ? MASTER_LETTERS : TYPED_LETTERS;
    for (checkbox* day : w->days)
        day->set_state_letters(letters);
    const std::vector<std::string> types = split_on_char(s.get_value(scheduledjob::KEY_BTYPES), ',');
    for (size_t day = 0; day < types.size() && day < DAYS; ++day) {
        if (types[day].empty())
            continue;
        switch (types[day][0]) {
        case 'N':
            w->days[day]->set_state(0);
            break;
        case 'M':
            w->days[day]->set_state(1);
            break;
        case 'D':
            // With masters_only the types "N,M,D,I" load as states 0, 1, 1, 1, because update_view
            // gives the boxes MASTER_LETTERS. Saving then writes those days as M.
            w->days[day]->set_state(masters_only ? 1 : 2);
            break;
        case 'I':
            w->days[day]->set_state(masters_only ? 1 : 3);
            break;
        default:
            break;
        }
    }
    w->enabled->set_state(pconfig::is_true(s.get_schent_value(sched_ent::KEY_ENABLED)) != 0);
    // For display only: fields_to_record does not write these back.
    for (int i = 0; i < REPORTS; ++i)
        w->reports[i]->set_text(none_if_empty(s.get_job_value(REPORT_KEYS[i])));
    update_view();
}

// Brings labels and visibility into line with the chosen devices and the view mode, without
// reloading the text boxes or day states from the schedule.
void scheduledjob_question::update_view()
{
    schedule_widgets* w = widgets;
    if (w == nullptr)
        return;
    devices_sel& devices = shared_pages_of(pages).devices;
    const char* primary = get_resource(0);
    const char* overflow = get_resource(1);
    w->primary->set_text(primary != nullptr ? primary : "");
    set_shown(w->overflow_caption, overflow != nullptr);
    w->overflow->set_text(overflow != nullptr ? overflow : "");
    for (textbox* m : w->media)
        set_shown(m, devices.get_use_changer() != 0);
    const bool masters_only = simple_view_ != 0 || iso9660();
    if (masters_only) {
        w->name_label->set_text(text_of(schedule_ != nullptr ? schedule_->get_value(pconfig::KEY_NAME) : nullptr).c_str());
        w->name_label->show();
        w->name->hide();
        w->sequence_button->hide();
    } else {
        w->name_label->hide();
        w->name->show();
        w->sequence_button->show();
    }
    for (checkbox* day : w->days) {
        day->set_state_letters(masters_only ? MASTER_LETTERS : TYPED_LETTERS);
        day->set_status_text(masters_only ? dlgmsg::master_day_hint : dlgmsg::typed_day_hint);
    }
    w->form.window()->draw();
}

void scheduledjob_question::fields_to_record()
{
    schedule_widgets* w = widgets;
    if (w == nullptr || schedule_ == nullptr)
        return;
    scheduledjob& s = *schedule_;
    s.set_value(pconfig::KEY_NAME, w->name->get_edit_buffer(), 0);
    shared_pages_of(pages).devices.store_resources(&s);
    s.set_job_value(vjob::KEY_VSEQUENCE, sequence_id_.c_str());
    s.set_job_value(KEY_JML_TYPE, WEEKDAY);
    std::string lists;
    // Empty boxes still contribute their separator, so the position of an entry tells the day:
    // "A;;B" gives A to day 0 and B to day 2.
    for (int day = 0; day < DAYS; ++day)
        lists += (day > 0 ? ";" : "") + std::string(w->media[day]->get_edit_buffer());
    s.set_job_value(KEY_JMEDIALIST, lists.c_str());

    // When both day fields are restricted, cron runs on a match of either, so the day of the month
    // is left open to let the weekdays decide alone.
    s.set_schent_value(sched_ent::KEY_MDAY, "*");
    s.set_schent_value(sched_ent::KEY_MONTH, "*");
    const std::string time = w->time->get_edit_buffer();
    // The text "2:" gives 2 and 00, ":30" gives 00 and 30, and text without a colon leaves both
    // parts at 00.
    std::string hour = EMPTY_TIME_PART, minute = EMPTY_TIME_PART;
    if (const size_t colon = time.find(':'); colon != std::string::npos) {
        // An empty side would be an empty crontab field, which cron refuses.
        if (colon > 0)
            hour = time.substr(0, colon);
        if (colon + 1 < time.size())
            minute = time.substr(colon + 1);
    }
    s.set_schent_value(sched_ent::KEY_HOUR, hour.c_str());
    s.set_schent_value(sched_ent::KEY_MINUTE, minute.c_str());

    std::string wdays, btypes;
    bool typed = false;
    for (int day = 0; day < DAYS; ++day) {
        const int state = w->days[day]->get_state();
        // States 0, 1, 0, 2 on the first four days add "1,3" to the weekdays and "N,M,N,D" to the
        // types: the weekdays name just the days that run, while the types have an entry for each
        // day. A state outside 1 to 3 counts as N.
        const char letter = state >= 1 && state <= 3 ? STATE_LETTERS[state] : 'N';
        if (letter != 'N')
            wdays += (wdays.empty() ? "" : ",") + std::to_string(day);
        btypes += (day > 0 ? "," : "") + std::string(1, letter);
        typed = typed || letter == 'D' || letter == 'I';
    }
    s.set_schent_value(sched_ent::KEY_WDAY, wdays.c_str());
    s.set_value(scheduledjob::KEY_BTYPES, btypes.c_str(), 0);
    s.set_schent_value(sched_ent::KEY_ENABLED, w->enabled->get_state() != 0 ? "YES" : "NO");
    // One differential or incremental day is enough to mark the schedule advanced. The view mode
    // follows the same test, so a write without such days puts the dialog into its simple view.
    s.set_value(scheduledjob::KEY_ADVANCED, typed ? "YES" : "NO", 0);
    simple_view_ = typed ? 0 : 1;
}
