// The display: the one way the toolkit reaches the screen. kdisplay_ops is
// the table of display operations; the toolkit calls it through
// k_display.current only, never a back end directly. The curses back end
// implements it; tests use a recording one.
//
// The table's entries, in their order (those marked "same" run the entry
// they name):
//    0 default_gfx    1 poll_key      2 wait_key     3 shutdown   4 (none)
//    5 refresh        6 repaint       7 redraw_all   8-12 new_gfx
//   13 lookup_color  14 same as 1    15 same as 2   16 init
//   17 same as 3     18 force_mono   19 setup_colors
// get_peer and update_cursor are the back end's peer factory and cursor
// drawing, which the toolkit needs as well.
#pragma once

#include <cstdint>

class kpeer;
class ui_gfx;
class kattrset;

// A colour name and its value for the back end.
struct kcolor {
    const char* name = nullptr;
    int32_t value = 0;
};

class kdisplay_ops {
public:
    virtual ~kdisplay_ops() = default;

    // Creates the default graphics context once, sets up colour pairs; 0.
    virtual int default_gfx() = 0;
    // One input step: a key read (without waiting / waiting for one) and
    // dispatched to the focus widget (k_deliver_key). poll_key answers 1
    // when it handled a key and 0 when none was there; wait_key 0.
    virtual int poll_key() = 0;
    virtual int wait_key() = 0;
    // Waits at most that many milliseconds for input on the terminal
    // (standard input); 1 when some may be there (also after a signal), 0
    // when the time ran out. Keys the display already holds are not input
    // any more: poll_key takes them.
    virtual int wait_input(int milliseconds);
    // Restores the terminal; 0.
    virtual int shutdown() = 0;
    // The screen brought up to date; 0.
    virtual int refresh() = 0;
    // Every top-level window repaints (k_repaint_toplevels); 0.
    virtual int repaint() = 0;
    // The physical screen drawn again in full; 0.
    virtual int redraw_all() = 0;
    // New graphics contexts: no colours, colours by name or by value, with
    // or without the frame flag.
    virtual ui_gfx* new_gfx() = 0;
    virtual ui_gfx* new_gfx(const char* foreground, const char* background) = 0;
    virtual ui_gfx* new_gfx(const char* foreground, const char* background, int frame) = 0;
    virtual ui_gfx* new_gfx(int32_t foreground, int32_t background) = 0;
    virtual ui_gfx* new_gfx(int32_t foreground, int32_t background, int frame) = 0;
    // Fills the record (a new one when null) with the name and its value.
    virtual kcolor* lookup_color(kcolor* record, const char* name) = 0;
    // Sets the terminal up and the toolkit's screen region to the whole
    // screen; 0. A display that cannot run (no terminal, one too small)
    // says why in one line on standard error, leaves the terminal as it
    // was and answers non-zero.
    virtual int init(int argc, char** argv) = 0;
    // Keeps monochrome on a terminal without colours; 0.
    virtual int force_mono() = 0;
    // Colour pairs rebuilt, then a repaint; 0.
    virtual int setup_colors() = 0;
    // A new colour set of a scheme, its scheme read (toolkit/attrset.h);
    // the caller keeps it for the life of the process. A display that
    // draws nothing makes sets without contexts.
    virtual kattrset* new_attrset(const char* scheme_name);

    // A new peer of the id a widget class asks for (toolkit/peer.h); the
    // widget owns it.
    virtual kpeer* get_peer(int peer_id) = 0;
    // Draws the cursor as k_display says, without refreshing.
    virtual void update_cursor() = 0;
    // Throws away the keys typed so far and not yet read (a page that ran
    // an outside program leaves nothing typed meanwhile to the next page);
    // 0. A display without typeahead has nothing to drop.
    virtual int drop_keys() { return 0; }
    // Tells the user that what was typed was refused (the terminal's bell);
    // 0.
    virtual int alert() { return 0; }
};

struct display_state {
    kdisplay_ops* current = nullptr;
    int monochrome = 0;
    int colour_capable = 0;
    // 0 no cursor; 1 terminal cursor at the cursor cell; other values: the
    // cell drawn highlighted.
    int cursor_mode = 0;
    int32_t cursor_column = 0, cursor_row = 0;
};
extern display_state k_display;

// Hands a key to the focus widget: an EV_KEY to its top-level window. A key
// without focus widget is dropped (-1); else the window's result.
int k_deliver_key(int32_t key);
// The repaint of the display: each top-level window in list order repaints
// itself; then the cursor is drawn.
void k_repaint_toplevels();
// The terminal cursor (mode 1) on the middle of the focus widget's top
// row.
void place_focus_cursor();
