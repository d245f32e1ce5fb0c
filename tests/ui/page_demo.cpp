// A test-only full-screen program: one page, message box or wizard of the
// question framework, run on the terminal until it ends; then, after the
// display's shutdown, what it answered on standard output:
//
//   page_demo info | text [prompt] | days | yesno | type | message | error | busy |
//             busy-gone | busy-long | select | select-long | tapealert <resource> | ffr <device> | wizard | menu
//
//   result=<id> ...   the page's result and what it read back
//
// "busy" shows the status box until a key is typed, "busy-gone" then
// waits for one more; "ffr" runs the test,
// then a text page (whose answer shows what the test left typed); "wizard"
// steps an information, a text and a yes/no page; "menu" is a window with a
// menu bar whose chosen command ends it. A full-screen window stands
// behind, as the installer's main window does.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "curses/display.h"
#include "entry/entry.h"
#include "pages/days_question.h"
#include "pages/ffr_question.h"
#include "pages/infoquestion.h"
#include "pages/msgbox.h"
#include "pages/rtype_question.h"
#include "pages/sequencer.h"
#include "pages/ta_question.h"
#include "pages/text_question.h"
#include "pages/yesno_question.h"
#include "resource/resource.h"
#include "toolkit/tlw.h"
#include "widgets/button.h"
#include "widgets/menubar.h"

