// Window peers: stacking, screen origins, clipping and the primitives.
#include <algorithm>
#include <cstring>
#include <cwchar>

#include "base/utf8.h"
#include "curses/gfx.h"
#include "curses/peers.h"
#include "toolkit/attrset.h"
#include "toolkit/region.h"
#include "toolkit/toolkit.h"

// Last: its macros would rename the toolkit's members.
#include <curses.h>

namespace {
// Front of the stacking list, linked through next_. Panels and top-level windows share it, and
// is_covered() reads the order from it.
kwindowNC* stack_head = nullptr;

// A null context, or one that is not a curses context, draws with attribute 0, the plain
// rendition.
chtype attribute_of(ui_gfx* gc)
{
    auto* nc = dynamic_cast<ui_gfxNC*>(gc);
    return nc != nullptr ? nc->resolved() : 0;
}

}  // namespace

// A nonzero amount means that side was cut, which draw_box() tests to leave the side out.
// draw_text() also uses left as the number of cells to skip.
struct kwindowNC::clip_result {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};

kwindowNC::kwindowNC(bool top_level) : top_level_(top_level)
{
    // Without a colour set the frame stays null, and show() and redraw_frame() then draw nothing.
    if (kattrset* colors = k_state.current_colors)
        frame_ = colors->get_frame(FRAME_WINDOW);
    next_ = stack_head;
    stack_head = this;
}

kwindowNC::~kwindowNC()
{
    // A destroyed peer left in the list would still be visited by is_covered().
    unlink();
}

kwindowNC* kwindowNC::front()
{
    return stack_head;
}

void kwindowNC::unlink()
{
    // p points at the link that leads to a peer, so the head and a later peer are removed in the
    // same way. A peer that is not in the list leaves it unchanged.
    for (kwindowNC** p = &stack_head; *p != nullptr; p = &(*p)->next_)
        if (*p == this) {
            *p = next_;
            break;
        }
    next_ = nullptr;
}

int kwindowNC::raise()
{
    unlink();
    next_ = stack_head;
    stack_head = this;
    return 0;
}

void kwindowNC::place_behind(kwindowNC* other)
{
    // Placed behind itself, a peer would become its own successor and walks of the list would not
    // end.
    if (other == nullptr || other == this)
        return;
    // Must come before other->next_ is read. If this peer already stands directly behind the
    // other, that link is this peer itself, and next_ would point back at its owner.
    unlink();
    next_ = other->next_;
    other->next_ = this;
}

// Climbs the parents until a top-level peer, or until a parent is no curses window peer; the last
// one reached is the answer even if it is not top-level.
kwindowNC* kwindowNC::top_level_peer()
{
    kwindowNC* peer = this;
    while (!peer->top_level_) {
        auto* up = dynamic_cast<kwindowNC*>(peer->parent_);
        if (up == nullptr)
            break;
        peer = up;
    }
    return peer;
}

int kwindowNC::show(const kdrawstate* state)
{
    shown_ = 1;
    // While busy_ is set, to_local() leaves out the scroll origin, so the frame stays in place
    // when the contents are scrolled.
    busy_ = 1;
    if (frame_ != nullptr && region_ != nullptr)
        frame_->draw(this, region_, state, nullptr);
    busy_ = 0;
    return 0;
}

int kwindowNC::hide()
{
    // Read before the flag is cleared, so that hiding a window twice blanks its cells only once.
    const bool was_shown = shown_ != 0;
    shown_ = 0;
    // What stood behind a top-level window draws itself again (the
    // toolkit repaints the other windows); cells that no window covers
    // must not keep this one's remains.
    if (!top_level_ || !was_shown || region_ == nullptr || stdscr == nullptr)
        return 0;
    int32_t ox = 0, oy = 0;
    get_origin(&ox, &oy);
    // Both ends belong to the region: rows 2 to 4 are three rows. put() skips cells covered by
    // windows in front, so those keep their contents.
    for (int32_t y = region_->y1(); y <= region_->y2(); ++y)
        for (int32_t x = region_->x1(); x <= region_->x2(); ++x)
            put(x + ox, y + oy, ' ');
    wnoutrefresh(stdscr);
    return 0;
}

