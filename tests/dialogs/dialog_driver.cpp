// A test-only full-screen program that opens one configuration dialog on
// this machine, so the dialogs can be driven in a real terminal before the
// installer's menus reach them:
//
//   dialog_driver select_notifier
//   dialog_driver domain_chooser | domain_menu
//   dialog_driver sequence_chooser | sequence_menu
//   dialog_driver schedule_chooser | schedule_menu
//   dialog_driver basic_schedule | select_scheduled_job
//   dialog_driver schedule_editor <schedule name>
//
// A chooser offers "[New]" and "[New From Wizard]" and saves nothing; a
// menu offers both and the delete key and saves what it edits. Once the
// dialog has ended and the terminal is back it writes
//
//   result=<id> held=<record id or none>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/base.h"
#include "curses/display.h"
#include "dialogs/notifier_sel.h"
#include "dialogs/schedule_entry.h"
#include "dialogs/schedule_question.h"
#include "dialogs/schedule_sel.h"
#include "dialogs/setup_question.h"
#include "dialogs/vdomain_sel.h"
#include "dialogs/vsequence_sel.h"
#include "entry/entry.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "schjob/scheduledjob.h"
#include "toolkit/display.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int CHOOSER_OPTIONS = pcui_question::LIST_NEW | pcui_question::LIST_WIZARD;
constexpr int MENU_OPTIONS = CHOOSER_OPTIONS | pcui_question::LIST_DELETE;

template <class Selection>
int run(const char* role, std::string* held)
{
    const bool menu = strcmp(role, "menu") == 0;
    Selection dialog(menu ? MENU_OPTIONS : CHOOSER_OPTIONS, menu ? 2 : 0, menu ? "Save" : "Next", menu ? "" : "Prev",
                     menu ? "Done" : "Cancel", menu ? pcui_question::FLAG_EDIT_MENU : 0);
    const int result = dialog.show();
    if (pconfig* record = dialog.take_selected()) {
        const char* id = record->get_id();
        *held = id != nullptr ? id : "(unnamed)";
        pconfig::free_pconfig(record);
    }
    return result;
}

// The resources of a machine as an editing menu: "[NEW]", the delete key,
// a chosen resource opened at once, what is made or edited saved.
int run_resource_menu(const char* machine, std::string* held)
{
    setup_question list("Next", "Prev", "Exit", 0, pcui_question::LIST_NEW | pcui_question::LIST_DELETE);
    list.set_flags(pcui_question::FLAG_EDIT_MENU);
    if (machine != nullptr)
        list.set_machine(machine);
    const int result = list.show();
    *held = *list.get_result() != '\0' ? list.get_result() : "none";
    return result;
}

// The scheduled job of that name (a new one when not stored) in its
// dialog, saved on Save.
int run_schedule_editor(const char* name, std::string* held)
{
    scheduledjob* schedule = scheduledjob::get_scheduledjob(name);
    if (!schedule->is_persistent())
        schedule->set_value(pconfig::KEY_MACH, get_local_host_name().c_str(), 0);
    scheduledjob_question dialog(schedule, "Save", "Prev", "Cancel", 2);
    dialog.set_list_options(CHOOSER_OPTIONS);
    const int result = dialog.show();
    const char* id = schedule->get_id();
    *held = id != nullptr ? id : "(unnamed)";
    pconfig::free_pconfig(schedule);
    return result;
}

}  // namespace

int installer_main(int argc, char** argv)
{
    const bool named = argc == 3 && (strcmp(argv[1], "resource_menu") == 0 || strcmp(argv[1], "schedule_editor") == 0);
    if (argc != 2 && !named) {
        fprintf(stderr, "usage: dialog_driver select_notifier|domain_chooser|domain_menu|sequence_chooser|"
                        "sequence_menu|schedule_chooser|schedule_menu|basic_schedule|"
                        "select_scheduled_job|resource_menu [machine]|schedule_editor <name>\n");
        return 2;
    }
    const std::string which = argv[1];
    init_base_config(nullptr);
    if (k_init(1, argv, curses_display_ops()) != 0)
        return 1;
    std::string held = "none";
    int result;
    if (which == "select_notifier")
        result = select_notifier(nullptr);
    else if (which == "basic_schedule")
        result = edit_basic_schedule(nullptr);
    else if (which == "select_scheduled_job")
        result = select_scheduled_job(nullptr);
    else if (which == "schedule_editor")
        result = run_schedule_editor(argc == 3 ? argv[2] : nullptr, &held);
    else if (which == "resource_menu")
        result = run_resource_menu(argc == 3 ? argv[2] : nullptr, &held);
    else if (which.rfind("domain_", 0) == 0)
        result = run<vdomain_sel>(which.c_str() + 7, &held);
    else if (which.rfind("sequence_", 0) == 0)
        result = run<vsequence_sel>(which.c_str() + 9, &held);
    else if (which.rfind("schedule_", 0) == 0)
        result = run<scheduledjob_sel>(which.c_str() + 9, &held);
    else
        result = -1;
    k_display.current->shutdown();
    printf("result=%d held=%s\n", result, held.c_str());
    return result < 0 ? 2 : 0;
}