namespace {

// Zero means that nothing was chosen yet, so no entry of the menu may have the id 0.
int menu_command = 0;

int on_menu_command(kwindow*, kevent* event)
{
    // The range takes in the drop-down entries, 10 to 20 here, and Save Changes with 2008. Other
    // events are passed on with -1.
    if (event->type == EV_ACTIVATE && event->mod0 >= 10 && event->mod0 < 3000) {
        menu_command = event->mod0;
        return 0;
    }
    return -1;
}

std::string run_menu()
{
    static const dropdown_entry file_entries[] = {
        {"@Open Resource", 10, "Opens a resource for editing"},
        {"@Delete Resource", 11, "Removes a resource"},
        {"E@xit Resource Manager", 12, "Leaves the resource manager"},
        {"", 0, nullptr},
    };
    static const dropdown_entry view_entries[] = {
        {"@Details", 20, nullptr},
        {"", 0, nullptr},
    };
    static const framemenu_entry bar[] = {
        {"@File", 2500, "File operations", file_entries},
        {"@View", 2501, "How the list shows", view_entries},
        {"@Save Changes", 2008, "Saves the resource", nullptr},
        {"", 0, nullptr, nullptr},
    };
    // The window and the menu are both built between the push and the pop, so they are made with
    // the popup colours in force. The pop restores the colours before anything is shown.
    k_push_colors(k_state.popup_colors);
    kTLW window(on_menu_command);
    window.set_title(" Resource Manager ");
    KRegion* in = window.get_interior();
    framemenu menu(&window, 2504, bar, Align("tlrb+2", {in->get_ul(), in->get_ul(), in->get_lr(), in->get_ul()}));
    k_pop_colors();
    window.show();
    k_focus(k_focus_ring(), &menu, nullptr);
    // The command arrives inside wait_key, when the window's callback runs and sets menu_command.
    // The loop looks at it after each key and ends on the first choice.
    while (menu_command == 0)
        k_display.current->wait_key();
    return "result=" + std::to_string(menu_command);
}

// Runs the named case to its end and gives back its summary line. The pages are local to their
// branch, so what they hold is turned into text before they are destroyed. An unknown name gives
// an empty string, which the caller reports.
std::string run(const std::string& what, const char* argument)
{
    if (what == "info") {
        infoquestion page("\\cWelcome\n\nThis program installs the backup suite on this machine and sets up its "
                          "first backup resource.",
                          "Next", "Prev", "Exit");
        return "result=" + std::to_string(page.show());
    }
    if (what == "text") {
        text_question page("Next", "Prev", "Exit",
                           argument != nullptr ? argument : "Enter the name of the new schedule:", nullptr, "nightly",
                           " Schedule Name ");
        // Set before show, so that the rule already holds when the page takes its first answer.
        page.set_allow_empty(0);
        const int r = page.show();
        return "result=" + std::to_string(r) + " text=" + page.get_text();
    }
    if (what == "days") {
        days_question page("Next", "Prev", "Exit", "Select the backup of each day:", 0, " Backup Days ", 1);
        page.set_states(" ,Master,Differential,Incremental");
        page.set_daystate(1, 'M');
        // The days are bits here: 1 is day 0, and the five values together are 62, the days 1 to
        // 5. Day 6 is left as the page made it.
        page.set_daystate(2 | 4 | 8 | 16 | 32, 'I');
        // This call takes the number of the day and not a bit, so 0 is the day that had the bit 1
        // above.
        page.set_day_media(0, "WEEKLY");
        const int r = page.show();
        std::string letters;
        // Each day is asked for by its own bit, and a blank state is written as an underscore so
        // that the seven letters stay readable on the line. The days set above start it as MIIIII
        // if the user changes nothing.
        for (int d = 0; d < 7; ++d)
            letters += page.get_daystate(1L << d) == ' ' ? '_' : page.get_daystate(1L << d);
        return "result=" + std::to_string(r) + " days=" + std::to_string(page.get_days()) + " states=" + letters +
               " sunday=" + page.get_day_media(0);
    }
    if (what == "yesno") {
        yesno_question page("Do you accept the terms of the license agreement?", nullptr, nullptr, "Next", "Prev",
                            "Exit");
        const int r = page.show();
        return "result=" + std::to_string(r) + " answer=" + std::to_string(page.get_answer());
    }
    if (what == "type") {
        rtype_question page("Next", "Prev", "Cancel", "Please Select The New Resource Name And Type", "tape0", 2);
        const int r = page.show();
        // The name can be null, and joining a null pointer to a string is undefined, so "(none)"
        // stands in for it.
        return "result=" + std::to_string(r) + " name=" + (page.get_name() != nullptr ? page.get_name() : "(none)") +
               " type=" + std::to_string(page.get_type());
    }
    if (what == "message")
        return "result=" + std::to_string(show_message("The configuration was saved.\nIt takes effect at the next "
                                                       "backup."));
    if (what == "error")
        return "result=" + std::to_string(show_error("Cannot reach the machine %s\nMachine Is Down", "beta"));
    if (what == "busy" || what == "busy-gone") {
        show_busy_message("Scanning the SCSI bus, please wait...");
        // The status box does not wait for a key itself, so without this it would be taken down as
        // soon as it was drawn.
        k_display.current->wait_key();
        show_busy_message(nullptr);
        if (what == "busy-gone")
            k_display.current->wait_key();
        return "result=0";
    }
    if (what == "select")
        return "result=" + std::to_string(ask_ok_cancel("Remove the scheduled job \"nightly\"?", nullptr, nullptr));
    if (what == "select-long")
        return "result=" + std::to_string(ask_ok_cancel("Remove the scheduled job \"nightly\"?",
                                                        "Remove it with its crontab line", "Keep the job as it is"));
    if (what == "busy-long") {
        // This branch does not take the box down: it is still up when the display shuts down.
        show_busy_message("Scanning the SCSI bus for tape drives, autochangers and CD or DVD writers, which takes a "
                          "while on a bus with many devices: please wait...");
        k_display.current->wait_key();
        return "result=0";
    }
    if (what == "tapealert") {
        // The page gets the address of this resource, so the resource is declared first and is
        // destroyed after the page.
        resource drive(argument != nullptr ? argument : "localhost:t1");
        ta_question page(nullptr, &drive, 0, "Continue");
        return "result=" + std::to_string(page.show());
    }
    if (what == "ffr") {
        ffr_question page(argument != nullptr ? argument : "/dev/nst0", 64);
        const int r = page.show();
        text_question after("Next", "Prev", "Exit", "Anything typed during the test?", nullptr, "nothing", "");
        after.show();
        return "result=" + std::to_string(r) + " threshold=" + std::to_string(page.get_threshold()) +
               " after=" + after.get_text();
    }
    if (what == "wizard") {
        infoquestion welcome("\\cA Short Wizard", "Next", "Prev", "Exit");
        text_question name("Next", "Prev", "Exit", "Name:", nullptr, "first", "");
        yesno_question sure("Keep this name?", nullptr, nullptr, "Finish", "Prev", "Exit");
        // The wizard is given pointers to the three pages, so they are declared before it and
        // outlive it. They are added in the order in which they are stepped through.
        sequencer wizard;
        wizard.add(&welcome);
        wizard.add(&name);
        wizard.add(&sure);
        const int r = wizard.show();
        // The name and the answer are read whichever way the wizard ended, so the line has the
        // same form when it was left early.
        return "result=" + std::to_string(r) + " name=" + name.get_text() + " answer=" + std::to_string(sure.get_answer());
    }
    if (what == "menu")
        return run_menu();
    return "";
}

}  // namespace

// The exit status is 0 once a summary was printed, 1 when the toolkit could not start and 2 when
// the argument is missing or names no case. An unknown name is noticed only after run returns,
// with the display already started.
int installer_main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: page_demo what [argument]\n");
        return 2;
    }
    // This comes before any window is made, since it sets up the toolkit with the curses display
    // that the pages draw on.
    if (k_init(argc, argv, curses_display_ops()) != 0)
        return 1;
    // The screen behind the pages, as the installer's main window is.
    kTLW main_window(nullptr);
    main_window.set_title(" Page Demo ");
    main_window.show();
    const std::string summary = run(argv[1], argc > 2 ? argv[2] : nullptr);
    // The terminal has to leave the full-screen mode before anything is printed, or the summary
    // would be mixed into the screen or wiped with it. The pages are gone by now, and only their
    // text is left in summary.
    k_display.current->shutdown();
    if (summary.empty()) {
        fprintf(stderr, "page_demo: nothing called %s\n", argv[1]);
        return 2;
    }
    printf("%s\n", summary.c_str());
    return 0;
}
