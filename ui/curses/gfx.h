// Graphics contexts: what everything the toolkit draws is drawn in. A
// context holds a foreground and a background colour (in monochrome mode
// the foreground is a curses attribute instead), a fill character, and the
// frame flag: 0 draws clipped to the window's visible interior, 1 to its
// visible rectangle, border included (the Window elements of a colour set).
//
// Colour values: a curses colour number (0 black, 1 red, 2 green, 3
// yellow, 4 blue, 5 magenta, 6 cyan, 7 white), with A_BOLD for the bright
// form; color_value gives the value of a colour or attribute name.
//
// The curses contexts (ui_gfxNC) turn their colours into a curses
// attribute through one process-wide table of colour pairs: one pair per
// distinct (foreground, background), numbered from 1 in the order they are
// first asked for; pair 1 is white on black. A pair beyond what the
// terminal offers is pair 0, the terminal's own colours.
#pragma once

#include <cstdint>

class ui_gfx {
public:
    virtual ~ui_gfx() = default;
    // The setters of a context that draws nothing do nothing and answer 1.
    virtual int set_foreground_name(const char* name) { return 1; }
    virtual int set_foreground(int32_t value) { return 1; }
    virtual int set_background_name(const char* name) { return 1; }
    virtual int set_background(int32_t value) { return 1; }

    int32_t foreground = -1;  // -1: not set
    int32_t background = -1;
    uint32_t fill = ' ';      // the fill character (a curses character)
    int32_t frame = 0;
};

class ui_gfxNC : public ui_gfx {
public:
    // A context without colours, at the head of the context list.
    ui_gfxNC();
    ~ui_gfxNC() override;

    // Each stores the value and resolves the context; 0.
    int set_foreground_name(const char* name) override;
    int set_foreground(int32_t value) override;
    int set_background_name(const char* name) override;
    int set_background(int32_t value) override;

    // With both colours set, the resolved attribute becomes attribute();
    // otherwise it stays (0 until then: the terminal's default rendition).
    void resolve();
    // Monochrome: the foreground. Colour: the pair of the colours (made
    // when new), with A_BOLD for a bright foreground; a bright background is
    // the plain colour, and the stored background loses its bold bit.
    uint32_t attribute();
    uint32_t resolved() const { return resolved_; }

private:
    friend void setup_color_pairs();
    uint32_t resolved_ = 0;
    ui_gfxNC* next_ = nullptr;
    ui_gfxNC* prev_ = nullptr;
};

// The value of a colour or attribute name; white for a name it does not
// know.
int32_t color_value(const char* name);
// Rebuilds the pair table (pair 1 white on black; in monochrome A_BOLD and
// no pair) and resolves every context again, newest first, so pairs are
// numbered again in that order.
void setup_color_pairs();
// The number of entries of the pair table.
int color_pair_count();
