// kframe: a widget with children. It keeps the child list (in drawing
// order: the last is drawn last, on top), decides which children join the
// focus ring, may own a help window for its subtree, and routes events.
//
// Routing: an event enters at a top-level window and travels down to its
// target along a route path recorded in the event, built once by the first
// frame that routes it (advance_along_rp); each frame below takes the next
// step. Results travel back up the same chain as return values, so a frame
// that overrides deliver can act on an event its target did not consume;
// intermediate frames never handle an event addressed below them.
//
// A frame does not delete its children; deleting a frame detaches them
// first, so none keeps a pointer to it.
#pragma once

#include <string>

#include "toolkit/widget.h"
#include "toolkit/widgetlist.h"

class kframe : public kwidget {
public:
    kframe();
    ~kframe() override;

    int show() override;
    int hide() override;
    int deliver(kevent* event) override;
    // A plain frame has no region: asking ends the program (status 44).
    KRegion* get_region() override;
    int draw() override;
    int erase() override;
    int handle_event(kevent* event) override;
    // Own help window, else the parent's, else the toolkit's.
    khelp_view* get_help_window() override;

    // Adds the child (once), attaches it, registers it for the focus ring,
    // and paints it when frame and child are shown; 0.
    virtual int add_child(kwidget* child);
    // Takes the child out of the focus ring (the focus is cleared when it
    // held it), detaches it and removes it from the list; 0.
    virtual int remove_child(kwidget* child);
    // Repaints the frame; 0.
    virtual int child_hidden(kwidget* child);
    // 1 when the frame is hidden or has no top-level window; else paints
    // the child; 0.
    virtual int child_shown(kwidget* child);
    // Moves the child to the end of the list and draws it; 0.
    virtual int raise_child(kwidget* child);
    // Moves the child to the start of the list; 1.
    virtual int lower_child(kwidget* child);
    virtual int set_focus_children(int flag);
    virtual int set_focus_child(kwidget* child);
    // Adds the child to the focus ring when children join it.
    virtual int register_focus(kwidget* child);

    // 1 without change when one is set; else stored, 0.
    int set_help_window(khelp_view* window);
    void set_name(const char* name);
    const char* get_name() const { return name_.c_str(); }
    kwidgetlist* children() { return &children_; }
    kwidget* get_focus_child() const { return focus_child_; }

    // Hands the event to every child in list order, as its target; the
    // results are ignored.
    void broadcast(kevent* event);
    // Builds the route path from the event's target up to this frame.
    void build_rp(kevent* event);
    // Moves the event one frame further along its path.
    int advance_along_rp(kevent* event);
    // Posts EV_PAINT for a widget to this frame's top-level window; 0
    // without one.
    int post_paint(kwidget* target);

    // Debug aid: the names of this frame and its ancestors on standard
    // error.
    void print_path();

protected:
    kwidgetlist children_;
    KPoint point_a_, point_b_;  // kept for subclasses
    khelp_view* help_window_ = nullptr;
    int focus_children_ = 1;
    kwidget* focus_child_ = nullptr;
    std::string name_ = "noname";
};
