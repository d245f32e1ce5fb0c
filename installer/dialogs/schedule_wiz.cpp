// The scheduled-job wizard.
#include "dialogs/schedule_wiz.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/strutil.h"
#include "dialogs/devices_sel.h"
#include "dialogs/schedule_question.h"
#include "dialogs/selection.h"
#include "dialogs/texts.h"
#include "dialogs/vsequence_sel.h"
#include "dialogs/wizard_pages.h"
#include "pages/days_question.h"
#include "pages/infoquestion.h"
#include "pages/msgbox.h"
#include "pages/text_question.h"
#include "records/vsequence.h"
#include "schjob/scheduledjob.h"

namespace {

using dlgmsg::cancel;
using dlgmsg::next;
using dlgmsg::prev;

// Leads the user through eight pages, then opens the schedule editor as a review and commits the
// result. Values are copied from the schedule to the pages before the run and back in one go after
// the last page, so the answers stay in the pages until then. The pages are shared by all wizard
// objects, so leftovers of an earlier run have to be overwritten. A backup taken before the first
// change is restored when the user leaves.
constexpr const char* KEY_USE_CHANGER = "VJOB_USE_CHANGER";
constexpr const char* KEY_JML_TYPE = "VJOB_JML_TYPE";
constexpr const char* KEY_JMEDIALIST = "VJOB_JMEDIALIST";
constexpr const char* WEEKDAY = "WEEKDAY";
// 62 is 2+4+8+16+32, bits 1 to 5. With 1 << day as a day's bit and crontab's 0 for Sunday, that is
// Monday to Friday.
constexpr int DAYS = 7, WEEKDAYS_MASK = 62;
constexpr int NEW_ENTRIES = pcui_question::LIST_NEW | pcui_question::LIST_WIZARD;

struct schedule_wiz_pages {
    infoquestion intro{dlgmsg::schedule_wiz_intro, next, prev, cancel};
    vsequence_sel sequence{NEW_ENTRIES, 0, next, prev, cancel, 0};
    infoquestion devices_intro{dlgmsg::schedule_wiz_devices_intro, next, prev, cancel};
    devices_sel devices{NEW_ENTRIES, 0, next, prev, cancel};
    text_question time{next, prev, cancel, dlgmsg::schedule_wiz_time, dlgmsg::time_chars,
                       dlgmsg::schedule_wiz_default_time, dlgmsg::schedule_wiz_time_title};
    days_question days{next, prev, cancel, dlgmsg::schedule_wiz_days, WEEKDAYS_MASK, dlgmsg::schedule_wiz_days_title,
                       0};
    text_question name{next, prev, cancel, dlgmsg::schedule_wiz_name, dlgmsg::name_chars, "",
                       dlgmsg::schedule_wiz_name_title};
    text_question desc{next, prev, cancel, dlgmsg::schedule_wiz_desc, dlgmsg::desc_chars, "",
                       dlgmsg::schedule_wiz_desc_title};
    // Has no Prev label: after the last page the way back into the wizard is closed.
    scheduledjob_question review{nullptr, next, "", cancel, 0};
    wizard_run run;

    schedule_wiz_pages()
    {
        devices.set_notice(dlgmsg::schedule_devices_notice);
        time.set_allow_empty(0);
        name.set_allow_empty(0);
        desc.set_allow_empty(0);
        // The order here is the order of the run. The list points at members of this same object,
        // so the object must not be copied or moved.
        run.pages = {&intro, &sequence, &devices_intro, &devices, &time, &days, &name, &desc};
    }
};
schedule_wiz_pages* pages = nullptr;

}  // namespace

scheduledjob_wiz::scheduledjob_wiz(scheduledjob* schedule, int list_options, int commit_mode, const char* next_label,
                                   const char* prev_label, const char* exit_label, int flags)
    : pcui_question(list_options, commit_mode, flags), schedule_(schedule)
{
    set_button_labels(next_label, prev_label, exit_label);
    shared_pages_of(pages);
}

scheduledjob_wiz::~scheduledjob_wiz() = default;

