// Peers: the objects of the display back end through which widgets are
// drawn. A widget never draws by itself; it asks its peer, handing it its
// drawing state. Each widget gets its peer from the display (k_get_peer,
// toolkit/toolkit.h) by a peer id and owns it.
//
// kpeer is the base of all peers, kwinpeer that of window peers (panels and
// windows: clipping and the drawing primitives the drawing objects use),
// kTLWpeer that of top-level window peers (a screen position of their own).
#pragma once

#include <cstdint>

class KRegion;
class KPoint;
class ui_gfx;  // a graphics context of the back end

// The block of words handed to a peer on every paint; words a widget class
// does not use keep their initial values.
struct kdrawstate {
    int32_t focused = 0;
    int32_t shown_value = 0;     // check boxes
    int32_t cursor_index = 0;    // text boxes
    int32_t first_visible = 0;   // text boxes
    const char* letters = nullptr;  // check boxes: their state letters
    int32_t border = 15;         // 1 top, 2 right, 4 bottom, 8 left
    int32_t insert = 0;          // text boxes: 0 overwrite
    int32_t format = 2;          // static text format flags
    const char* caption = nullptr;   // panels: the bottom border line
    int32_t cursor_column = 0, cursor_row = 0;
    int32_t cursor_mode = 0;     // -1: the focus routine places the cursor
    int32_t letter_index = 0;    // check boxes
    const char* title = nullptr;     // panels: the top border line
    const char* top_right = nullptr;     // right-hand text of the top line
    const char* bottom_right = nullptr;  // right-hand text of the bottom line
    int32_t last_visible = 0;    // written by the edit text drawing
    int32_t underscore = 0;      // 1: "_" drawn as a blank
    int32_t highlight_index = -1;    // character drawn in the second context
    char left_bracket[2] = {'[', 0};
    char right_bracket[2] = {']', 0};
};

class kpeer {
public:
    kpeer() = default;
    virtual ~kpeer() = default;
    kpeer(const kpeer&) = delete;
    kpeer& operator=(const kpeer&) = delete;

    // Paint the widget from its drawing state (EV_PAINT).
    virtual int show(const kdrawstate* state) = 0;
    // The widget was erased.
    virtual int hide() = 0;
    virtual int focus_gained() = 0;
    virtual int focus_lost() = 0;
    virtual int set_region(const KRegion* region) { region_ = region; return 0; }
    // The peer of the enclosing panel; null for none.
    virtual int set_parent_peer(kpeer* parent) { parent_ = parent; return 0; }
    // Bring to the front: window peers move to the front of the stacking
    // order; nothing for others.
    virtual int raise() { return 0; }

    const KRegion* get_region() const { return region_; }
    kpeer* get_parent_peer() const { return parent_; }

protected:
    const KRegion* region_ = nullptr;
    kpeer* parent_ = nullptr;
};

class kwinpeer : public kpeer {
public:
    // Scroll origin and content offset of the panel (from the points'
    // answers at the time of the call).
    virtual int set_origin(const KPoint& origin);
    virtual int set_offset(const KPoint& offset);
    virtual int set_border(int32_t flags) { border_ = flags; return 0; }
    // Maps a point to the peer's drawing coordinates.
    virtual int to_local(const KPoint& p, int32_t* x, int32_t* y) = 0;
    // Where a cell given in the peer's drawing coordinates lies on the
    // screen (the terminal cursor is placed by screen position); the same
    // cell for a peer without a screen position of its own.
    virtual int to_screen(int32_t x, int32_t y, int32_t* sx, int32_t* sy)
    {
        *sx = x;
        *sy = y;
        return 0;
    }
    // Redraw border, caption and title only (EV_REFRAME).
    virtual int redraw_frame(const kdrawstate* state) = 0;
    // Drawing primitives of the drawing objects, in window coordinates.
    virtual int draw_box(ui_gfx* gc, int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    virtual int fill_rect(ui_gfx* gc, int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    virtual int draw_line(ui_gfx* gc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual int draw_text(ui_gfx* gc, int32_t x, int32_t y, const char* text, int32_t length) = 0;
    virtual int text_width(ui_gfx* gc, const char* text, int32_t length) = 0;
    virtual int text_height(ui_gfx* gc, const char* text, int32_t length) = 0;

    // The panel's clipped outer rectangle and interior, and whether each is
    // empty; stored at the end of every layout of the panel. The regions
    // belong to the panel.
    virtual void set_clip(const KRegion* visible, const KRegion* interior, int32_t outer_hidden,
                  int32_t interior_hidden);

    int32_t origin_x() const { return origin_x_; }
    int32_t origin_y() const { return origin_y_; }
    int32_t offset_x() const { return offset_x_; }
    int32_t offset_y() const { return offset_y_; }
    int32_t border() const { return border_; }
    const KRegion* visible() const { return visible_; }
    const KRegion* visible_interior() const { return visible_interior_; }
    int32_t outer_hidden() const { return outer_hidden_; }
    int32_t interior_hidden() const { return interior_hidden_; }

protected:
    int32_t origin_x_ = 0, origin_y_ = 0;
    int32_t offset_x_ = 0, offset_y_ = 0;
    int32_t border_ = 15;
    const KRegion* visible_ = nullptr;
    const KRegion* visible_interior_ = nullptr;
    int32_t outer_hidden_ = 500;     // 0 or 1 from the first layout on
    int32_t interior_hidden_ = 500;
    int32_t shown_ = 0;
};

class kTLWpeer : public kwinpeer {
public:
    // Where the window's coordinate (0, 0) lies on the screen. An
    // implementation advances the layout generation (k_advance_layout), so
    // that regions and peers take their origins again.
    virtual int set_screen_origin(int32_t column, int32_t row) = 0;
};
