// checkbox: a three-cell box showing one letter of its state letters
// (" X" at first: blank for state 0, "X" for 1) between the brackets. In
// the cycle mode (0) Space steps through the states and a typed letter
// (either case) jumps to the state of that letter; in the radio mode (1)
// the box shows between parentheses and the boxes of a group (link)
// exclude each other, Space setting one and clearing the others.
//
// Unlike the other widgets the box offers every event to its callback
// first; when the callback takes it, the box does nothing more.
#pragma once

#include "toolkit/align.h"
#include "toolkit/widget.h"

class kframe;

class checkbox : public kwidget {
public:
    static constexpr int PEER_ID = 10;
    static constexpr int MODE_CYCLE = 0, MODE_RADIO = 1;

    // A shown box of that id, 3 x 1, placed by the layout.
    checkbox(kframe* parent, int id, const Align& layout);
    checkbox(kframe* parent, int id, const char* status_text, const Align& layout);

    int handle_event(kevent* event) override;

    // The new state: in the cycle mode the value (0 for one without a
    // letter); in the radio mode 0 or 1, a box set clearing the rest of its
    // group; -1 in any other mode.
    virtual int set_state(int value);
    // The letters from now on (not copied); a state without a letter
    // becomes 0.
    virtual int set_state_letters(const char* letters);

    int get_state() const { return state_value_; }
    // The radio mode shows the box between "(" and ")".
    int set_mode(int mode);
    int get_mode() const { return mode_; }
    // Linked to itself the box starts a group; otherwise it joins the end
    // of the member's group.
    int link(checkbox* member);

private:
    void build(kframe* parent, int id, const char* status_text, const Align& layout);
    int letter_count() const;
    // Space or a hotkey: the next state (cycle) or set (radio).
    void toggle();
    void draw_if(const kevent* event);
    // Offers the activation to the callback, else hands it to the window;
    // the callback's answer when it took it, else 0.
    int activate();

    int state_value_ = 0;
    int mode_ = MODE_CYCLE;
    const char* letters_ = " X";
    checkbox* head_ = nullptr;
    checkbox* next_ = nullptr;
};
