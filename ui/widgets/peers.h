// The peers of the simple widgets, as the widgets see them: what a widget
// tells its peer besides painting it from its drawing state
// (toolkit/peer.h). The display back end implements them; a widget whose
// peer is of another kind (or that has none) tells it nothing.
#pragma once

#include "toolkit/peer.h"

class ui_gfx;

class buttonpeer : public kpeer {
public:
    // The label drawn between the brackets; copied.
    virtual int set_label(const char* text) = 0;
};

class textboxpeer : public kpeer {
public:
    // The text box's edit buffer, which the peer draws from (not owned).
    virtual int attach(const char* buffer) = 0;
};

class checkboxpeer : public kpeer {};

class labelpeer : public kpeer {
public:
    // The text of both text objects; copied.
    virtual int set_text(const char* text) = 0;
    // The normal text's two contexts (normal, focused).
    virtual int set_colors(ui_gfx* normal, ui_gfx* focused) = 0;
    // Non-zero: the highlighted text object draws.
    virtual int set_highlight(int flag) = 0;
};
