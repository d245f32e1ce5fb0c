// label: a line of static text (captions beside fields, page texts, the
// "->" of a list). A label never takes the focus; it can be highlighted
// (Widget.HighText colours instead of Widget.Background), recoloured, and
// given a new text while its window is shown. Its text is laid out with
// wrapping and backslash codes (toolkit drawing objects, widgets/draw.h).
// Dialogs give their labels the id 1000, decorations -1.
#pragma once

#include "toolkit/align.h"
#include "toolkit/widget.h"

class kframe;
class ui_gfx;

class label : public kwidget {
public:
    static constexpr int PEER_ID = 9;

    // A shown label of that id, the text's length plus two wide and one row
    // high, placed by the layout; added to the parent when given.
    label(kframe* parent, const char* text, int id, const Align& layout);

    int handle_event(kevent* event) override;

    virtual int set_highlight(int flag);
    // A new text; the region becomes exactly its length by one row, or,
    // with a wrap width, the text wrapped into that width (its widest
    // line by its rows, at most max rows).
    virtual int set_text(const char* text);
    // The width the text wraps into and the rows it may take (a text
    // given the space the layout has for it); takes effect with the next
    // set_text. 0 columns: one row of the whole text again.
    int set_wrap(int32_t columns, int32_t max_rows);
    // The contexts of the normal (unhighlighted) text: normal and focused.
    virtual int set_colors(ui_gfx* normal, ui_gfx* focused);
    // The text format flags: 1 wrap, 2 backslash codes, 4 skip leading
    // blanks, 8 centre every line.
    virtual int set_flags(int32_t flags);
    // 1: each "_" is drawn as a blank.
    virtual int set_underscore(int flag);
    // Places the region by another layout.
    int set_layout(const Align& layout);

    int get_highlight() const { return highlight_; }

private:
    int highlight_ = 0;
    int32_t wrap_columns_ = 0, wrap_rows_ = 0;
};
