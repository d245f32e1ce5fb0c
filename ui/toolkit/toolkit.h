// The toolkit's process-wide state and its start-up, the focus routines and
// the stack of colour sets.
//
// k_init creates the state and starts the display; the installer calls it
// once unless it runs in a terse mode. The state then lives until the
// process ends.
//
// Focus protocol: the widget losing the focus gets EV_LOSEFOCUS, the one
// taking it EV_GETFOCUS, both through their top-level window; a refusal
// (-1) comes from hidden widgets, widgets without id, and windows under a
// modal one. The focus panel of the widget is drawn highlighted and its
// status panel shows the widget's status text while it has the focus.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/region.h"
#include "toolkit/widgetlist.h"

class kwidget;
class kpeer;
class kattrset;
class kdisplay_ops;
class khelp_view;

// A window that shows a text (the hint window shows a key hint in it); 0,
// or 1 for a null text.
class ktext_view {
public:
    virtual ~ktext_view() = default;
    virtual int show_text(const char* text) = 0;
};

constexpr const char* CURSOR_FOCUS_FILE = "/usr/lib/vorn/config/cursor_focus";
constexpr const char* COLORS_FILE = "/usr/lib/vorn/config/colors";

struct toolkit_state {
    int argc = 0;
    char** argv = nullptr;
    // The region the curses peers hand to the drawing objects.
    std::unique_ptr<KUserRegion> draw_region;
    // The whole screen, set by the display's terminal set-up.
    std::unique_ptr<KUserRegion> screen_region;
    std::unique_ptr<kfocusring> focus_ring;
    kwidget* focus_widget = nullptr;
    // A widget taking the focus without a cursor of its own gets the
    // terminal cursor (the flag file exists).
    int cursor_focus = 0;
    // The colour sets pushed by dialogs, the latest last; it grows as
    // needed.
    std::vector<kattrset*> color_stack;
    // The set a widget or peer takes its colours from when it is made.
    kattrset* current_colors = nullptr;
    kattrset* default_colors = nullptr;  // "Default."
    kattrset* popup_colors = nullptr;    // "Popup."
    kattrset* status_colors = nullptr;   // "Status."
    std::string colors_file = COLORS_FILE;
    int text_mode = 0;
    // Message boxes fall back to plain terminal lines while it is 0.
    int display_active = 0;
    // The last fallback of kframe::get_help_window.
    khelp_view* help_window = nullptr;
    // Where the hint command shows the focus widget's key hint.
    ktext_view* hint_window = nullptr;
    // Made by the first top-level window and the first window.
    std::unique_ptr<kwidgetlist> toplevels;
    std::unique_ptr<kwidgetlist> modals;
};
extern toolkit_state k_state;

// Starts the toolkit on a display: the state, the display's terminal
// set-up (display->init), the colour sets; 0. When the display cannot
// start, its non-zero answer, and the toolkit stays without display
// (display_active 0: message boxes write plain lines).
int k_init(int argc, char** argv, kdisplay_ops* display);
// The focus ring, made when first asked for.
kfocusring* k_focus_ring();
// A new peer for a widget: the display's, while it is active in text
// mode; otherwise none.
kpeer* k_get_peer(int peer_id);

// Colour sets. k_push_colors makes the set current; k_pop_colors makes the
// set pushed before the popped one current and answers 0, or, when it pops
// the last one (or nothing), makes "Default." current and answers 1.
void k_push_colors(kattrset* set);
int k_pop_colors();
// Switches between colour (0) and monochrome (non-zero) drawing: 1 when
// colour is asked on a terminal that has none, else 0.
int k_set_monochrome(int flag);
// Applies the schemes to their sets and has the display set up its colours
// again; 0.
int k_apply_colors();
// The path later scheme loads read.
void k_set_colors_file(const char* path);

// Gives the focus to one widget (null: to none); 0, or -1 when refused
// (then no widget has the focus).
int k_focus(kfocusring* ring, kwidget* widget, void* argument);
// Moves the focus to the next widget of list (null: the ring's) after the
// focus widget or its nearest ancestor in the list that accepts it; 0 or -1.
int k_focus_next(kfocusring* ring, kwidgetlist* list, void* argument);
// Offers the focus to first, then to the entries after it in list until one
// accepts (0) or the list comes round to first (-1; the last candidate tried
// then stays the focus widget).
int k_focus_try(kfocusring* ring, kwidget* first, kwidgetlist* list, void* argument);
