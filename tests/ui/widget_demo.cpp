// A test-only full-screen program: one window with a text box, check boxes,
// radio boxes, a list and two buttons, driven by the keyboard until a
// button (or F2) ends it; then it says what the widgets hold on standard
// output:
//
//   result=<ok|cancel|exit> name=<text> verbose=<0|1> medium=<id> item=<id>
//
// With -stop, F5 is an error stop (status 44) while the screen runs; F4
// forks a child that ends at once through exit(), as a child of the
// installer that does not exec would.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "curses/display.h"
#include "entry/entry.h"
#include "toolkit/messages.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/listbox.h"
#include "widgets/textbox.h"

namespace {

bool done = false;
bool stop_on_f5 = false;
const char* result = "";

int on_command(kwindow* window, kevent* event)
{
    if (event->type != EV_ACTIVATE)
        return -1;
    switch (event->mod0) {
    case 400:
        result = "ok";
        break;
    case 402:
        result = "cancel";
        break;
    case CMD_EXIT:
        result = "exit";
        break;
    case CMD_F5:
        if (stop_on_f5)
            k_stop("widget_demo: ixerr: stopped by F5\n");
        return -1;
    case CMD_CHOICES: {
        const pid_t child = fork();
        if (child == 0)
            exit(0);
        waitpid(child, nullptr, 0);
        return 0;
    }
    default:
        return -1;
    }
    done = true;
    return 0;
}

}  // namespace

int installer_main(int argc, char** argv)
{
    stop_on_f5 = argc > 1 && strcmp(argv[1], "-stop") == 0;
    if (k_init(argc, argv, curses_display_ops()) != 0)
        return 1;

    auto window = std::make_unique<kTLW>(on_command);
    window->set_title(" Widget Demo ");
    KRegion* in = window->get_interior();
    KPoint* ul = in->get_ul();
    label name_label(window.get(), "Name:", 1000, Align("l+2t+1", {ul, ul}));
    textbox name(window.get(), 20, 10, "Type a name", Align("l+12t+1", {ul, ul}));
    name.set_text("abc", 0);

    checkbox verbose(window.get(), 20, "Space switches it", Align("l+12t+3", {ul, ul}));
    label verbose_label(window.get(), "Verbose", 1000, Align("l+16t+3", {ul, ul}));

    checkbox tape(window.get(), 21, Align("l+12t+5", {ul, ul}));
    checkbox disk(window.get(), 22, Align("l+24t+5", {ul, ul}));
    checkbox cd(window.get(), 23, Align("l+36t+5", {ul, ul}));
    label tape_label(window.get(), "Tape", 1000, Align("l+16t+5", {ul, ul}));
    label disk_label(window.get(), "Disk", 1000, Align("l+28t+5", {ul, ul}));
    label cd_label(window.get(), "CD", 1000, Align("l+40t+5", {ul, ul}));
    checkbox* radios[] = {&tape, &disk, &cd};
    for (checkbox* box : radios) {
        box->set_mode(checkbox::MODE_RADIO);
        box->link(&tape);
    }
    tape.set_state(1);

    listbox items(window.get(), 30, Align("z+30+6l+2t+7", {ul, ul}));
    items.set_title(" Items ");
    const std::pair<int, const char*> entries[] = {{30, "Thirty"}, {10, "Ten"}, {20, "Twenty"},
                                                  {40, "Forty"},  {50, "Fifty"}, {60, "Sixty"}};
    for (const auto& [id, text] : entries)
        items.add_item(text, id, text, nullptr);

    button ok(window.get(), " Ok ", 400, "Ends with ok", Align("l+2t+15", {ul, ul}));
    button cancel(window.get(), " Cancel ", 402, Align("l+10t+15", {ul, ul}));

    window->show();
    k_focus(k_focus_ring(), &name, nullptr);
    while (!done)
        k_display.current->wait_key();
    int medium = 0;
    for (checkbox* box : radios)
        if (box->get_state())
            medium = box->get_id();
    const std::string summary = std::string("result=") + result + " name=" + name.get_edit_buffer() +
                                " verbose=" + std::to_string(verbose.get_state()) +
                                " medium=" + std::to_string(medium) +
                                " item=" + std::to_string(items.get_current_id());
    k_display.current->shutdown();
    printf("%s\n", summary.c_str());
    return 0;
}
