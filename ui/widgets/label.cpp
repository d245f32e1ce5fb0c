// The static text.
#include "widgets/label.h"

#include <algorithm>
#include <cstring>

#include "base/utf8.h"
#include "toolkit/frame.h"
#include "toolkit/toolkit.h"
#include "widgets/draw.h"
#include "widgets/events.h"
#include "widgets/peers.h"

// Keeps the text and its colours in the peer, and the format flags, wrap limits and region here. A
// new text goes to the peer first, then the region is resized from the same text and the layout
// advanced. The setters for wrapping, flags and underscores only store values for later use, and
// the keys a label receives become commands.
label::label(kframe* parent, const char* text, int id, const Align& layout)
{
    id_ = id;
    help_subtopic_ = id;
    state_.format |= 1;  // wrap, besides the default backslash codes
    const char* t = text != nullptr ? text : "";
    set_peer(k_get_peer(PEER_ID));
    // With no peer, or one of another kind, the text is skipped but the region is still made; the
    // setters below follow the same rule.
    if (auto* peer = dynamic_cast<labelpeer*>(peer_.get())) {
        peer->set_text(t);
        peer->set_highlight(0);
    }
    // The width counts terminal cells, not bytes: "->" gives 4 here, while set_text later gives
    // the same text 2.
    set_region(new KManagedRegion(KPoint(static_cast<int32_t>(utf8_cells(t, strlen(t))) + 2, 1), layout));
    if (peer_)
        peer_->set_region(region_.get());
    if (parent != nullptr)
        parent->add_child(this);
    show();
}

int label::set_text(const char* text)
{
    const char* t = text != nullptr ? text : "";
    if (auto* peer = dynamic_cast<labelpeer*>(peer_.get()))
        peer->set_text(t);
    if (auto* managed = dynamic_cast<KManagedRegion*>(region_.get())) {
        KPoint size(static_cast<int32_t>(utf8_cells(t, strlen(t))), 1);
        if (wrap_columns_ > 0) {
            // Wrapping is forced for the measurement, even when set_flags has turned flag 1 off.
            const KPoint wrapped = kd_wrapped_size(t, wrap_columns_, state_.format | 1);
            // A text of 5 rows with a limit of 3 gets 3 rows; an empty one still gets 1.
            size.set(wrapped.x(), std::max<int32_t>(1, std::min(wrapped.y(), wrap_rows_)));
        }
        managed->set_size(size);
    }
    k_advance_layout();
    return 0;
}

int label::set_wrap(int32_t columns, int32_t max_rows)
{
    wrap_columns_ = columns;
    wrap_rows_ = std::max<int32_t>(max_rows, 1);
    return 0;
}

int label::set_highlight(int flag)
{
    // No repaint is posted here; listbox::highlight_item posts its own after the call.
    highlight_ = flag != 0;
    if (auto* peer = dynamic_cast<labelpeer*>(peer_.get()))
        peer->set_highlight(highlight_);
    return 0;
}

int label::set_colors(ui_gfx* normal, ui_gfx* focused)
{
    if (auto* peer = dynamic_cast<labelpeer*>(peer_.get()))
        peer->set_colors(normal, focused);
    return 0;
}

int label::set_flags(int32_t flags)
{
    // Replaces the whole set: passing 8 alone also drops the wrapping and backslash codes the
    // constructor left on.
    state_.format = flags;
    return 0;
}

int label::set_underscore(int flag)
{
    state_.underscore = flag;
    return 0;
}

int label::set_layout(const Align& layout)
{
    if (auto* managed = dynamic_cast<KManagedRegion*>(region_.get()))
        managed->set_align(layout);
    k_advance_layout();
    return 0;
}

int label::handle_event(kevent* event)
{
    // A label refuses the focus without a word: the focus ring passes over
    // labels on every Tab.
    if (event->type == EV_GETFOCUS)
        return -1;
    // The base class's answer is ignored; the switch alone decides what the caller is told.
    kwidget::handle_event(event);
    switch (event->type) {
    case EV_KEY: {
        int32_t command;
        switch (event->mod0) {
        case kkey::ret:
            command = id_;
            break;
        case kkey::line_feed:
        case kkey::down:
            command = -9;
            break;
        case kkey::up:
            command = -8;
            break;
        default:
            return -1;
        }
        kevent a(EV_ACTIVATE, nullptr, command);
        do_command(&a);
        return 0;
    }
    case EV_ACTIVATE_MENU:
    case EV_ACTIVATE_QUIET: {
        kevent a(EV_ACTIVATE, nullptr, id_);
        do_command(&a);
        return 0;
    }
    case EV_CHECK_KEY: {
        // The note names this label as its source, so the receiver can tell which label it came
        // from.
        kevent note(EV_PARENT_NOTE, parent_);
        note.source = this;
        do_command(&note);
        return 0;
    }
    case EV_REFRESH:
    case EV_REDRAW_QUIET:
    case EV_PAINT:
    case EV_PAINT_QUIET:
    case EV_LOSEFOCUS:
        return 0;
    default:
        return -1;
    }
}
