// The drawing objects.
#include "widgets/draw.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

#include "base/utf8.h"
#include "toolkit/display.h"
#include "toolkit/peer.h"

namespace {

// Draws the parts of widgets through a peer: frames with borders and titles, static text, an
// editable field and the check mark. Each draw function first turns the region into the peer's
// local coordinates and then picks its graphics contexts by the focus in the drawing state. Static
// text is broken into lines by kd_next_line, which kd_wrapped_size also uses, so measuring and
// drawing follow the same rules. The editable field also writes its scroll position and cursor
// back into the state.
struct bounds {
    int32_t x1, y1, x2, y2;
    // Both corners belong to the rectangle, hence the + 1: x1 = 2 and x2 = 5 are 4 columns.
    int32_t width() const { return x2 - x1 + 1; }
    int32_t height() const { return y2 - y1 + 1; }
};

bounds local_bounds(kwinpeer* peer, const KRegion* region)
{
    bounds b{};
    peer->to_local(KPoint(region->x1(), region->y1()), &b.x1, &b.y1);
    peer->to_local(KPoint(region->x2(), region->y2()), &b.x2, &b.y2);
    return b;
}

// The drawing state of a frame drawn without one: the widget defaults.
const kdrawstate default_state;

int32_t text_length(const char* text)
{
    return text != nullptr ? static_cast<int32_t>(strlen(text)) : 0;
}

}  // namespace

void kd_emboss::set_contexts(ui_gfx* focused_caption_gc, ui_gfx* caption_gc, ui_gfx* focused_outline_gc,
                             ui_gfx* background_gc, ui_gfx* outline_gc, ui_gfx* focused_background_gc)
{
    focused_caption = focused_caption_gc;
    caption = caption_gc;
    focused_outline = focused_outline_gc;
    background = background_gc;
    outline = outline_gc;
    focused_background = focused_background_gc;
}

// The short form reuses two contexts: the focused one also draws the focused outline, and the
// normal one fills the background while focused.
void kd_emboss::set_contexts(ui_gfx* focused, ui_gfx* normal, ui_gfx* background_gc, ui_gfx* outline_gc)
{
    set_contexts(focused, normal, focused, background_gc, outline_gc, normal);
}

int kd_emboss::draw(kwinpeer* peer, const KRegion* region, const kdrawstate* state, KUserRegion* interior)
{
    const kdrawstate* s = state != nullptr ? state : &default_state;
    const int32_t border = s->border;
    const bounds b = local_bounds(peer, region);
    ui_gfx* fill = s->focused ? focused_background : background;
    // The border is a set of bits: 1 top, 2 right, 4 bottom, 8 left. Each side present takes one
    // cell from the interior; 10, for instance, is left and right only.
    const int32_t left = (border & 8) ? 1 : 0, right = (border & 2) ? 1 : 0;
    if (b.y1 == b.y2) {
        // The interior is given in the region's own coordinates, not the peer's local ones used
        // for drawing. With one row, top and bottom borders take nothing, or no row would be left.
        if (interior != nullptr)
            interior->set_bounds(region->x1() + left, region->y1(), region->x2() - right, region->y1());
        if (b.width() > 0) {
            const std::string blanks(b.width(), ' ');
            peer->draw_text(fill, b.x1, b.y1, blanks.c_str(), b.width());
        }
    } else {
        const int32_t top = (border & 1) ? 1 : 0, bottom = (border & 4) ? 1 : 0;
        if (interior != nullptr)
            interior->set_bounds(region->x1() + left, region->y1() + top, region->x2() - right,
                                 region->y2() - bottom);
        peer->fill_rect(fill, b.x1, b.y1, b.width(), b.height());
    }
    // The order matters: the fill would wipe out the border, and the titles are written over the
    // border's lines.
    draw_border(peer, region, s);
    draw_texts(peer, region, s);
    return 0;
}

KPoint kd_emboss::outer_size(const KPoint& content)
{
    // One row of content gets room for brackets only, more rows for a full frame: 10 by 1 becomes
    // 12 by 1, 10 by 3 becomes 12 by 5.
    if (content.y() < 2)
        return KPoint(content.x() + 2, content.y());
    return KPoint(content.x() + 2, content.y() + 2);
}

