// The widget base.
#include "toolkit/widget.h"

#include <cstdio>

#include "toolkit/messages.h"
#include "toolkit/panel.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"

kwidget::kwidget()
{
    compose_hint();
}

kwidget::~kwidget()
{
    // The derived part is already destroyed here, so a virtual call made on this widget reaches
    // kwidget's own version. The region and the peer still exist until this body ends.
    if (parent_ != nullptr)
        parent_->remove_child(this);
    // A widget without parent may still be on the ring (or be the focus
    // widget, or the one a modal window gives the focus back to); none of
    // them may keep pointing at it.
    if (k_state.focus_ring)
        k_state.focus_ring->remove(this);
    // kfocusring::remove has done this already when there is a ring; the test covers the case
    // where none was ever made.
    if (k_state.focus_widget == this)
        k_state.focus_widget = nullptr;
    // The cast relies on the modal list holding nothing but windows.
    if (kwidgetlist* modals = k_state.modals.get())
        for (int i = 0; i < modals->count(); ++i)
            static_cast<kwindow*>(modals->at(i))->forget_focus(this);
}

int kwidget::show()
{
    if (shown_)
        return 1;
    // Must be set before raise is called, because kTLW::raise paints only a window already marked
    // shown.
    shown_ = 1;
    kTLW* top = get_toplevel();
    // A widget that is neither a top-level window nor attached is just marked shown; nobody is
    // told.
    if (top != nullptr && static_cast<kwidget*>(top) == this)
        top->raise();
    else if (parent_ != nullptr)
        parent_->child_shown(this);
    return 0;
}

int kwidget::hide()
{
    if (!shown_)
        return 1;
    // Cleared first, so the parent already finds the widget hidden when it is told.
    shown_ = 0;
    if (parent_ != nullptr)
        parent_->child_hidden(this);
    erase();
    return 0;
}

int kwidget::get_help_topic()
{
    if (help_topic_ != -1)
        return help_topic_;
    // Climbs one parent at a time: with -1 here and on the parent, and 7 on the grandparent, the
    // answer is 7.
    return parent_ != nullptr ? parent_->get_help_topic() : 0;
}

int kwidget::get_help_subtopic()
{
    // Not inherited, unlike the topic: sub-topic 3 on a widget without a topic, under a parent
    // with topic 7, asks for help on 7 and 3.
    return help_subtopic_ == -1 ? 0 : help_subtopic_;
}

const char* kwidget::get_hint()
{
    return hint_.c_str();
}

int kwidget::set_status_text(const char* text)
{
    status_text_ = text;
    return 0;
}

kpanel* kwidget::get_focus_panel()
{
    if (focus_panel_ != nullptr)
        return focus_panel_;
    // The search starts at the parent. A panel answers itself to get_panel, so asking this object
    // would make a panel without its own setting call itself without end.
    kpanel* enclosing = parent_ != nullptr ? parent_->get_panel() : nullptr;
    return enclosing != nullptr ? enclosing->get_focus_panel() : nullptr;
}

kpanel* kwidget::get_status_panel()
{
    if (status_panel_ != nullptr)
        return status_panel_;
    kpanel* enclosing = parent_ != nullptr ? parent_->get_panel() : nullptr;
    return enclosing != nullptr ? enclosing->get_status_panel() : nullptr;
}

kpanel* kwidget::get_panel()
{
    return parent_ != nullptr ? parent_->get_panel() : nullptr;
}

int kwidget::set_status_panel(kpanel* panel)
{
    status_panel_ = panel;
    return 0;
}

int kwidget::set_focus_panel(kpanel* panel)
{
    focus_panel_ = panel;
    return 0;
}

kwindow* kwidget::get_window()
{
    return parent_ != nullptr ? parent_->get_window() : nullptr;
}

kTLW* kwidget::get_toplevel()
{
    return parent_ != nullptr ? parent_->get_toplevel() : nullptr;
}

int kwidget::do_command(kevent* event)
{
    kwindow* window = get_window();
    return window != nullptr ? window->do_command(event) : -1;
}

int kwidget::can_focus()
{
    return shown_ && id_ != -1;
}

int kwidget::deliver(kevent* event)
{
    if (!shown_ && !event->reaches_hidden())
        return -1;
    if (event->target != this)
        return -1;
    // Only ever lowered here: a shown widget may sit in a hidden window, and then the 0 written by
    // kTLW::deliver has to stand.
    if (!shown_)
        event->visible = 0;
    return handle_event(event);
}

