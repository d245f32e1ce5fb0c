// Graphics contexts, colour names and the colour-pair table.
#include "curses/gfx.h"

#include <cstring>
#include <vector>

#include "toolkit/display.h"

// Last: its macros would rename the toolkit's members.
#include <curses.h>

namespace {

// The entry at index i stands for curses pair i + 1, since attribute() takes a new pair's number
// from the table's size. Entries may therefore only be appended, or the whole table cleared:
// removing or reordering one would put later numbers out of step.
struct pair_entry {
    chtype attribute;
    int32_t foreground;  // as asked for, bold bit included
    int32_t background;
};
std::vector<pair_entry> pairs;
// The newest living context. Each links itself in on construction and out on destruction, so
// setup_color_pairs() can reach them all without owning any.
ui_gfxNC* context_head = nullptr;

struct named_value {
    const char* name;
    int32_t value;
};
// In the order names are compared; the first match wins.
const named_value COLOR_NAMES[] = {
    {"black", COLOR_BLACK},
    {"red", COLOR_RED},
    {"green", COLOR_GREEN},
    {"yellow", COLOR_YELLOW | static_cast<int32_t>(A_BOLD)},
    {"blue", COLOR_BLUE},
    {"magenta", COLOR_MAGENTA},
    {"cyan", COLOR_CYAN},
    {"white", COLOR_WHITE},
    {"brown", COLOR_YELLOW},
    {"grey", COLOR_WHITE},
    {"gray", COLOR_WHITE},
};
// Compared after the colour names. In colour mode these values still act as colours: "bold" is
// A_BOLD over colour 0, the same value as "darkgray".
const named_value ATTRIBUTE_NAMES[] = {
    {"bright white", COLOR_WHITE | static_cast<int32_t>(A_BOLD)},
    {"brightwhite", COLOR_WHITE | static_cast<int32_t>(A_BOLD)},
    {"bold", static_cast<int32_t>(A_BOLD)},
    {"underline", static_cast<int32_t>(A_UNDERLINE)},
    {"blink", static_cast<int32_t>(A_BLINK)},
    {"normal", 0},
    {"reverse", static_cast<int32_t>(A_REVERSE)},
    {"standout", static_cast<int32_t>(A_STANDOUT)},
    {"dim", 0},
    {"invis", static_cast<int32_t>(A_INVIS)},
    {"invisible", static_cast<int32_t>(A_INVIS)},
};

// The highest pair number an attribute can carry on this terminal.
int pair_limit()
{
    // The field holding the pair number in an attribute can be narrower than the terminal's range.
    // With an 8-bit field, 65536 pairs still give 255, while 64 pairs give 63, as pair 0 is
    // counted among them.
    const int in_attribute = static_cast<int>(A_COLOR >> NCURSES_ATTR_SHIFT);
    return COLOR_PAIRS - 1 < in_attribute ? COLOR_PAIRS - 1 : in_attribute;
}

}  // namespace

int32_t color_value(const char* name)
{
    if (name == nullptr)
        return COLOR_WHITE;
    for (const named_value& n : COLOR_NAMES)
        if (strcmp(name, n.name) == 0)
            return n.value;
    // Plain "gray" and "grey" have matched above, so the prefix test catches longer names:
    // "gray50" becomes bright black, whatever its number.
    if (strcmp(name, "darkgray") == 0 || strncmp(name, "gray", 4) == 0 || strncmp(name, "grey", 4) == 0)
        return COLOR_BLACK | static_cast<int32_t>(A_BOLD);
    for (const named_value& n : ATTRIBUTE_NAMES)
        if (strcmp(name, n.name) == 0)
            return n.value;
    return COLOR_WHITE;
}

ui_gfxNC::ui_gfxNC()
{
    next_ = context_head;
    if (context_head != nullptr)
        context_head->prev_ = this;
    context_head = this;
}

ui_gfxNC::~ui_gfxNC()
{
    if (prev_ != nullptr)
        prev_->next_ = next_;
    if (next_ != nullptr)
        next_->prev_ = prev_;
    if (context_head == this)
        context_head = next_;
}

int ui_gfxNC::set_foreground_name(const char* name)
{
    foreground = color_value(name);
    resolve();
    return 0;
}

int ui_gfxNC::set_foreground(int32_t value)
{
    foreground = value;
    resolve();
    return 0;
}

int ui_gfxNC::set_background_name(const char* name)
{
    background = color_value(name);
    resolve();
    return 0;
}

int ui_gfxNC::set_background(int32_t value)
{
    background = value;
    resolve();
    return 0;
}

void ui_gfxNC::resolve()
{
    // On a fresh context no pair is asked for until the second colour arrives. Once both are set,
    // every change resolves at once: going from white on black to red on blue, foreground first,
    // also enters red on black.
    if (foreground != -1 && background != -1)
        resolved_ = attribute();
}

uint32_t ui_gfxNC::attribute()
{
    if (k_display.monochrome)
        return static_cast<uint32_t>(foreground);
    const int32_t bold = foreground & static_cast<int32_t>(A_BOLD);
    const int32_t colour = foreground & ~static_cast<int32_t>(A_BOLD);
    // Done before the search, so "yellow" and "brown" backgrounds share an entry.
    if (background & static_cast<int32_t>(A_BOLD))
        background &= ~static_cast<int32_t>(A_BOLD);
    for (const pair_entry& p : pairs)
        if (p.foreground == foreground && p.background == background)
            return bold | p.attribute;
    const int n = static_cast<int>(pairs.size()) + 1;
    // A pair the terminal does not have would draw in whatever colours
    // that number happens to mean: use the terminal's own colours instead.
    chtype attribute = 0;
    if (n <= pair_limit() && init_pair(static_cast<short>(n), static_cast<short>(colour),
                                       static_cast<short>(background)) == OK)
        attribute = COLOR_PAIR(n);
    // Entered even when no pair was made, so the same colours are found next time with attribute 0
    // and init_pair is not tried again.
    pairs.push_back({attribute, foreground, background});
    return bold | attribute;
}

void setup_color_pairs()
{
    // The attributes the contexts hold refer to the old numbering from here on, until the loop
    // below has resolved each of them.
    pairs.clear();
    if (k_display.monochrome) {
        pairs.push_back({A_BOLD, COLOR_WHITE, COLOR_BLACK});
    } else {
        const bool made = pair_limit() >= 1 && init_pair(1, COLOR_WHITE, COLOR_BLACK) == OK;
        pairs.push_back({made ? COLOR_PAIR(1) : 0, COLOR_WHITE, COLOR_BLACK});
    }
    for (ui_gfxNC* c = context_head; c != nullptr; c = c->next_)
        c->resolve();
}

int color_pair_count()
{
    return static_cast<int>(pairs.size());
}