int kd_emboss::draw_border(kwinpeer* peer, const KRegion* region, const kdrawstate* state)
{
    const kdrawstate* s = state != nullptr ? state : &default_state;
    const int32_t border = s->border;
    const bounds b = local_bounds(peer, region);
    ui_gfx* gc = s->focused ? focused_outline : outline;
    if (b.y1 == b.y2) {
        // A one-row widget: its brackets.
        if (border & 8)
            peer->draw_text(gc, b.x1, b.y1, s->left_bracket, text_length(s->left_bracket));
        if (border & 2)
            peer->draw_text(gc, b.x2, b.y1, s->right_bracket, text_length(s->right_bracket));
    } else if ((border & 15) == 15) {
        peer->draw_box(gc, b.x1, b.y1, b.width(), b.height());
    } else {
        if (border & 8)
            peer->draw_line(gc, b.x1, b.y1, b.x1, b.y2);
        if (border & 2)
            peer->draw_line(gc, b.x2, b.y1, b.x2, b.y2);
        if (border & 1)
            peer->draw_line(gc, b.x1, b.y1, b.x2, b.y1);
        if (border & 4)
            peer->draw_line(gc, b.x1, b.y2, b.x2, b.y2);
    }
    return 0;
}

int kd_emboss::draw_texts(kwinpeer* peer, const KRegion* region, const kdrawstate* state)
{
    const kdrawstate* s = state != nullptr ? state : &default_state;
    const int32_t border = s->border;
    const bounds b = local_bounds(peer, region);
    ui_gfx* gc = s->focused ? focused_caption : caption;
    // Titles and captions on the left start one character in, which leaves the corner of the frame
    // visible.
    const int32_t indent = peer->text_width(outline, "O", 1);
    if ((border & 4) && s->caption != nullptr)
        peer->draw_text(gc, b.x1 + indent, b.y2, s->caption, text_length(s->caption));
    if ((border & 1) && s->title != nullptr)
        peer->draw_text(gc, b.x1 + indent, b.y1, s->title, text_length(s->title));
    const std::pair<const char*, int32_t> right_texts[] = {{s->top_right, b.y1}, {s->bottom_right, b.y2}};
    for (const auto& [text, row] : right_texts) {
        if (text == nullptr)
            continue;
        int32_t length = text_length(text);
        // The text ends one column before the right edge: with x2 = 20 and a width of 5 it starts
        // at 15 and fills 15 to 19, leaving the corner free.
        int32_t x = b.x2 - peer->text_width(gc, text, length);
        if (x < b.x1) {
            x = b.x1;
            length = std::max<int32_t>(0, b.x2 - b.x1);
        }
        peer->draw_text(gc, x, row, text, length);
    }
    return 0;
}

// Finds one line of text from pos on. The caller draws the bytes from start up to end and goes on
// at next, which skips the newline or blank the line was cut at. The flags are bits: 1 wraps at
// width, 2 reads backslash codes, 4 drops leading blanks, 8 centres lines without a code of their
// own. The cells function measures, so the same code serves any context.
kd_line kd_next_line(const std::string& text, size_t pos, int32_t width, int32_t flags,
                     const std::function<int32_t(const char*, int32_t)>& cells)
{
    kd_line line;
    line.align = (flags & 8) ? kd_line::CENTRE : kd_line::LEFT;
    if (flags & 2) {
        // Several codes may stand in a row: "\c\bHello" gives a centred line in the second context
        // that starts at byte 4. Another letter after the backslash is skipped without effect.
        // Codes count only at the start of a line and hold for that line alone.
        while (pos + 1 < text.size() && text[pos] == '\\' && isalpha(static_cast<unsigned char>(text[pos + 1]))) {
            switch (text[pos + 1]) {
            case 'c':
                line.align = kd_line::CENTRE;
                break;
            case 'r':
                line.align = kd_line::RIGHT;
                break;
            case 'b':
                line.second_context = true;
                break;
            }
            pos += 2;
        }
    }
    if (flags & 4)
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
    size_t end = text.find('\n', pos);
    if (end == std::string::npos)
        end = text.size();
    // At the end of the text this is one past its size, so callers must test pos against the size
    // before going on.
    size_t next = end + 1;
    if ((flags & 1) && cells(text.c_str() + pos, static_cast<int32_t>(end - pos)) > width) {
        // Cut at the last blank that lets the line fit, else hard at the
        // last character that fits (at least one); the blank itself is
        // not drawn.
        size_t fit = pos;
        // Advances by whole characters, so a cut never falls inside a UTF-8 sequence.
        while (fit < end) {
            const size_t after = utf8_next(text.c_str(), end, fit);
            if (cells(text.c_str() + pos, static_cast<int32_t>(after - pos)) > width)
                break;
            fit = after;
        }
        size_t cut = std::string::npos;
        // The search begins at the first character that did not fit, as a blank there costs no
        // width. "hello world" at width 7 has fit = 7, finds the blank at 5, ends the line there
        // and goes on at 6. A blank at pos itself is not used, since it would give an empty line.
        for (size_t i = std::min(end - 1, fit); i > pos; --i)
            if (text[i] == ' ') {
                cut = i;
                break;
            }
        if (cut != std::string::npos) {
            end = cut;
            next = cut + 1;
        } else {
            // Without a blank "abcdef" at width 4 is cut after "abcd", and next equals end because
            // nothing is skipped. Taking at least one character keeps the caller's loop moving
            // even when none fits.
            end = fit > pos ? fit : utf8_next(text.c_str(), end, pos);
            next = end;
        }
    }
    line.start = pos;
    line.end = end;
    line.next = next;
    return line;
}