// With p.x() 10, content offset 1 and scroll origin 3, the contents get 6 and the frame, while
// busy_ is set, gets 9.
int kwindowNC::to_local(const KPoint& p, int32_t* x, int32_t* y)
{
    *x = p.x() - offset_x_ - (busy_ ? 0 : origin_x_);
    *y = p.y() - offset_y_ - (busy_ ? 0 : origin_y_);
    return 0;
}

// Adds only the screen origin; the content offset and scroll that to_local() takes off are not put
// back.
int kwindowNC::to_screen(int32_t x, int32_t y, int32_t* sx, int32_t* sy)
{
    int32_t ox = 0, oy = 0;
    get_origin(&ox, &oy);
    *sx = x + ox;
    *sy = y + oy;
    return 0;
}

// Unlike show(), this leaves shown_ as it is and asks the frame only for its border and texts.
int kwindowNC::redraw_frame(const kdrawstate* state)
{
    busy_ = 1;
    if (frame_ != nullptr && region_ != nullptr) {
        frame_->draw_border(this, region_, state);
        frame_->draw_texts(this, region_, state);
    }
    busy_ = 0;
    return 0;
}

int kwindowNC::set_screen_origin(int32_t column, int32_t row)
{
    screen_x_ = column;
    screen_y_ = row;
    // Makes the stored generation of every peer out of date, so panels inside this window fetch
    // the new origin at their next get_origin().
    k_advance_layout();
    return 0;
}

void kwindowNC::refresh_origin()
{
    // The parent's get_origin() refreshes the parent first if need be, so one call brings the
    // whole chain up to date. A peer without a window parent keeps the origin it was given.
    if (auto* parent = dynamic_cast<kwindowNC*>(parent_))
        parent->get_origin(&screen_x_, &screen_y_);
    generation_ = k_layout_generation;
}

void kwindowNC::get_origin(int32_t* x, int32_t* y)
{
    if (generation_ != k_layout_generation)
        refresh_origin();
    *x = screen_x_;
    *y = screen_y_;
}

int is_covered(kwindowNC* peer, int32_t sx, int32_t sy)
{
    kwindowNC* own = peer->top_level_peer();
    // Only peers in front of the own top-level window count, so the walk ends there. Panels in the
    // list are skipped: the window that holds them covers their cells.
    for (kwindowNC* p = kwindowNC::front(); p != nullptr && p != own; p = p->next_in_stack()) {
        if (!p->is_top_level() || !p->is_shown() || p->get_region() == nullptr)
            continue;
        // A top-level window's region is in its own coordinates, which its
        // screen origin places.
        int32_t ox = 0, oy = 0;
        p->get_origin(&ox, &oy);
        const KRegion* r = p->get_region();
        // Edges are inclusive: columns 0 to 9 at screen origin 5 cover screen columns 5 to 14.
        if (r->x1() + ox <= sx && sx <= r->x2() + ox && r->y1() + oy <= sy && sy <= r->y2() + oy)
            return 1;
    }
    return 0;
}

void kwindowNC::put(int32_t sx, int32_t sy, uint32_t ch)
{
    if (stdscr == nullptr || is_covered(this, sx, sy))
        return;
    // wmove fails for a cell off the screen; writing regardless would put the character wherever
    // the cursor last stood.
    if (wmove(stdscr, sy, sx) != ERR)
        waddch(stdscr, ch);
}

// Goes cell by cell through put(), so a window lying across the middle of the run hides just that
// part. A count of zero or less draws nothing.
void draw_vertical_run(kwindowNC* peer, uint32_t ch, int32_t sy, int32_t sx, int32_t count)
{
    const chtype c = ch != 0 ? ch : ACS_VLINE;
    for (int32_t i = 0; i < count; ++i)
        peer->put(sx, sy + i, c);
}

void draw_horizontal_run(kwindowNC* peer, uint32_t ch, int32_t sy, int32_t sx, int32_t count)
{
    const chtype c = ch != 0 ? ch : ACS_HLINE;
    for (int32_t i = 0; i < count; ++i)
        peer->put(sx + i, sy, c);
}

