// Frames: children, focus registration and event routing.
#include "toolkit/frame.h"

#include <cstdio>
#include <vector>

#include "toolkit/messages.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"

namespace {
// A copy of the child list, so that a child's handling may change the list
// while the frame walks it.
std::vector<kwidget*> snapshot(kwidgetlist& list)
{
    std::vector<kwidget*> out;
    out.reserve(static_cast<size_t>(list.count()));
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.at(i));
    return out;
}
}  // namespace

kframe::kframe() = default;

// The loop ends because remove_child takes the first child off the list on each pass. During
// destruction the virtual call reaches kframe's own remove_child, not a subclass's override.
kframe::~kframe()
{
    // Children outlive their frame: none may keep pointing at it.
    while (kwidget* child = children_.first())
        remove_child(child);
}

int kframe::show()
{
    if (shown_)
        return 1;
    kwidget::show();
    return 0;
}

int kframe::hide()
{
    if (!shown_)
        return 1;
    kwidget::hide();
    // Told only after kwidget::hide, so the parent's repaint already finds this frame hidden.
    if (parent_ != nullptr)
        parent_->child_hidden(this);
    return 0;
}

int kframe::deliver(kevent* event)
{
    if (!shown_)
        event->visible = 0;
    // A hidden frame refuses the event for its whole subtree unless the 0x800 bit is set: EV_PAINT
    // (0x108) stops here, EV_LOSEFOCUS (0x80a) goes on.
    if (!event->reaches_hidden() && !shown_)
        return -1;
    return event->target == this ? handle_event(event) : advance_along_rp(event);
}

KRegion* kframe::get_region()
{
    k_stop("%s", kmsg::frame_region);
}

int kframe::draw()
{
    // The frame draws before its children, which would otherwise be painted over; erase goes the
    // opposite way.
    kwidget::draw();
    for (kwidget* child : snapshot(children_))
        child->draw();
    return 0;
}

int kframe::erase()
{
    for (kwidget* child : snapshot(children_))
        child->erase();
    kwidget::erase();
    return 0;
}

int kframe::handle_event(kevent* event)
{
    switch (event->type) {
    case EV_PAINT: {
        // A fresh event, because broadcast overwrites target and route, and the caller's event
        // keeps its own this way.
        kevent paint(EV_PAINT, nullptr);
        broadcast(&paint);
        return 0;
    }
    case EV_BASIS:
        // Here the caller's own event is passed on, so with children its target and route are
        // changed on return.
        broadcast(event);
        return 0;
    case EV_GETFOCUS:
        if (focus_child_ != nullptr) {
            // A frame takes no focus itself: it readdresses the request to its focus child and
            // refuses when there is none. The argument travels along, and deliver builds a new
            // route from this frame.
            kevent focus(EV_GETFOCUS, focus_child_);
            focus.argument = event->argument;
            return deliver(&focus);
        }
        return -1;
    default:
        return -1;
    }
}

khelp_view* kframe::get_help_window()
{
    if (help_window_ != nullptr)
        return help_window_;
    // The search climbs one parent per call, so the nearest ancestor with a window wins.
    khelp_view* inherited = parent_ != nullptr ? parent_->get_help_window() : nullptr;
    return inherited != nullptr ? inherited : k_state.help_window;
}

int kframe::add_child(kwidget* child)
{
    children_.add(child);
    // Attached before the paint, since post_paint's event is routed by following parent pointers
    // up from the child.
    child->attached(this);
    register_focus(child);
    if (shown_ && child->is_shown())
        post_paint(child);
    return 0;
}

int kframe::remove_child(kwidget* child)
{
    // A widget that is not on this list is left alone, so another frame's child keeps its parent
    // and its place in the focus ring.
    if (!children_.contains(child))
        return 0;
    k_focus_ring()->remove(child);
    child->detatched();
    children_.remove(child);
    return 0;
}

int kframe::child_hidden(kwidget* child)
{
    // Repaints the whole frame, not the child, which a paint no longer reaches once it is hidden.
    post_paint(this);
    return 0;
}

int kframe::child_shown(kwidget* child)
{
    if (!shown_ || get_toplevel() == nullptr)
        return 1;
    post_paint(child);
    return 0;
}

int kframe::raise_child(kwidget* child)
{
    children_.move_to_back(child);
    child->draw();
    return 0;
}

int kframe::lower_child(kwidget* child)
{
    children_.move_to_front(child);
    return 1;
}

int kframe::set_focus_children(int flag)
{
    // Read by register_focus when a child is added; children added earlier keep their place in or
    // out of the ring.
    focus_children_ = flag != 0;
    return 0;
}

int kframe::set_focus_child(kwidget* child)
{
    focus_child_ = child;
    return 0;
}

int kframe::register_focus(kwidget* child)
{
    if (focus_children_)
        k_focus_ring()->add(child);
    return 0;
}

int kframe::set_help_window(khelp_view* window)
{
    if (help_window_ != nullptr)
        return 1;
    help_window_ = window;
    return 0;
}

void kframe::set_name(const char* name)
{
    // The name is a debug aid of at most 63 characters.
    name_.assign(name != nullptr ? name : "");
    if (name_.size() > 63)
        name_.resize(63);
}

void kframe::broadcast(kevent* event)
{
    for (kwidget* child : snapshot(children_)) {
        // Each delivery uses up the path, so it is cleared for every child. With the child itself
        // as target, a child frame handles the event instead of routing it.
        event->reset_route();
        event->target = child;
        child->deliver(event);
    }
}

void kframe::build_rp(kevent* event)
{
    event->reset_route();
    // Pushes the target, then each ancestor below this frame. For a button in a panel in this
    // window it pushes button, then panel; the first pop gives the panel, whose own
    // advance_along_rp pops the button. The target must lie below this frame, or the climb reaches
    // a null parent and the program stops.
    for (kwidget* w = event->target; w != this; w = w->get_parent()) {
        if (w == nullptr)
            k_stop("%s", kmsg::broken_route);
        event->push_route(w);
    }
}

int kframe::advance_along_rp(kevent* event)
{
    // A nonzero remaining means a frame further up built the path, so this one only takes the next
    // step.
    if (event->remaining != 0) {
        if (kwidget* next = event->pop_route())
            return next->deliver(event);
    }
    build_rp(event);
    kwidget* next = event->pop_route();
    if (next == nullptr)
        k_stop("%s", kmsg::empty_route);
    return next->deliver(event);
}

int kframe::post_paint(kwidget* target)
{
    kTLW* top = get_toplevel();
    if (top == nullptr)
        return 0;
    // Sent from the top-level window down, so a hidden frame on the way stops the paint.
    kevent paint(EV_PAINT, target);
    return top->deliver(&paint);
}

void kframe::print_path()
{
    for (kwidget* w = this; w != nullptr; w = w->get_parent()) {
        kframe* f = dynamic_cast<kframe*>(w);
        fprintf(stderr, "%s:", f != nullptr ? f->get_name() : "?");
    }
    fputs("\n", stderr);
}