// Runs the line breaking without a peer, counting cells by utf8_cells. With wrapping on, "hello
// world" at width 7 gives 5 by 2. An empty text or a width of 0 or less gives 0 by 0.
KPoint kd_wrapped_size(const std::string& text, int32_t width, int32_t flags)
{
    const auto cells = [](const char* t, int32_t n) { return static_cast<int32_t>(utf8_cells(t, n)); };
    int32_t widest = 0, rows = 0;
    for (size_t pos = 0; pos < text.size() && width > 0;) {
        const kd_line line = kd_next_line(text, pos, width, flags, cells);
        widest = std::max(widest, cells(text.c_str() + line.start, static_cast<int32_t>(line.end - line.start)));
        ++rows;
        pos = line.next;
    }
    return KPoint(widest, rows);
}

int kd_stext::draw(kwinpeer* peer, const KRegion* region, const kdrawstate* state)
{
    const kdrawstate* s = state != nullptr ? state : &default_state;
    const bounds b = local_bounds(peer, region);
    ui_gfx* normal = s->focused ? second : first;
    const int32_t length = static_cast<int32_t>(text_.size());

    // A text with a highlighted character is drawn as a single row in up to three pieces; line
    // breaks, alignment and codes are not looked at. Index 1 of "Quit" draws "Q", then "u" in the
    // second context, then "it".
    if (s->highlight_index != -1) {
        // The index is of the byte the highlighted character begins with.
        const int32_t k = std::min(std::max<int32_t>(s->highlight_index, 0), length);
        const char* t = text_.c_str();
        peer->draw_text(normal, b.x1, b.y1, t, k);
        if (k < length) {
            const auto n = static_cast<int32_t>(utf8_next(t, text_.size(), k) - k);
            const int32_t x = b.x1 + peer->text_width(normal, t, k);
            peer->draw_text(second, x, b.y1, t + k, n);
            peer->draw_text(normal, x + peer->text_width(second, t + k, n), b.y1, t + k + n, length - k - n);
        }
        extent_.set(peer->text_width(normal, t, length), 1);
        return 0;
    }

    enum { LEFT = kd_line::LEFT, CENTRE = kd_line::CENTRE, RIGHT = kd_line::RIGHT };
    constexpr size_t LINE_MAX = 499;
    const int32_t width = b.width();
    const int32_t flags = s->format;
    int32_t row = b.y1, widest = 0, height = 0;
    size_t pos = 0;
    while (pos < text_.size() && width > 0) {
        const int32_t line_height = peer->text_height(normal, "O", 1);
        // A line that would reach below the region is not started, so the extent covers only the
        // lines drawn.
        if (row + line_height - 1 > b.y2)
            break;
        const kd_line line_at = kd_next_line(text_, pos, width, flags, [&](const char* t, int32_t n) {
            return peer->text_width(normal, t, n);
        });
        const int align = line_at.align;
        ui_gfx* gc = line_at.second_context ? second : normal;
        pos = line_at.start;
        const size_t end = line_at.end, next = line_at.next;
        std::string line = text_.substr(pos, std::min(end - pos, LINE_MAX));
        // Done after the line was broken, so an underscore shows as a blank but is no place to
        // wrap: it holds words together.
        if (s->underscore)
            std::replace(line.begin(), line.end(), '_', ' ');
        const int32_t n = static_cast<int32_t>(line.size());
        const int32_t w = peer->text_width(gc, line.c_str(), n);
        // For x1 = 0, x2 = 9 and w = 4 a centred line starts at 3 and a right-aligned one at 6,
        // ending in column 9.
        int32_t x = b.x1;
        if (align == CENTRE)
            x = b.x1 + ((b.x2 - b.x1) - w + 1) / 2;
        else if (align == RIGHT)
            x = b.x2 - w + 1;
        peer->draw_text(gc, x, row, line.c_str(), n);
        widest = std::max(widest, w);
        row += line_height;
        height += line_height;
        pos = next;
    }
    extent_.set(widest, height);
    return 0;
}

