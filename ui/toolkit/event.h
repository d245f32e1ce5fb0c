// The event record, through which widgets talk to each other, with the event
// types, the command codes and the key codes the toolkit acts on.
//
// An event is built on the caller's stack with every field zero, then given
// its type, modifiers and target, and handed to a top-level window's
// deliver; it travels down the chain of frames to its target along the
// route path it carries (toolkit/frame.h), and the result comes back up the
// same chain: 0 when consumed, -1 when not.
#pragma once

#include <cstdint>

#include "toolkit/region.h"

class kwidget;

// Event types: a base number in the low 7 bits, class bits above. Events of
// class 0x800 reach hidden widgets too; all others only shown ones.
enum kevent_type : int32_t {
    EV_KEY_NF = 7,        // base number of EV_KEY
    EV_GETFOCUS = 9,      // take the focus: refusal -1; argument as given to k_focus
    EV_ACTIVATE = 15,     // a command or button id (mod0) for the window's callback
    EV_REFRAME = 25,      // a panel redraws its border and caption only
    EV_PAINT = 264,       // draw yourself (frames: and your children)
    EV_KEY = 519,         // a key code in mod0, for the focus widget
    EV_SPECIAL = 530,     // a command code in mod0, for the focus widget first
    EV_LOSEFOCUS = 2058,  // you lose the focus
    EV_BASIS = 2072,      // layout pass: panels recompute their interiors
};
constexpr int32_t EV_BASE_MASK = 0x7f;
constexpr int32_t EV_CLASS_MASK = 0xf80;
constexpr int32_t EV_CLASS_ANY_SHOWN = 0x800;  // delivered to hidden widgets too

// Command codes of EV_SPECIAL and EV_ACTIVATE (mod0); button ids are
// positive, commands negative.
enum kcommand : int32_t {
    CMD_CANCEL = -1,    // Escape, F10, KEY_CANCEL
    CMD_EXIT = -2,      // F2, Ctrl-W, KEY_EXIT
    CMD_HINT = -3,      // F3, Ctrl-E: the focus widget's key hint
    CMD_HELP = -4,      // F1, Ctrl-V, KEY_HELP: the focus widget's help
    CMD_F5 = -5,        // F5: no meaning in the toolkit
    CMD_NEXT = -7,      // Tab: next widget of the focus ring
    CMD_GRID_MOVED = -10,  // a grid window moved the focus
    CMD_DELETE = -11,   // F6, Ctrl-X
    CMD_CHOICES = -12,  // F4, Ctrl-T
};

// Key codes, those of the curses keypad (the curses back end checks that
// they agree).
namespace kkey {
constexpr int32_t backspace_ctl = 8, tab = 9, line_feed = 10, ret = 13, escape = 27, space = 32;
constexpr int32_t down = 258, up = 259, left = 260, right = 261;
constexpr int32_t f0 = 264;
constexpr int32_t f(int n) { return f0 + n; }
constexpr int32_t cancel = 355, exit = 361, help = 363;
constexpr int32_t home = 262, backspace = 263, delete_line = 328, insert_line = 329, delete_char = 330,
                  insert_char = 331, next_page = 338, previous_page = 339, end = 360, resize = 410;
constexpr int32_t ctrl_c = 3, del = 127;
constexpr int32_t ctrl(char letter) { return letter & 0x1f; }
}  // namespace kkey

struct kevent {
    static constexpr int ROUTE_MAX = 10;

    int32_t type = 0;
    int32_t mod0 = 0;       // key code, command code or button id
    int32_t mod1 = 0;       // set by no event type
    kwidget* source = nullptr;  // drop-downs: the item an event comes from
    int32_t visible = 0;    // 1 while the event passed only shown widgets
    void* argument = nullptr;   // EV_GETFOCUS: the focus routine's argument
    KUserRegion region;     // empty in every event the program builds
    kwidget* target = nullptr;
    kwidget* route[ROUTE_MAX] = {};
    int32_t depth = 0;      // pointers on the route path
    int32_t remaining = 0;  // of those, not yet consumed

    kevent() = default;
    kevent(int32_t type, kwidget* target, int32_t mod0 = 0) : type(type), mod0(mod0), target(target) {}

    int32_t base() const { return type & EV_BASE_MASK; }
    bool reaches_hidden() const { return (type & EV_CLASS_ANY_SHOWN) != 0; }

    // A push beyond ROUTE_MAX is dropped; a pop of an empty path is null.
    void push_route(kwidget* w);
    kwidget* pop_route();
    void reset_route() { depth = remaining = 0; }

    // Debug aid: the event's type and modifiers on standard error.
    void dump() const;
};
