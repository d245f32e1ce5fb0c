// Drawing objects: what a peer draws a widget with. Each kind draws one
// thing into a window peer through the peer's primitives (kwinpeer:
// to_local, draw_box, fill_rect, draw_line, draw_text, text_width,
// text_height), in graphics contexts the object holds (pointers; the
// colour sets own the contexts):
//
//   kd_emboss  a frame: background, border (a box, single lines, or the
//              brackets of a one-row widget) and the texts in the border
//   kd_stext   a static text: lines, wrapping, alignment, backslash codes
//   kd_dtext   a one-line edit field: scrolling and the cursor
//   kd_check   the mark of a check box
//
// Every draw maps the region's corners through the peer's to_local first:
// the bounds (x1, y1)-(x2, y2) below are in the peer's coordinates. The
// drawing state is the widget's (toolkit/peer.h); the edit field writes its
// cursor and scroll position back into it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/region.h"

class kwinpeer;
class ui_gfx;
struct kdrawstate;

class kdrawbject {
public:
    virtual ~kdrawbject() = default;
    ui_gfx* first = nullptr;
    ui_gfx* second = nullptr;
};

class kd_canvas : public kdrawbject {
public:
    // Draws into the region; when interior is given it receives the region
    // inside the frame, in the region's own coordinates.
    virtual int draw(kwinpeer* peer, const KRegion* region, const kdrawstate* state,
                     KUserRegion* interior) = 0;
    // The size of a frame around a content of the given size.
    virtual KPoint outer_size(const KPoint& content) { return content; }
    virtual int draw_texts(kwinpeer* peer, const KRegion* region, const kdrawstate* state) = 0;
    virtual int draw_border(kwinpeer* peer, const KRegion* region, const kdrawstate* state) = 0;
};

class kd_emboss : public kd_canvas {
public:
    kd_emboss() = default;
    explicit kd_emboss(const KPoint& bevel) : bevel_(bevel) {}

    // In this order: focused caption, caption, focused outline, background,
    // outline, focused background.
    void set_contexts(ui_gfx* focused_caption, ui_gfx* caption, ui_gfx* focused_outline, ui_gfx* background,
                      ui_gfx* outline, ui_gfx* focused_background);
    // The four-context form: focused caption and outline from the first,
    // caption and focused background from the second, then background and
    // outline.
    void set_contexts(ui_gfx* focused, ui_gfx* normal, ui_gfx* background, ui_gfx* outline);
    void set_bevel(const KPoint& bevel) { bevel_.set(bevel.x(), bevel.y()); }

    // Without state the widget defaults are used (all four borders,
    // unfocused).
    int draw(kwinpeer* peer, const KRegion* region, const kdrawstate* state, KUserRegion* interior) override;
    KPoint outer_size(const KPoint& content) override;
    // The caption in the bottom line (with the bottom border), the title
    // in the top line (with the top border), one column in; the right-hand
    // texts end one column before the right edge.
    int draw_texts(kwinpeer* peer, const KRegion* region, const kdrawstate* state) override;
    int draw_border(kwinpeer* peer, const KRegion* region, const kdrawstate* state) override;
    int draw_exterior(kwinpeer* peer, const KRegion* region, const kdrawstate* state)
    {
        return draw(peer, region, state, nullptr);
    }

    ui_gfx* background = nullptr;
    ui_gfx* outline = nullptr;
    ui_gfx* focused_caption = nullptr;
    ui_gfx* focused_outline = nullptr;
    ui_gfx* caption = nullptr;
    ui_gfx* focused_background = nullptr;

private:
    KPoint bevel_{2, 2};  // outside text mode only, which never runs
};

// first: the normal context; second: the focused one, also used for lines
// marked "\b" and the highlighted character.
class kd_stext : public kdrawbject {
public:
    explicit kd_stext(const char* text = nullptr) { set_text(text); }
    // A copy; null is the empty text.
    void set_text(const char* text) { text_ = text != nullptr ? text : ""; }
    const std::string& text() const { return text_; }
    void set_contexts(ui_gfx* normal, ui_gfx* focused)
    {
        first = normal;
        second = focused;
    }
    // Format flags of the state: 1 wrap, 2 backslash codes at the start of a
    // line ("\c" centre, "\r" right, "\b" second context), 4 skip leading
    // blanks, 8 centre every line; the underscore flag draws "_" as blanks;
    // a highlight index draws one line with that character in the second
    // context.
    int draw(kwinpeer* peer, const KRegion* region, const kdrawstate* state);
    // Widest line and number of rows of the last layout.
    const KPoint& extent() const { return extent_; }

private:
    std::string text_;
    KPoint extent_;
};

// One line of a static text as kd_stext lays it out: the bytes it draws
// (after its backslash codes and, with flag 4, leading blanks), where the
// next line starts, its alignment and context.
struct kd_line {
    enum { LEFT, CENTRE, RIGHT };
    size_t start = 0, end = 0, next = 0;
    int align = LEFT;
    bool second_context = false;
};
// The line from pos on, in width cells with those format flags; cells
// measures a run of bytes.
kd_line kd_next_line(const std::string& text, size_t pos, int32_t width, int32_t flags,
                     const std::function<int32_t(const char*, int32_t)>& cells);
// The widest line and the rows of the text laid out in width cells, each
// character in the cells the terminal gives it.
KPoint kd_wrapped_size(const std::string& text, int32_t width, int32_t flags);

// first: while focused; second: while not.
class kd_dtext : public kdrawbject {
public:
    kd_dtext() = default;
    kd_dtext(ui_gfx* focused, ui_gfx* normal)
    {
        first = focused;
        second = normal;
    }
    // The edit buffer shown (not owned).
    void set_text_pointer(const char* text) { text_ = text; }
    // Reads focused, cursor index, first visible and insert flag; writes the
    // first visible index that keeps the cursor in view, the last visible
    // index (100000 when the rest of the text fits) and, while focused, the
    // cursor's screen cell and mode (1 terminal cursor in overwrite mode or
    // after the text, 2 highlighted cell in insert mode) into the state and
    // the display.
    int draw(kwinpeer* peer, const KRegion* region, kdrawstate* state);

private:
    const char* text_ = nullptr;
};

// first: normal; second: focused. By the state's shown value: 1 to 3 an
// "X", 4 the state's letter at its letter index, anything else nothing.
class kd_check : public kdrawbject {
public:
    void set_contexts(ui_gfx* normal, ui_gfx* focused)
    {
        first = normal;
        second = focused;
    }
    int draw(kwinpeer* peer, const KRegion* region, const kdrawstate* state);
};
