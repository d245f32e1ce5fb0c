// The curses peers: the window peers of panels and windows, which hold the
// drawing primitives, and the peers of the four simple widgets, which draw
// through the primitives of the window peer of the panel that holds them.
//
// Window peers stand in one stacking list, front-most first: a new one at
// the head, raise() moves one there. A cell drawn for a window is left
// alone where a shown top-level window stands in front of that window's
// top-level window, so what lies behind never overwrites what lies in
// front. Panels inside a window take their screen origin from their top-level window,
// again whenever the process-wide layout generation has moved on (a window
// moved on the screen advances it).
//
// Drawing goes into stdscr and is only marked for output (wnoutrefresh);
// the terminal is brought up to date once per input step.
#pragma once

#include <cstdint>

#include "toolkit/peer.h"
#include "widgets/draw.h"
#include "widgets/peers.h"

class kwindowNC : public kTLWpeer {
public:
    // A hidden peer at the head of the stacking list, drawing its frame
    // with the window frame of the colour set current now.
    explicit kwindowNC(bool top_level = false);
    ~kwindowNC() override;

    // Draws the frame (background, border, texts); 0.
    int show(const kdrawstate* state) override;
    int hide() override;
    int focus_gained() override { return 0; }
    int focus_lost() override { return 0; }
    // To the front of the stacking list.
    int raise() override;

    // Window coordinates less the content offset and (for the contents,
    // not while the peer draws its own frame) the scroll origin.
    int to_local(const KPoint& p, int32_t* x, int32_t* y) override;
    int to_screen(int32_t x, int32_t y, int32_t* sx, int32_t* sy) override;
    int redraw_frame(const kdrawstate* state) override;

    // The primitives, in the peer's drawing coordinates, clipped to the
    // visible interior (or, for a context with the frame flag, the visible
    // rectangle); nothing while that is hidden.
    int draw_box(ui_gfx* gc, int32_t x, int32_t y, int32_t w, int32_t h) override;
    // At most 1022 cells wide.
    int fill_rect(ui_gfx* gc, int32_t x, int32_t y, int32_t w, int32_t h) override;
    // A vertical or horizontal run, or the outline of the rectangle.
    int draw_line(ui_gfx* gc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    // UTF-8 text (up to its end or length bytes), each character in the
    // cells it takes (two for a wide one); a character that cannot be
    // shown (a control, a byte that is no UTF-8) as "?". The clip cuts at
    // characters: a wide one not whole inside is not drawn.
    int draw_text(ui_gfx* gc, int32_t x, int32_t y, const char* text, int32_t length) override;
    // The cells the text takes.
    int text_width(ui_gfx* gc, const char* text, int32_t length) override;
    int text_height(ui_gfx* gc, const char* text, int32_t length) override { return 1; }

    // Stores the screen position of window coordinate (0, 0) and advances
    // the layout generation.
    int set_screen_origin(int32_t column, int32_t row) override;
    // Puts the peer directly behind another in the stacking list.
    void place_behind(kwindowNC* other);
    // A peer with a parent takes the parent's screen origin.
    void refresh_origin();
    void get_origin(int32_t* x, int32_t* y);

    bool is_top_level() const { return top_level_; }
    bool is_shown() const { return shown_ != 0; }
    kwindowNC* next_in_stack() const { return next_; }
    static kwindowNC* front();
    // The top-level peer this one draws into (itself when it has no
    // window peer above it).
    kwindowNC* top_level_peer();

private:
    struct clip_result;
    bool clip(ui_gfx* gc, int32_t& x, int32_t& y, int32_t& w, int32_t& h, clip_result* amounts);
    // Clips the rectangle and, when something is left, runs the body with
    // its screen position, its clipped size and what was cut, in the
    // context's attribute.
    template <class Body>
    int paint(ui_gfx* gc, int32_t x, int32_t y, int32_t w, int32_t h, Body body);
    void unlink();
    friend void draw_vertical_run(kwindowNC*, uint32_t, int32_t, int32_t, int32_t);
    friend void draw_horizontal_run(kwindowNC*, uint32_t, int32_t, int32_t, int32_t);
    void put(int32_t sx, int32_t sy, uint32_t ch);
    // One character of that many cells.
    void put_char(int32_t sx, int32_t sy, uint32_t code, int cells);

    kd_emboss* frame_ = nullptr;
    int busy_ = 0;
    int32_t generation_ = 0;
    int32_t screen_x_ = 0, screen_y_ = 0;
    kwindowNC* next_ = nullptr;
    bool top_level_;
};

// The peer of top-level windows (and of text and help windows).
class kTLWNC : public kwindowNC {
public:
    kTLWNC() : kwindowNC(true) {}
};

// 1 when a shown top-level window in front of the peer's own top-level
// window covers the screen cell.
int is_covered(kwindowNC* peer, int32_t sx, int32_t sy);
// A character (0: the line-drawing character of the direction) into count
// cells down or to the right from a screen cell, each cell left alone where
// it is covered or off the screen.
void draw_vertical_run(kwindowNC* peer, uint32_t ch, int32_t sy, int32_t sx, int32_t count);
void draw_horizontal_run(kwindowNC* peer, uint32_t ch, int32_t sy, int32_t sx, int32_t count);

// Widget peers: a frame (brackets and background, in Widget colours of the
// set current when the peer was made) around their content. Hiding and the
// focus change nothing of a widget peer: the widget draws again.
template <class Interface>
class widget_peerNC : public Interface {
public:
    int hide() override { return 0; }
    int focus_gained() override { return 0; }
    int focus_lost() override { return 0; }
};

class buttonXNC : public widget_peerNC<buttonpeer> {
public:
    buttonXNC();
    int show(const kdrawstate* state) override;
    int set_label(const char* text) override;

private:
    kd_emboss* frame_;
    kd_stext label_;
};

class textboxXNC : public widget_peerNC<textboxpeer> {
public:
    textboxXNC();
    // Writes the field's cursor and scroll position into the state.
    int show(const kdrawstate* state) override;
    int attach(const char* buffer) override;

private:
    kd_emboss* frame_;
    kd_dtext edit_;
};

class checkboxXNC : public widget_peerNC<checkboxpeer> {
public:
    checkboxXNC();
    int show(const kdrawstate* state) override;

private:
    kd_emboss* frame_;
    kd_check check_;
};

// No frame: the text in the widget's region, Widget.Background colours, or
// Widget.HighText while highlighted.
class labelXNC : public widget_peerNC<labelpeer> {
public:
    labelXNC();
    int show(const kdrawstate* state) override;
    int set_text(const char* text) override;
    int set_colors(ui_gfx* normal, ui_gfx* focused) override;
    int set_highlight(int flag) override;

private:
    kd_stext normal_, highlighted_;
    int highlight_ = 0;
};

// A new peer of a widget class's peer id; ids outside 1..12, and 2 (a
// plain frame has no peer), are error stops (status 44).
kpeer* NC_get_peer(int id);
