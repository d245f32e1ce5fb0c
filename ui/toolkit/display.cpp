// What every display does the same way: keys to the focus widget, the
// repaint of the top-level windows, the focus cursor.
#include "toolkit/display.h"

#include <sys/select.h>

#include "toolkit/attrset.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"

// Holds the shared display state and the steps that do not depend on a back end. A key travels
// from the display through k_deliver_key to the top-level window of the focus widget, while
// repaints and cursor moves change the windows or k_display first and then call update_cursor.
display_state k_display;

kattrset* kdisplay_ops::new_attrset(const char* scheme_name)
{
    return new kattrset(scheme_name);
}

int kdisplay_ops::wait_input(int milliseconds)
{
    fd_set input;
    FD_ZERO(&input);
    FD_SET(0, &input);
    // Splits the time because the microseconds must stay below one million: 1500 gives 1 second
    // and 500000 microseconds.
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    const int ready = select(1, &input, nullptr, nullptr, &limit);
    return ready != 0 ? 1 : 0;
}

int k_deliver_key(int32_t key)
{
    kwidget* focus = k_state.focus_widget;
    if (focus == nullptr)
        return -1;
    kTLW* top = focus->get_toplevel();
    if (top == nullptr)
        return -1;
    kevent event(EV_KEY, focus, key);
    return top->deliver(&event);
}

void k_repaint_toplevels()
{
    kwidgetlist* list = k_state.toplevels.get();
    if (list == nullptr)
        return;
    for (int i = 0; i < list->count(); ++i) {
        // The cast is unchecked, so the list must hold kTLW objects only.
        kTLW* top = static_cast<kTLW*>(list->at(i));
        top->child_hidden(top);
    }
    if (k_display.current != nullptr)
        k_display.current->update_cursor();
}

void place_focus_cursor()
{
    k_display.cursor_mode = 1;
    kwidget* focus = k_state.focus_widget;
    if (focus != nullptr) {
        if (KRegion* region = focus->get_region()) {
            k_display.cursor_row = region->y1();
            // Integer division rounds down: columns 10 to 13 give 11. Without a focus widget or
            // region the old cell stays.
            k_display.cursor_column = (region->x1() + region->x2()) / 2;
        }
    }
    if (k_display.current != nullptr)
        k_display.current->update_cursor();
}
