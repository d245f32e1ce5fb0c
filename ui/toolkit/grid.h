// Grid windows: frames that group widgets (a row of page buttons, a block
// of check boxes) so the arrow keys move the focus among them. The grid,
// not its children, joins the focus ring: Tab enters and leaves the group
// as one stop. Every move calls the grid's callback with an EV_SPECIAL of
// command -10 (CMD_GRID_MOVED) whose target is the child that took the
// focus.
//
//   gridwin     arrows, Space, Return, Line feed, Backspace; the nearest
//               child in the arrow's direction on the screen
//   ddgridwin   Up, Down, Space, Return, Line feed; the next child by id
//   cycgridwin  as gridwin, the next or previous child in list order,
//               wrapping around
//
// A grid has no region and no border; it measures its shown, focusable
// children through their regions, so such a child must not be a plain
// frame (asking a frame for its region ends the program).
#pragma once

#include "toolkit/frame.h"

// Handed as the focus argument to the child that takes the focus, so a
// nested grid goes on in the same direction.
struct kgrid_move {
    int32_t wrapped = 0;    // set by cycgridwin when it wrapped around
    int32_t direction = 0;  // 258 Down, 259 Up, 260 Left, 261 Right, 9 entered, 32 Space
};

class gridwin : public kframe {
public:
    static constexpr int32_t ENTERED = 9;

    gridwin(kframe* parent, int id, const Align& unused);
    ~gridwin() override = default;

    int deliver(kevent* event) override;
    int handle_event(kevent* event) override;
    // The children stay out of the focus ring.
    int register_focus(kwidget* child) override { return 0; }
    int remove_child(kwidget* child) override;

    // 1: entering by Tab goes back to the child that had the focus last.
    virtual int set_remember(int flag) { remember_ = flag != 0; return 0; }
    // The next child from current in direction (dx, dy); null for none.
    virtual kwidget* move_focus(kwidget* current, int dx, int dy);
    virtual kwidget* get_first_child() { return children_.first(); }

    // 1: Space steps to the child with the next higher id.
    void set_vertical(int flag) { space_by_id_ = flag != 0; }
    // 1: an arrow that finds no further child still counts as consumed.
    void set_keep_keys(int flag) { keep_keys_ = flag != 0; }
    // Moves the focus as the movement record says: 0 when it moved to a new
    // child, 1 when it fell back to start (or found nothing).
    int step(kwidget* start);
    // The top-left shown, focusable child (row first) takes the focus; 0,
    // or 1 when none does.
    int focus_first();

    kwidget* current_child() const { return current_; }
    int current_id() const { return current_id_; }
    kgrid_move& movement() { return move_; }

protected:
    // Focus to the candidate with the movement record, then the callback.
    void give_focus(kwidget* candidate);
    // The shown, focusable children that have a region.
    bool measurable(kwidget* child);
    // A key's direction for this grid; -1 when the grid does not move on it.
    virtual int32_t key_direction(int32_t key);
    // After routing a key nobody below consumed: move, 0 or -1.
    int move_on_key(kevent* event);

    kwidget* current_ = nullptr;
    int current_id_ = -1;
    bool remember_ = false;
    bool space_by_id_ = false;
    bool keep_keys_ = false;
    kgrid_move move_;
};

class ddgridwin : public gridwin {
public:
    ddgridwin(kframe* parent, int id, const Align& unused) : gridwin(parent, id, unused) {}
    kwidget* move_focus(kwidget* current, int dx, int dy) override;

protected:
    int32_t key_direction(int32_t key) override;
};

class cycgridwin : public gridwin {
public:
    cycgridwin(kframe* parent, int id, const Align& unused) : gridwin(parent, id, unused) {}
    kwidget* move_focus(kwidget* current, int dx, int dy) override;
};