// Works in place, the left and top cuts first, as the right and bottom tests use the moved corner.
// With visible columns 0 to 5, x = -2 and w = 10 become x = 0 and w = 8, then w = 6. On false the
// arguments may already be changed; paint() hands in its own copies.
bool kwindowNC::clip(ui_gfx* gc, int32_t& x, int32_t& y, int32_t& w, int32_t& h, clip_result* amounts)
{
    const bool frame = gc != nullptr && gc->frame;
    const KRegion* c = frame ? visible_ : visible_interior_;
    if (c == nullptr || (frame ? outer_hidden_ : interior_hidden_))
        return false;
    const int32_t left = c->x1(), top = c->y1(), right = c->x2(), bottom = c->y2();
    *amounts = clip_result();
    if (x < left) {
        w -= left - x;
        amounts->left = left - x;
        x = left;
    }
    if (y < top) {
        h -= top - y;
        amounts->top = top - y;
        y = top;
    }
    if (x + w - 1 > right) {
        amounts->right = x + w - right;
        w = right - x + 1;
    }
    if (y + h - 1 > bottom) {
        amounts->bottom = y + h - bottom;
        h = bottom - y + 1;
    }
    // A rectangle wholly outside ends with no size: x = 10, w = 3 against a right edge of 5 gives
    // w = -4.
    if (w <= 0 || h <= 0 || x + w <= left || y + h <= top || x > right || y > bottom)
        return false;
    return true;
}

template <class Body>
int kwindowNC::paint(ui_gfx* gc, int32_t x, int32_t y, int32_t w, int32_t h, Body body)
{
    clip_result cut;
    if (!clip(gc, x, y, w, h, &cut))
        return 0;
    int32_t sx = 0, sy = 0;
    to_screen(x, y, &sx, &sy);
    const chtype attribute = attribute_of(gc);
    // The attribute is on only while the body runs, so the next primitive does not inherit this
    // context's colours.
    wattron(stdscr, attribute);
    body(sx, sy, w, h, cut);
    wattroff(stdscr, attribute);
    wnoutrefresh(stdscr);
    return 0;
}

int kwindowNC::draw_box(ui_gfx* gc, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Equal colours would show the lines anyway: they become blanks.
    const bool blank = gc != nullptr && gc->foreground == gc->background;
    const chtype vertical = blank ? ' ' : ACS_VLINE, horizontal = blank ? ' ' : ACS_HLINE;
    return paint(gc, x, y, w, h, [&](int32_t sx, int32_t sy, int32_t w, int32_t h, const clip_result& cut) {
        // A side that was cut is left out; drawn at the clip edge, it would look like a border
        // where the box in truth goes on.
        if (!cut.left)
            draw_vertical_run(this, vertical, sy, sx, h);
        if (!cut.right)
            draw_vertical_run(this, vertical, sy, sx + w - 1, h);
        if (!cut.bottom)
            draw_horizontal_run(this, horizontal, sy + h - 1, sx, w);
        if (!cut.top)
            draw_horizontal_run(this, horizontal, sy, sx, w);
        // Corners come last because the runs above also write the corner cells. Each needs both of
        // its sides uncut.
        if (!cut.left) {
            if (!cut.top)
                put(sx, sy, ACS_ULCORNER);
            if (!cut.bottom)
                put(sx, sy + h - 1, ACS_LLCORNER);
        }
        if (!cut.right) {
            if (!cut.bottom)
                put(sx + w - 1, sy + h - 1, ACS_LRCORNER);
            if (!cut.top)
                put(sx + w - 1, sy, ACS_URCORNER);
        }
    });
}

int kwindowNC::fill_rect(ui_gfx* gc, int32_t x, int32_t y, int32_t w, int32_t h)
{
    const chtype fill = gc != nullptr ? gc->fill : ' ';
    // The limit applies to the width asked for, before clipping, so cells cut off on the left
    // count towards it.
    return paint(gc, x, y, std::min<int32_t>(w, 1022), h,
                 [&](int32_t sx, int32_t sy, int32_t w, int32_t h, const clip_result&) {
                     for (int32_t row = 0; row < h; ++row)
                         draw_horizontal_run(this, fill, sy + row, sx, w);
                 });
}

