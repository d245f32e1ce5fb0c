// Page windows.
#include "pages/page_window.h"

#include <string>

#include "pages/question.h"
#include "widgets/button.h"
#include "widgets/help.h"

// Builds the window and buttons a page lays itself out on, and brackets each run of that window.
// The frame has to be complete before the buttons are made, because their alignments take its
// interior and corner points. Opening and closing belong together around a key loop, as in
// question::run_modal.
page_frame::page_frame(const char* unit, int32_t width, int32_t height, int help_topic)
    : window(std::make_unique<kTLW>(question::window_callback, KPoint(width, height)))
{
    window->set_name((std::string(unit) + ".1").c_str());
    in = window->get_interior();
    ul = in->get_ul();
    lr = in->get_lr();
    if (help_topic != -1) {
        window->set_help_topic(help_topic);
        if (khelp* help = question::help_window())
            window->set_help_window(help);
    }
}

page_buttons::page_buttons(gridwin* grid, const page_frame& frame, const char* next_label, const char* prev_label,
                           const char* exit_label)
    : next(std::make_unique<button>(grid, next_label, RESULT_NEXT, Align("lb", {frame.ul, frame.lr}))),
      prev(std::make_unique<button>(grid, prev_label, RESULT_PREV, Align("bH", {frame.lr, frame.in}))),
      exit(std::make_unique<button>(grid, exit_label, RESULT_EXIT, Align("rb", {frame.lr, frame.lr})))
{
}

page_buttons::~page_buttons() = default;

int page_buttons::apply(question& page)
{
    return page.apply_button_labels(next.get(), prev.get(), exit.get());
}

button* page_buttons::first_focus(const question& page) const
{
    // Tests the same label that makes apply() hide the Next button, so the focus never goes to a
    // hidden Next.
    return page.get_next_label() != nullptr ? next.get() : exit.get();
}

void open_page_window(kTLW* window)
{
    window->child_hidden(window);
    window->show();
    window->become_modal();
}

void close_page_window(kTLW* window)
{
    // Undoes the opening in reverse order: the modal state ends before the window is hidden.
    window->end_modal();
    window->hide();
}
