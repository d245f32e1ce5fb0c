// Moving the keyboard focus.
#include "toolkit/display.h"
#include "toolkit/panel.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"

namespace {

// The focus event for a widget through its top-level window; -1 (refused)
// for a widget without one.
int send_focus_event(int32_t type, kwidget* target, void* argument)
{
    kTLW* top = target->get_toplevel();
    if (top == nullptr)
        return -1;
    kevent event(type, target);
    event.argument = argument;
    return top->deliver(&event);
}

// The focus leaves w: its focus panel loses the highlight, its status panel
// the caption.
void leave_panels(kwidget* w)
{
    kpanel* focus_panel = w->get_focus_panel();
    kpanel* status_panel = w->get_status_panel();
    if (focus_panel != nullptr)
        focus_panel->state().focused = 0;
    if (status_panel != nullptr)
        status_panel->set_caption(nullptr, 0);
    if (focus_panel != nullptr)
        focus_panel->redraw();
    if (status_panel != nullptr)
        status_panel->redraw();
}

// The end of a focus change: panels and cursor follow the widget that took
// the focus (a grid given the focus hands it on to one of its children,
// and that one is meant).
void finish_focus(kwidget* taken)
{
    kwidget* w = k_state.focus_widget != nullptr ? k_state.focus_widget : taken;
    kpanel* focus_panel = w->get_focus_panel();
    kpanel* status_panel = w->get_status_panel();
    if (focus_panel != nullptr)
        focus_panel->state().focused = 1;
    if (status_panel != nullptr)
        status_panel->set_caption(w->get_status_text(), 0);
    if (focus_panel != nullptr)
        focus_panel->redraw();
    if (status_panel != nullptr)
        status_panel->redraw();

    const kdrawstate& s = w->state();
    k_display.cursor_column = s.cursor_column;
    k_display.cursor_row = s.cursor_row;
    k_display.cursor_mode = s.cursor_mode;
    if (s.cursor_mode == -1) {
        if (k_state.cursor_focus)
            place_focus_cursor();
        else
            k_display.cursor_mode = 0;
    }
}

}  // namespace

int k_focus(kfocusring* ring, kwidget* widget, void* argument)
{
    kwidget* old = k_state.focus_widget;
    if (old != nullptr) {
        if (kTLW* top = old->get_toplevel()) {
            kevent lose(EV_LOSEFOCUS, old);
            top->deliver(&lose);
            leave_panels(old);
        }
    }
    k_state.focus_widget = widget;
    if (widget == nullptr)
        return 0;
    if (widget->get_toplevel() != nullptr) {
        const int r = send_focus_event(EV_GETFOCUS, widget, argument);
        if (r != 0) {
            k_state.focus_widget = nullptr;
            return r;
        }
    }
    finish_focus(widget);
    return 0;
}

int k_focus_next(kfocusring* ring, kwidgetlist* list, void* argument)
{
    kwidgetlist* l = list != nullptr ? list : ring->get_list();
    for (kwidget* w = k_state.focus_widget; w != nullptr; w = w->get_parent()) {
        if (!l->contains(w))
            continue;
        if (kwidget* next = l->next_after(w))
            return k_focus_try(ring, next, list, argument);
    }
    if (l->count() == 0)
        return -1;
    return k_focus_try(ring, l->first(), list, argument);
}

int k_focus_try(kfocusring* ring, kwidget* first, kwidgetlist* list, void* argument)
{
    kwidgetlist* l = list != nullptr ? list : ring->get_list();
    if (first == nullptr)
        return -1;
    if (first == k_state.focus_widget)
        return 0;
    if (kwidget* old = k_state.focus_widget) {
        if (kTLW* top = old->get_toplevel()) {
            leave_panels(old);
            kevent lose(EV_LOSEFOCUS, old);
            top->deliver(&lose);
        }
    }
    // Every entry is offered the focus at most once, even when first is not
    // on the list the walk goes round.
    int offers_left = l->count() + 1;
    for (kwidget* candidate = first; offers_left-- > 0;) {
        k_state.focus_widget = candidate;
        if (send_focus_event(EV_GETFOCUS, candidate, argument) == 0) {
            finish_focus(candidate);
            return 0;
        }
        candidate = l->next_after(candidate);
        if (candidate == nullptr || candidate == first)
            return -1;
    }
    return -1;
}
