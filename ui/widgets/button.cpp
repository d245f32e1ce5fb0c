// The push button.
#include "widgets/button.h"

#include <cstring>

#include "base/utf8.h"
#include "toolkit/frame.h"
#include "toolkit/messages.h"
#include "toolkit/toolkit.h"
#include "widgets/peers.h"

// Sets up a one-row push button and turns its triggers into activations. Both constructors go
// through build, which attaches the peer and region, joins the parent and shows the button.
// handle_event runs the common widget handling first, then sends Return, hotkeys and quiet
// activation through activate, and offers the other events it knows to the callback.
button::button(kframe* parent, const char* label, int id, const char* status_text, const Align& layout)
{
    build(parent, label, id, status_text, layout);
}

button::button(kframe* parent, const char* label, int id, const Align& layout)
{
    build(parent, label, id, nullptr, layout);
}

void button::build(kframe* parent, const char* label, int id, const char* status_text, const Align& layout)
{
    id_ = id;
    help_subtopic_ = id;
    if (status_text != nullptr)
        set_status_text(status_text);
    state_.format = 8;  // centred
    state_.cursor_mode = -1;
    label_ = label != nullptr ? label : "";
    set_peer(k_get_peer(PEER_ID));
    if (auto* peer = dynamic_cast<buttonpeer*>(peer_.get()))
        peer->set_label(label_.c_str());
    // Measured in cells, not bytes, plus one cell for each bracket: " Ok " has 4 cells, so the
    // region is 6 by 1.
    set_region(new KManagedRegion(KPoint(static_cast<int32_t>(utf8_cells(label_.data(), label_.size())) + 2, 1), layout));
    if (peer_)
        peer_->set_region(region_.get());
    set_key_hint(kmsg::button_hint);
    if (parent != nullptr)
        parent->add_child(this);
    show();
}

int button::set_label(const char* text)
{
    label_ = text != nullptr ? text : "";
    if (auto* peer = dynamic_cast<buttonpeer*>(peer_.get()))
        peer->set_label(label_.c_str());
    // Only a managed region can be resized here; with another kind, or none, the label changes and
    // the size stays.
    if (auto* managed = dynamic_cast<KManagedRegion*>(region_.get()))
        managed->set_size(KPoint(static_cast<int32_t>(utf8_cells(label_.data(), label_.size())) + 2, 1));
    k_advance_layout();
    return 0;
}

int button::set_hotkey_index(int n)
{
    state_.highlight_index = n;
    return 0;
}

bool button::activate(int* result)
{
    kevent a(EV_ACTIVATE, nullptr, id_);
    a.source = this;
    if (kw::do_callback(this, &a, result))
        return true;
    // The window's answer is dropped; false tells handle_event only that the callback passed, and
    // Return then counts as consumed.
    do_command(&a);
    return false;
}

int button::handle_event(kevent* event)
{
    const int common = kwidget::handle_event(event);
    // A button that cannot take the focus refuses it.
    if (event->type == EV_GETFOCUS && common != 0)
        return common;

    int result = 0;
    auto offer = [&](kevent* e, int otherwise) { return kw::do_callback(this, e, &result) ? result : otherwise; };
    switch (event->type) {
    case EV_KEY:
        if (event->mod0 == kkey::ret) {
            if (activate(&result))
                return result;
            return 0;
        }
        // A key the callback passes on gives -1, so it stays unconsumed and the window may turn it
        // into a command.
        return offer(event, -1);
    case EV_HOTKEY:
    case EV_ACTIVATE_QUIET:
        if (activate(&result))
            return result;
        return offer(event, 0);
    // A menu activation goes straight to the window; the callback is offered the menu event
    // afterwards, not an EV_ACTIVATE.
    case EV_ACTIVATE_MENU: {
        kevent a(EV_ACTIVATE, nullptr, id_);
        a.source = this;
        do_command(&a);
        return offer(event, 0);
    }
    case EV_GETFOCUS:
        if (event->visible && peer_)
            peer_->show(&state_);
        return offer(event, 0);
    case EV_LOSEFOCUS:
        if (kw::do_callback(this, event, &result))
            return result;
        if (event->visible && peer_)
            peer_->show(&state_);
        return offer(event, 0);
    case EV_REFRESH:
    case EV_REDRAW_QUIET:
    case EV_PAINT:
    case EV_PAINT_QUIET:
        return offer(event, 0);
    default:
        return -1;
    }
}
