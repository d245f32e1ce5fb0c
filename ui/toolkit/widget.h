// kwidget: the root of the widget tree. Every button, text box, panel and
// window is a kwidget; frames (toolkit/frame.h) hold children. Widgets talk
// to each other only through events (toolkit/event.h) and draw only through
// their peer (toolkit/peer.h).
//
// A widget is made detached, hidden and without focus; a frame's add_child
// attaches it. Frames do not delete their children: the code that makes a
// widget deletes it, and deleting a widget detaches it from its parent,
// takes it out of the focus ring and deletes its peer and its region.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/event.h"
#include "toolkit/peer.h"
#include "toolkit/region.h"

class kframe;
class kpanel;
class kwindow;
class kTLW;

// The help window of a subtree, as widgets use it: shows the text of a
// (topic, sub-topic) pair; 0 when a text was shown, 1 otherwise.
class khelp_view {
public:
    virtual ~khelp_view() = default;
    virtual int show_topic(int topic, int subtopic) = 0;
};

class kwidget;
// A widget callback: 0 handled, -1 not handled, 2 handled with result -1;
// anything else ends the program (kw::do_callback).
using kcallback = int (*)(kwidget* widget, kevent* event);

class kwidget {
public:
    kwidget();
    virtual ~kwidget();
    kwidget(const kwidget&) = delete;
    kwidget& operator=(const kwidget&) = delete;

    // 1 when already shown; else shown, and the parent told (a top-level
    // window raises itself instead); 0.
    virtual int show();
    // 1 when not shown; else hidden, the parent told, the widget erased; 0.
    virtual int hide();
    // Own topic unless -1, else the parent's, else 0.
    virtual int get_help_topic();
    // Own sub-topic, -1 read as 0.
    virtual int get_help_subtopic();
    // Key hint line 1, a newline when both lines are set, line 2.
    virtual const char* get_hint();
    // The pointer is kept, not copied; 0.
    virtual int set_status_text(const char* text);
    // Own setting, else the enclosing panel's answer; null without panel.
    virtual kpanel* get_focus_panel();
    virtual kpanel* get_status_panel();
    // The enclosing panel (a panel answers itself); null without parent.
    virtual kpanel* get_panel();
    virtual int set_status_panel(kpanel* panel);
    virtual int set_focus_panel(kpanel* panel);
    // The enclosing window (a window answers itself); null without parent.
    virtual kwindow* get_window();
    // The top-level window (one answers itself); null without parent.
    virtual kTLW* get_toplevel();
    // Hands an event to the enclosing window's command callback; -1
    // without window.
    virtual int do_command(kevent* event);
    // Shown and with an id other than -1.
    virtual int can_focus();
    // Takes an event addressed to this widget; 0 consumed, -1 not.
    virtual int deliver(kevent* event);
    // The help window of the subtree shows (topic, sub-topic).
    virtual int show_help();
    virtual KRegion* get_region();
    // The peer comes to the front.
    virtual int draw();
    // The peer hides.
    virtual int erase();
    // Called by a frame taking the widget as its child.
    virtual int attached(kframe* parent);
    // Called by a frame giving the widget up.
    virtual int detatched();
    // EV_PAINT, EV_GETFOCUS and EV_LOSEFOCUS; -1 for everything else.
    virtual int handle_event(kevent* event);
    virtual khelp_view* get_help_window();

    int set_callback(kcallback callback) { callback_ = callback; return 0; }
    kcallback get_callback() const { return callback_; }
    int set_help_topic(int topic) { help_topic_ = topic; return 0; }
    int set_help_subtopic(int subtopic) { help_subtopic_ = subtopic; return 0; }
    int set_change_flag(int* flag) { change_flag_ = flag; return 0; }
    // Sets the change flag's int to 1 when one is set; 0.
    int mark_changed();
    // The peer is owned from now on (the old one deleted).
    int set_peer(kpeer* peer);
    kpeer* get_peer() const { return peer_.get(); }
    // The region is owned from now on.
    void set_region(KRegion* region) { region_.reset(region); }
    // Replace key hint line 1 or 2 by a copy (null clears it) and compose
    // the hint again.
    const char* set_key_hint(const char* text);
    const char* set_extra_hint(const char* text);
    // Gives the focus to another widget through the focus routine; its
    // result.
    int set_focus(kwidget* widget);

    kframe* get_parent() const { return parent_; }
    int is_shown() const { return shown_; }
    const char* get_status_text() const { return status_text_; }
    int get_id() const { return id_; }
    void set_id(int id) { id_ = id; }
    kdrawstate& state() { return state_; }
    void* owner_data = nullptr;  // a composite widget's mark on its parts

    // Debug aid: the region as "(x1,y1)-(x2,y2)" or "(No Region)".
    const char* region_text();

protected:
    // The composition behind set_key_hint and set_extra_hint.
    const char* compose_hint();

    kframe* parent_ = nullptr;
    std::unique_ptr<KRegion> region_;
    int shown_ = 0;
    const char* status_text_ = nullptr;
    kcallback callback_ = nullptr;
    int help_subtopic_ = -1;
    int help_topic_ = -1;
    int* change_flag_ = nullptr;
    kpanel* status_panel_ = nullptr;
    kpanel* focus_panel_ = nullptr;
    std::unique_ptr<kpeer> peer_;
    kdrawstate state_;
    int id_ = -1;
    std::string hint1_, hint2_, hint_;
};

namespace kw {
// Calls the widget's callback: 0 without one (not handled); otherwise the
// callback's answer goes to *result and 1 is returned when it handled the
// event (answer 0, or 2 which counts as result -1), 0 when it did not (-1).
// Any other answer ends the program with status 44.
int do_callback(kwidget* widget, kevent* event, int* result);
}  // namespace kw