int kwindowNC::draw_line(ui_gfx* gc, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Both end points are drawn: x1 = 3 and x2 = 7 give 5 cells. Reversed ends give a size of zero
    // or less, which clip() rejects.
    const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    if (w != 1 && h != 1)
        return draw_box(gc, x1, y1, w, h);
    return paint(gc, x1, y1, w, h, [&](int32_t sx, int32_t sy, int32_t w, int32_t h, const clip_result&) {
        if (w == 1)
            draw_vertical_run(this, ACS_VLINE, sy, sx, h);
        else
            draw_horizontal_run(this, ACS_HLINE, sy, sx, w);
    });
}

void kwindowNC::put_char(int32_t sx, int32_t sy, uint32_t code, int cells)
{
    // A control character would move the cursor or clear the line; one the
    // terminal's character set lacks cannot be shown.
    if (code < 32 || code == 127 || (code >= 0x80 && code < 0xA0) || (code >= 0x80 && wcwidth(code) < 0)) {
        put(sx, sy, '?');
        return;
    }
    if (code < 0x80) {
        put(sx, sy, code);
        return;
    }
    // All cells are checked before anything is written, because wadd_wch writes the whole
    // character at once. On an 80-column screen a wide character at column 79 would need column
    // 80, so column 79 gets a blank.
    for (int k = 0; k < cells; ++k)
        if (stdscr == nullptr || is_covered(this, sx + k, sy) || sx + k >= getmaxx(stdscr)) {
            // Half a wide character is none: what shows of it is blank.
            for (int blank = 0; blank < cells; ++blank)
                put(sx + blank, sy, ' ');
            return;
        }
    if (wmove(stdscr, sy, sx) == ERR)
        return;
    const wchar_t wide[2] = {static_cast<wchar_t>(code), L'\0'};
    cchar_t cell;
    // The cell carries no attribute or pair of its own, so it takes those paint() has switched on
    // for the window.
    if (setcchar(&cell, wide, A_NORMAL, 0, nullptr) == OK)
        wadd_wch(stdscr, &cell);
}

int kwindowNC::text_width(ui_gfx* gc, const char* text, int32_t length)
{
    if (text == nullptr || length <= 0)
        return 0;
    return static_cast<int>(utf8_cells(text, strnlen(text, static_cast<size_t>(length))));
}

int kwindowNC::draw_text(ui_gfx* gc, int32_t x, int32_t y, const char* text, int32_t length)
{
    if (text == nullptr || length <= 0)
        return 0;
    // Stops at the end of the text or after length bytes, so a text that fills its length needs no
    // terminator.
    const size_t size = strnlen(text, static_cast<size_t>(length));
    const auto cells = static_cast<int32_t>(utf8_cells(text, size));
    return paint(gc, x, y, cells, 1, [&](int32_t sx, int32_t sy, int32_t w, int32_t, const clip_result& cut) {
        // The cells hidden on the left are skipped: a wide character cut by
        // the edge shows as a blank.
        size_t i = utf8_fit(text, size, 0, static_cast<size_t>(cut.left));
        int32_t column = 0;
        const size_t hidden = utf8_cells(text, i);
        // With 3 cells cut from two wide characters, the first is skipped (hidden = 2) and the
        // second covers cells 2 and 3. The count starts at 4 and falls to 3, so one blank is put
        // for the half still in view, and drawing goes on after that character.
        if (hidden < static_cast<size_t>(cut.left) && i < size) {
            const size_t next = utf8_next(text, size, i);
            for (size_t c = hidden + utf8_cells(text + i, next - i); c > static_cast<size_t>(cut.left) && column < w;
                 --c)
                put(sx + column++, sy, ' ');
            i = next;
        }
        while (i < size && column < w) {
            uint32_t code = '?';
            size_t n = utf8_decode(text, size, i, &code);
            // A byte that does not decode counts as one "?" and moves on by one byte; without that
            // step the loop would not end.
            if (n == 0) {
                n = 1;
                code = '?';
            }
            const int c = utf8_char_cells(code);
            // A wide character at column 4 of 5 would reach past the clip, so drawing stops before
            // it.
            if (column + c > w)
                break;
            // A character of no cells is passed over without being drawn, and the column stays.
            if (c > 0)
                put_char(sx + column, sy, code, c);
            column += c;
            i += n;
        }
    });
}