// Needs a schedule; show() has checked that before the call.
void scheduledjob_wiz::record_to_pages()
{
    schedule_wiz_pages& p = shared_pages_of(pages);
    p.devices.set_resource(0, schedule_->get_job_value(vjob::KEY_RESOURCE1));
    p.devices.set_resource(1, schedule_->get_job_value(vjob::KEY_RESOURCE2));
    p.devices.set_use_changer(pconfig::is_true(schedule_->get_job_value(KEY_USE_CHANGER)));

    vjob* master = schedule_->get_master_job();
    p.sequence.set_selected(master != nullptr ? master->get_vsequence() : nullptr);

    const char* name = schedule_->get_value(pconfig::KEY_NAME);
    // An unnamed schedule starts with an empty field, and since the page refuses an empty text the
    // user has to enter a name.
    p.name.set_text(schedule_->is_unnamed() ? "" : name);
    p.desc.set_text(schedule_->get_value(pconfig::KEY_DESC));

    // Only the letters a schedule stores schedule a day: a damaged part
    // (empty, or another letter) leaves the day blank rather than giving
    // it a state without a letter, which would cut SCHJ_BTYPES short.
    const std::vector<std::string> types = split_on_char(schedule_->get_value(scheduledjob::KEY_BTYPES), ',');
    // "M,N,D" sets day 0 to M, day 1 to blank and day 2 to D; with masters_only() days 0 and 2
    // become X. Parts beyond the seventh are ignored.
    for (size_t day = 0; day < types.size() && day < DAYS; ++day) {
        const char letter = types[day].empty() ? '\0' : types[day][0];
        char state = ' ';
        // The test for '\0' is needed because strchr also finds the terminator of "MDI" and would
        // accept an empty part.
        if (letter != '\0' && strchr("MDI", letter) != nullptr)
            state = masters_only() ? 'X' : letter;
        p.days.set_daystate(1 << day, state);
    }

    // Cleared first, because the stored list may be shorter than seven days or of another type,
    // and old texts would then remain.
    for (int day = 0; day < DAYS; ++day)
        p.days.set_day_media(day, "");
    const char* type = schedule_->get_job_value(KEY_JML_TYPE);
    if (type != nullptr && strcmp(type, WEEKDAY) == 0) {
        const std::vector<std::string> media = split_on_char(schedule_->get_job_value(KEY_JMEDIALIST), ';');
        for (size_t day = 0; day < media.size() && day < DAYS; ++day)
            p.days.set_day_media(static_cast<int>(day), media[day].c_str());
    }
}

// Runs once, after the last page and before the review, which works on the schedule and not on
// these pages.
void scheduledjob_wiz::pages_to_record()
{
    if (schedule_ == nullptr)
        return;
    schedule_wiz_pages& p = shared_pages_of(pages);
    schedule_->set_value(pconfig::KEY_NAME, p.name.get_text(), 0);
    schedule_->set_value(pconfig::KEY_DESC, p.desc.get_text(), 0);

    vsequence* sequence = p.sequence.take_selected();
    schedule_->set_job_value(vjob::KEY_VSEQUENCE, sequence != nullptr ? sequence->get_id() : nullptr);
    // Released after its id has been handed over, as the id may point into the sequence.
    if (sequence != nullptr)
        pconfig::free_pconfig(sequence);
    p.devices.store_resources(schedule_);

    // Cron runs a job when either day field matches if both are restricted, so the day of the
    // month must be "*" for the weekdays to decide.
    schedule_->set_schent_value(sched_ent::KEY_MDAY, "*");
    schedule_->set_schent_value(sched_ent::KEY_MONTH, "*");
    // An empty hour or minute (":30", "7:") is a crontab field cron refuses.
    std::string hour = "00", minute = "00";
    const std::string time = p.time.get_text();
    // "7:" gives hour 7 and minute 00, ":30" gives hour 00 and minute 30; a text without a colon
    // leaves both at 00, midnight.
    const size_t colon = time.find(':');
    if (colon != std::string::npos) {
        hour = time.substr(0, colon);
        minute = time.substr(colon + 1);
        if (hour.empty())
            hour = "00";
        if (minute.empty())
            minute = "00";
    }
    schedule_->set_schent_value(sched_ent::KEY_HOUR, hour.c_str());
    schedule_->set_schent_value(sched_ent::KEY_MINUTE, minute.c_str());

    // Seven parts with six separators, blanks included, so position tells the day: media a on day
    // 0 and b on day 2 give "a;;b;;;;".
    std::string media;
    for (int day = 0; day < DAYS; ++day)
        media += (day > 0 ? ";" : "") + std::string(p.days.get_day_media(day));
    schedule_->set_job_value(KEY_JML_TYPE, WEEKDAY);
    schedule_->set_job_value(KEY_JMEDIALIST, media.c_str());

    std::string weekdays, types;
    bool masters = true;
    // Blank, M, D and four blanks give weekdays "1,2", types "N,M,D,N,N,N,N" and KEY_ADVANCED
    // "YES". With no day chosen, weekdays is empty and masters stays true.
    for (int day = 0; day < DAYS; ++day) {
        char letter = p.days.get_daystate(1L << day);
        if (letter == ' ' || letter == '\0') {
            letter = 'N';
        } else {
            // The page shows X in this view, but the schedule stores M.
            if (masters_only())
                letter = 'M';
            weekdays += (weekdays.empty() ? "" : ",") + std::to_string(day);
            masters = masters && letter == 'M';
        }
        types += (day > 0 ? "," : "") + std::string(1, letter);
    }
    schedule_->set_schent_value(sched_ent::KEY_WDAY, weekdays.c_str());
    schedule_->set_value(scheduledjob::KEY_BTYPES, types.c_str(), 0);
    // The review reads this value next: "YES" makes it use the full view, since the simple view
    // cannot tell a differential or incremental day from a master.
    schedule_->set_value(scheduledjob::KEY_ADVANCED, masters ? "NO" : "YES", 0);
}