int kwidget::show_help()
{
    khelp_view* help = get_help_window();
    if (help == nullptr)
        return 1;
    return help->show_topic(get_help_topic(), get_help_subtopic());
}

KRegion* kwidget::get_region()
{
    return region_.get();
}

int kwidget::draw()
{
    if (peer_)
        peer_->raise();
    return 0;
}

int kwidget::erase()
{
    if (peer_)
        peer_->hide();
    return 0;
}

int kwidget::attached(kframe* parent)
{
    // A widget has one parent at a time; moving it to another frame takes a detach first.
    if (parent_ != nullptr)
        k_stop("%s", kmsg::already_attached);
    parent_ = parent;
    if (peer_) {
        // Peers nest by panel, not by frame: the parent peer is that of the nearest enclosing
        // panel, which may lie above the direct parent.
        kpanel* panel = parent->get_panel();
        peer_->set_parent_peer(panel != nullptr ? panel->get_peer() : nullptr);
    }
    return 0;
}

int kwidget::detatched()
{
    if (parent_ == nullptr)
        k_stop("%s", kmsg::not_attached);
    // The shown flag is left alone, so a widget attached again later comes back in the state it
    // had.
    parent_ = nullptr;
    if (peer_)
        peer_->set_parent_peer(nullptr);
    return 0;
}

int kwidget::handle_event(kevent* event)
{
    switch (event->type) {
    case EV_PAINT:
        // Without a peer the event still counts as consumed, so the tree behaves the same with no
        // display.
        if (peer_)
            peer_->show(&state_);
        return 0;
    case EV_LOSEFOCUS:
        // There is no can_focus test on this side: a widget that was hidden while focused must
        // still be able to drop the flag.
        state_.focused = 0;
        if (peer_)
            peer_->focus_lost();
        return 0;
    case EV_GETFOCUS:
        // Refuses before any state changes; the -1 tells the focus routines that the widget did
        // not accept.
        if (!can_focus()) {
            fputs(kmsg::skipping_focus, stderr);
            return -1;
        }
        state_.focused = 1;
        if (peer_)
            peer_->focus_gained();
        return 0;
    default:
        return -1;
    }
}

khelp_view* kwidget::get_help_window()
{
    return parent_ != nullptr ? parent_->get_help_window() : nullptr;
}

int kwidget::mark_changed()
{
    if (change_flag_ != nullptr)
        *change_flag_ = 1;
    return 0;
}

int kwidget::set_peer(kpeer* peer)
{
    // The old peer is deleted, so the new one must be a different object. Its parent peer is not
    // set here; that happens in attached.
    peer_.reset(peer);
    return 0;
}

const char* kwidget::set_key_hint(const char* text)
{
    hint1_ = text != nullptr ? text : "";
    return compose_hint();
}

const char* kwidget::set_extra_hint(const char* text)
{
    hint2_ = text != nullptr ? text : "";
    return compose_hint();
}

const char* kwidget::compose_hint()
{
    hint_ = hint1_;
    // "F1" and "Esc" give two lines; when just one of them is set, it stands alone without a stray
    // newline.
    if (!hint1_.empty() && !hint2_.empty())
        hint_ += '\n';
    hint_ += hint2_;
    // Points into hint_, so it holds only until the next composition or the widget's end.
    return hint_.c_str();
}

int kwidget::set_focus(kwidget* widget)
{
    return k_focus(k_focus_ring(), widget, nullptr);
}

const char* kwidget::region_text()
{
    return region_ ? region_->text() : kmsg::no_region;
}

// Without a callback *result is left untouched, so a caller should read it only when a callback is
// set or after an answer of 1.
int kw::do_callback(kwidget* widget, kevent* event, int* result)
{
    kcallback callback = widget->get_callback();
    if (callback == nullptr)
        return 0;
    const int r = callback(widget, event);
    // Stored before the answer is judged: a callback answering -1 leaves -1 in *result although 0
    // is returned. For 2 the value is overwritten below, giving *result -1 and a return of 1.
    if (result != nullptr)
        *result = r;
    switch (r) {
    case 0:
        return 1;
    case -1:
        return 0;
    case 2:
        if (result != nullptr)
            *result = -1;
        return 1;
    default:
        k_stop(kmsg::bad_callback, r);
    }
}