// The state must not be null: it brings the cursor and scroll position in and takes the new scroll
// position, cursor place and last visible index out.
int kd_dtext::draw(kwinpeer* peer, const KRegion* region, kdrawstate* state)
{
    constexpr int32_t ALL_SHOWN = 100000;
    const char* text = text_ != nullptr ? text_ : "";
    const int32_t length = static_cast<int32_t>(strlen(text));
    const bounds b = local_bounds(peer, region);
    const int32_t width = b.width();
    const int32_t cursor = state->cursor_index;
    // A cursor left of the visible part pulls the start back to it; the loop below handles a
    // cursor too far right.
    int32_t first_visible = std::min(state->first_visible, cursor);
    // The contexts are the other way round than in kd_stext: here first is the focused one.
    ui_gfx* gc = state->focused ? first : second;
    // The characters from the first visible one to the cursor's cell must
    // fit the field. Indexes are of bytes, always where a character begins.
    while (first_visible < cursor && peer->text_width(gc, text + first_visible, cursor - first_visible) + 1 > width)
        first_visible = static_cast<int32_t>(utf8_next(text, length, first_visible));
    state->first_visible = first_visible;

    peer->fill_rect(gc, b.x1, b.y1, width, b.height());

    // Turns a local column into screen coordinates and stores them both in the state and in
    // k_display.
    auto place_cursor = [&](int32_t column, int32_t mode) {
        int32_t sx = 0, sy = 0;
        peer->to_screen(column, b.y1, &sx, &sy);
        state->cursor_column = k_display.cursor_column = sx;
        state->cursor_row = k_display.cursor_row = sy;
        state->cursor_mode = k_display.cursor_mode = mode;
    };
    int32_t column = b.x1, i = std::max<int32_t>(first_visible, 0);
    int32_t last = i - 1;
    while (i < length) {
        const auto n = static_cast<int32_t>(utf8_next(text, length, i) - i);
        const int32_t cells = peer->text_width(gc, text + i, n);
        // A wide character that would cross the right edge is left out whole, and one of no width
        // still needs a free column.
        if (column + std::max(cells, 1) - 1 > b.x2)
            break;
        peer->draw_text(gc, column, b.y1, text + i, n);
        last = i;
        if (state->focused && i == cursor)
            place_cursor(column, state->insert ? 2 : 1);
        column += cells;
        i += n;
    }
    // A cursor behind the last character is not met in the loop, so it is placed here, always with
    // mode 1 whatever the insert flag.
    if (state->focused && cursor >= length && column <= b.x2)
        place_cursor(column, 1);
    // The byte index of the last character drawn, or ALL_SHOWN when the text was drawn to its end.
    state->last_visible = i >= length ? ALL_SHOWN : last;
    return 0;
}

int kd_check::draw(kwinpeer* peer, const KRegion* region, const kdrawstate* state)
{
    const bounds b = local_bounds(peer, region);
    ui_gfx* gc = state->focused ? second : first;
    // Values 1 to 3 draw a plain X, 4 the letter chosen by letter_index; any other value, or an
    // index outside the letters, draws nothing.
    switch (state->shown_value) {
    case 1:
    case 2:
    case 3:
        peer->draw_text(gc, b.x1, b.y1, "X", 1);
        break;
    case 4:
        if (state->letters != nullptr && state->letter_index >= 0 &&
            state->letter_index < text_length(state->letters))
            peer->draw_text(gc, b.x1, b.y1, state->letters + state->letter_index, 1);
        break;
    }
    return 0;
}