int scheduledjob_wiz::show()
{
    if (schedule_ == nullptr)
        return mainwinret = RESULT_EXIT;
    schedule_wiz_pages& p = shared_pages_of(pages);
    // Taken before the run, because pages_to_record() later rewrites KEY_ADVANCED.
    simple_ = (get_flags() & FLAG_SIMPLE) != 0 && !pconfig::is_true(schedule_->get_value(scheduledjob::KEY_ADVANCED));
    iso9660_ = pconfig::is_true(schedule_->get_value(scheduledjob::KEY_ISO9660));
    p.days.set_states(masters_only() ? dlgmsg::master_day_states : dlgmsg::backup_day_states);
    p.run.set_labels(get_next_label(), get_prev_label(), get_exit_label());

    p.sequence.set_list_options(get_list_options());
    p.sequence.set_mode(handed_mode(schedule_));
    p.sequence.set_flags(get_flags());
    p.sequence.set_machine(get_machine());
    p.devices.set_list_options((get_flags() & FLAG_NEW_DEVICES) != 0 ? NEW_ENTRIES : get_list_options());
    p.devices.set_mode(2);
    p.devices.set_machine(get_machine());
    p.review.set_flags(get_flags());
    p.review.set_machine(get_machine());

    // Precedes the line that enables the schedule, so that restoring takes this change back too.
    schedule_->backup(WIZARD_BACKUP);
    schedule_->set_schent_value(sched_ent::KEY_ENABLED, "YES");
    record_to_pages();

    const auto put_back = [this] { schedule_->restore(WIZARD_BACKUP); };
    p.run.enter = [this, &p](question* page) {
        if (simple_ && (page == &p.name || page == &p.desc))
            return false;
        // Decided when the days page comes up, not before the run, since the changer choice is
        // made on the devices page earlier in the same run.
        if (page == &p.days)
            p.days.set_media_enabled(p.devices.get_use_changer());
        return true;
    };
    const int r = p.run.run([] { return RESULT_NEXT; }, [] {}, put_back, put_back);
    // The hook captures this wizard, while the run lives on in the shared pages; left in place, it
    // could be called after the wizard is gone.
    p.run.enter = nullptr;
    if (r != RESULT_NEXT)
        return mainwinret = r;
    pages_to_record();

    // A save that failed (a crontab line not written) is told, and the
    // review opens again to mend the schedule or to cancel. Cancel then
    // takes out again what that save stored of a schedule that was not
    // stored before.
    const bool stored_before = schedule_->is_persistent() != 0;
    bool save_failed = false;
    for (;;) {
        p.review.set_record(schedule_);
        p.review.set_list_options(get_list_options());
        // Only Exit cancels; another result goes on to the commit. On Exit the review has already
        // restored its own backup, which is the state after the pages. put_back() goes further, to
        // the state before the wizard, and follows destroy() as in the editor's end().
        if (p.review.show() == RESULT_EXIT) {
            if (save_failed && !stored_before)
                schedule_->destroy();
            put_back();
            return mainwinret = RESULT_EXIT;
        }
        const int status = commit(schedule_);
        if (status == 0)
            return mainwinret = RESULT_NEXT;
        save_failed = true;
        const char* name = schedule_->get_value(pconfig::KEY_NAME);
        show_message(dlgmsg::schedule_save_failed, name != nullptr ? name : "", status);
    }
}
