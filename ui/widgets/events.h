// Event types the simple widgets take besides keys, focus and paint: those
// of menus (a hotkey) and of dialogs (quiet activations and repaints).
#pragma once

#include <cstdint>

enum kwidget_event : int32_t {
    EV_HOTKEY = 20,
    EV_CHECK_KEY = 21,   // a check box takes it as Space
    EV_PARENT_NOTE = 22,  // what a label hands up for event 21
    EV_ACTIVATE_MENU = 129,
    EV_REDRAW_QUIET = 130,
    EV_ACTIVATE_QUIET = 133,
    EV_REFRESH = 400,
    EV_PAINT_QUIET = 520,
};

