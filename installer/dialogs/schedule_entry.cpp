// The installer's ways into the scheduled jobs.
#include "dialogs/schedule_entry.h"

#include <string>

#include "base/base.h"
#include "base/strutil.h"
#include "dialogs/schedule_question.h"
#include "dialogs/schedule_sel.h"
#include "dialogs/schedule_wiz.h"
#include "dialogs/texts.h"
#include "records/system_sequence.h"
#include "schjob/scheduledjob.h"

// Brings up the dialogs for a machine's scheduled jobs, either on its basic schedule or on a
// selection list. Each dialog object is made on first use and kept in a function-level static, so
// later calls reuse it and must hand it the machine, and for the basic schedule also the record,
// before show.
int edit_basic_schedule(const char* machine)
{
    const std::string host = machine != nullptr ? machine : get_local_host_name();
    scheduledjob* schedule =
        scheduledjob::get_scheduledjob(format_text(dlgmsg::basic_schedule_id, host.c_str()).c_str());
    if (schedule == nullptr) {
        // A null id yields a fresh schedule, which is tied to the host by the line that follows.
        schedule = scheduledjob::get_scheduledjob(nullptr);
        schedule->set_value(pconfig::KEY_MACH, host.c_str(), 0);
    }
    int result;
    // A schedule already stored is edited as it is; the presets below apply only to a new one, so
    // they cannot overwrite saved settings.
    if (schedule->is_persistent()) {
        static scheduledjob_question* editor = nullptr;
        if (editor == nullptr)
            editor = new scheduledjob_question(nullptr, dlgmsg::save, "", dlgmsg::cancel, 2);
        // Needed on each call: the schedule given last time was freed at the end of that call.
        editor->set_record(schedule);
        editor->set_machine(host.c_str());
        editor->set_flags(scheduledjob_wiz::FLAG_SIMPLE);
        result = editor->show();
    } else {
        schedule->set_job_value(vjob::KEY_VSEQUENCE, system_sequence_id(host).c_str());
        schedule->set_value(pconfig::KEY_NAME, dlgmsg::basic_schedule_name, 0);
        schedule->set_value(pconfig::KEY_DESC, dlgmsg::basic_schedule_desc, 0);
        schedule->set_schent_value(sched_ent::KEY_WDAY, dlgmsg::basic_schedule_days);
        static scheduledjob_wiz* wizard = nullptr;
        if (wizard == nullptr)
            wizard = new scheduledjob_wiz(nullptr, 0, 2, dlgmsg::save, dlgmsg::prev, dlgmsg::cancel,
                                          scheduledjob_wiz::FLAG_SIMPLE | scheduledjob_wiz::FLAG_NEW_DEVICES);
        wizard->set_record(schedule);
        wizard->set_machine(host.c_str());
        result = wizard->show();
    }
    pconfig::free_pconfig(schedule);
    return result == RESULT_EXIT ? RESULT_NEXT : result;
}

int select_scheduled_job(const char* machine)
{
    static scheduledjob_sel* menu = nullptr;
    if (menu == nullptr)
        menu = new scheduledjob_sel(pcui_question::LIST_NEW | pcui_question::LIST_WIZARD | pcui_question::LIST_DELETE,
                                    2, dlgmsg::next, dlgmsg::prev, dlgmsg::cancel, pcui_question::FLAG_EDIT_MENU);
    // The menu outlives the call, so without this it would keep the machine of an earlier one.
    menu->set_machine(machine != nullptr ? machine : get_local_host_name().c_str());
    return menu->show();
}
