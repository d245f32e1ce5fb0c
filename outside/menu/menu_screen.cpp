/*
 * Shows a window whose menu bar turns a choice into a command number, and opens the dialog that
 * belongs to it. The window's event callback leaves the number in the variable chosen; the loop in
 * run_menu_screen waits for keys until it is non-zero, runs the command and repaints. Dialogs are
 * therefore opened from the loop, after the callback has returned. Zero stands for no choice, so
 * no command may have that number.
 */
#include "menu_screen.h"

#include <string>

#include "acknowledge.h"
#include "dialogs/notifier_sel.h"
#include "dialogs/pcui_question.h"
#include "dialogs/schedule_entry.h"
#include "dialogs/setup_question.h"
#include "dialogs/vdomain_sel.h"
#include "dialogs/vsequence_sel.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "pages/msgbox.h"
#include "toolkit/display.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"
#include "widgets/label.h"
#include "widgets/menubar.h"

namespace {

// The menu entries carry these numbers and on_command accepts the whole span from BASIC_SCHEDULE
// to EXIT. A new command has to lie between 10 and 30, and the window's other ids outside that
// span.
enum command : int {
    BASIC_SCHEDULE = 10,
    ADVANCED_SCHEDULE,
    ACKNOWLEDGE_ALL,
    RESOURCES = 20,
    DOMAINS,
    SEQUENCES,
    NOTIFIERS,
    EXIT = 30,
};

constexpr int EDIT_OPTIONS = pcui_question::LIST_NEW | pcui_question::LIST_WIZARD | pcui_question::LIST_DELETE;

const char* const INTRODUCTION =
    "\\cVornsafe\n\n"
    "Schedule: the basic schedule of this machine, every scheduled job (Advanced Schedule), and "
    "Acknowledge All, which answers the new-medium requests of waiting jobs "
    "(the medium is in place).\n\n"
    "Admin: the backup resources (devices), backup domains, sequences and "
    "notifiers of this machine.\n\n"
    "F10 or Escape closes a menu; Exit ends the program.";

int chosen = 0;

// Returns 0 for an event it takes and -1 for the rest. The ids 2500 and 2501 of the bar's headings
// lie above EXIT, so they cannot be mistaken for commands.
int on_command(kwindow*, kevent* event)
{
    if (event->type == EV_ACTIVATE && event->mod0 >= BASIC_SCHEDULE && event->mod0 <= EXIT) {
        chosen = event->mod0;
        return 0;
    }
    return -1;
}

// Selection can be any dialog class with this constructor, show and take_selected, as vdomain_sel
// and vsequence_sel have.
template <class Selection>
void edit_records()
{
    Selection dialog(EDIT_OPTIONS, 2, "Save", "", "Done", pcui_question::FLAG_EDIT_MENU);
    dialog.show();
    // take_selected hands over a record that has to be freed. The menu has no use for the
    // selection itself, and null means there is none.
    if (pconfig* record = dialog.take_selected())
        pconfig::free_pconfig(record);
}

void edit_resources()
{
    setup_question list("Next", "Prev", "Exit", 0, pcui_question::LIST_NEW | pcui_question::LIST_DELETE);
    list.set_flags(pcui_question::FLAG_EDIT_MENU);
    list.show();
}

void acknowledge()
{
    // This look only decides whether there is anything to do. acknowledge_all collects the
    // questions anew, so its count can differ from what was found here.
    if (waiting_questions().empty()) {
        show_message("No job is waiting for an answer.");
        return;
    }
    std::string lines;
    bool failed = false;
    const int answered = acknowledge_all(true, lines, failed);
    show_message("%d waiting job%s answered%s\n%s", answered, answered == 1 ? "" : "s",
                 failed ? "; some could not be answered" : "", lines.c_str());
}

void run_command(int which)
{
    switch (which) {
    case BASIC_SCHEDULE: edit_basic_schedule(nullptr); break;
    case ADVANCED_SCHEDULE: select_scheduled_job(nullptr); break;
    case ACKNOWLEDGE_ALL: acknowledge(); break;
    case RESOURCES: edit_resources(); break;
    case DOMAINS: edit_records<vdomain_sel>(); break;
    case SEQUENCES: edit_records<vsequence_sel>(); break;
    case NOTIFIERS: select_notifier(nullptr); break;
    default: break;
    }
}

}  // namespace

int run_menu_screen()
{
    static const dropdown_entry schedule_entries[] = {
        {"@Basic Schedule", BASIC_SCHEDULE, "This machine's nightly backups, made by a wizard the first time"},
        {"Ad@vanced Schedule", ADVANCED_SCHEDULE, "Every scheduled job: made, edited and deleted"},
        {"@Acknowledge All", ACKNOWLEDGE_ALL, "Tells every job waiting for a new medium that it is in place"},
        {"", 0, nullptr},
    };
    static const dropdown_entry admin_entries[] = {
        {"Define @Resources", RESOURCES, "Backup devices: tapes, changers, CD/DVD writers, files"},
        {"Backup @Domains", DOMAINS, "What is backed up: root, included and excluded names"},
        {"Se@quences", SEQUENCES, "A domain and the history of its backups"},
        {"@Notifiers", NOTIFIERS, "Where summaries are mailed, printed or paged"},
        {"", 0, nullptr},
    };
    // Exit has no drop-down, so its bar entry carries the command number itself; the other two
    // open lists whose entries carry theirs. An entry with an empty text closes each of the three
    // arrays.
    static const framemenu_entry bar[] = {
        {"@Schedule", 2500, "Scheduled backups and waiting jobs", schedule_entries},
        {"@Admin", 2501, "Resources, domains, sequences and notifiers", admin_entries},
        {"E@xit", EXIT, "Ends the menu", nullptr},
        {"", 0, nullptr, nullptr},
    };
    kTLW window(on_command);
    window.set_title(" Vornsafe Menu ");
    KRegion* in = window.get_interior();
    framemenu menu(&window, 2504, bar, Align("tlrb+2", {in->get_ul(), in->get_ul(), in->get_lr(), in->get_ul()}));
    // Below the drop-downs, which open over the window.
    label text(&window, INTRODUCTION, 1000, Align("t+9l+2r-2b-1", {in->get_ul(), in->get_ul(), in->get_lr(), in->get_lr()}));
    text.set_flags(1 | 2);
    window.show();
    for (;;) {
        // Cleared before each wait, or the previous command would run again without a key being
        // pressed.
        chosen = 0;
        // The command just run may have moved the focus, so it is put back on the menu bar each
        // round.
        k_focus(k_focus_ring(), &menu, nullptr);
        while (chosen == 0)
            k_display.current->wait_key();
        if (chosen == EXIT)
            return 0;
        run_command(chosen);
        // The dialog was shown over this window, so the window is brought to the front again
        // before the screen is redrawn.
        window.raise();
        k_display.current->repaint();
    }
}
