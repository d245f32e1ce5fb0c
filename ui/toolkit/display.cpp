// What every display does the same way: keys to the focus widget, the
// repaint of the top-level windows, the focus cursor.
#include "toolkit/display.h"

#include "toolkit/attrset.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"

display_state k_display;

kattrset* kdisplay_ops::new_attrset(const char* scheme_name)
{
    return new kattrset(scheme_name);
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
            k_display.cursor_column = (region->x1() + region->x2()) / 2;
        }
    }
    if (k_display.current != nullptr)
        k_display.current->update_cursor();
}
