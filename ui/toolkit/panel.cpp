// Panels: region, border, interior, scroll origin and clipped layout.
#include "toolkit/panel.h"

#include "toolkit/messages.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"

// Keeps a panel's border, texts and scroll origin, and turns its region into the clipped
// rectangles its peer draws in. Border and origin setters store their value and post EV_BASIS,
// redraw posts EV_REFRAME, and the top-level window delivers either one. On EV_BASIS,
// update_interior reads the enclosing panel's results, so layout has to run from the outside in.
// The peer is handed addresses of the panel's own rectangles, and state_ holds bare text pointers,
// so both stay valid only while their owners live.
kpanel::kpanel(kframe* parent, const Align& align)
{
    set_peer(k_get_peer(PEER_ID));
    set_region(new KManagedRegion(align));
    build_interior(parent, 15);
    if (peer_)
        peer_->raise();
    show();
}

kpanel::kpanel(int peer_id)
{
    set_peer(k_get_peer(peer_id));
    if (peer_)
        peer_->raise();
}

void kpanel::build_interior(kframe* parent, int flags)
{
    if (!peer_)
        k_stop("%s", kmsg::panel_no_peer);
    peer_->set_region(region_.get());
    // A one-row panel has no top or bottom border.
    if (region_->y1() == region_->y2())
        flags &= ~(1 | 4);
    interior_ = std::make_unique<KBorderRegion>(region_.get(), flags);
    set_border(flags);
    if (shown_)
        k_stop("%s", kmsg::panel_shown);
    if (parent != nullptr)
        parent->add_child(this);
    request_layout();
}

kpanel* kpanel::get_focus_panel()
{
    return focus_panel_ != nullptr ? focus_panel_ : this;
}

kpanel* kpanel::get_status_panel()
{
    return status_panel_ != nullptr ? status_panel_ : this;
}

int kpanel::handle_event(kevent* event)
{
    switch (event->type) {
    case EV_PAINT:
        if (peer_)
            peer_->show(&state_);
        return kframe::handle_event(event);
    case EV_REFRAME:
        if (kwinpeer* peer = window_peer())
            peer->redraw_frame(&state_);
        return kframe::handle_event(event);
    case EV_BASIS:
        // Must precede the broadcast: the children clip themselves against the visible interior
        // computed here.
        update_interior();
        broadcast(event);
        return 0;
    default:
        return kframe::handle_event(event);
    }
}

int kpanel::set_caption(const char* text, int redraw_now)
{
    has_caption_ = text != nullptr;
    caption_.assign(text != nullptr ? text : "");
    // Taken after the assign, which may move the buffer. An empty text still gives a non-null
    // caption; only null removes it.
    state_.caption = has_caption_ ? caption_.c_str() : nullptr;
    if (redraw_now)
        redraw();
    return 0;
}

int kpanel::set_style(const char* text, int redraw_now)
{
    state_.bottom_right = text;
    if (redraw_now)
        redraw();
    return 0;
}

int kpanel::set_border(int flags)
{
    border_word_ = flags;
    state_.border = flags & 15;
    left_ = (flags & 8) ? 1 : 0;
    top_ = (flags & 1) ? 1 : 0;
    right_ = (flags & 2) ? 1 : 0;
    bottom_ = (flags & 4) ? 1 : 0;
    if (kwinpeer* peer = window_peer())
        peer->set_border(flags);
    if (interior_)
        interior_->set_border(flags);
    request_layout();
    return 0;
}

int kpanel::redraw()
{
    return post(EV_REFRAME);
}

int kpanel::set_origin(const KPoint& origin)
{
    scroll_origin_.set(origin.x(), origin.y());
    request_layout();
    return 0;
}

int kpanel::set_origin_pair(int32_t x, int32_t y)
{
    scroll_origin_.set(x, y);
    request_layout();
    return 0;
}

int kpanel::move_origin(int32_t dx, int32_t dy)
{
    scroll_origin_.set(scroll_origin_.x() + dx, scroll_origin_.y() + dy);
    request_layout();
    return 0;
}

int kpanel::set_origin_xy(int32_t x, int32_t y)
{
    set_origin_pair(x, y);
    return 0;
}

int kpanel::set_geometry(int mode, const KPoint& a, const KPoint& b)
{
    geometry_mode_ = mode;
    geometry_a_.set(a.x(), a.y());
    geometry_b_.set(b.x(), b.y());
    return 0;
}

int kpanel::request_layout()
{
    return post(EV_BASIS);
}

int kpanel::update_interior()
{
    kpanel* enclosing = parent_ != nullptr ? parent_->get_panel() : nullptr;
    // Scroll origins add up through nested panels. If the enclosing panel has offset (0,2) and
    // origin (0,5), the offset here is (0,7), and a region row of 12 lands on row 5.
    if (enclosing != nullptr)
        content_offset_ = enclosing->get_interior_origin() + enclosing->get_origin();
    else
        content_offset_.set(0, 0);

    const int32_t ox = content_offset_.x(), oy = content_offset_.y();
    KUserRegion outer(region_->x1() - ox, region_->y1() - oy, region_->x2() - ox, region_->y2() - oy);
    if (enclosing != nullptr) {
        // Nothing of a panel shows where its enclosing panel shows nothing;
        // an empty overlap keeps the previous rectangle, so the flag says it.
        outer_hidden_ = (enclosing->interior_hidden() ||
                         outer.intersect(enclosing->get_visible_interior(), &visible_))
                            ? 1
                            : 0;
    } else {
        visible_.set_bounds(outer.x1(), outer.y1(), outer.x2(), outer.y2());
        outer_hidden_ = 0;
    }
    // The border is taken off the unclipped rectangle, so a side that is cut away costs no visible
    // cell. Columns 0 to 9 with a right border, visible up to 4, leave 0 to 4 and not 0 to 3.
    KUserRegion inner(outer.x1() + left_, outer.y1() + top_, outer.x2() - right_, outer.y2() - bottom_);
    // When the result is hidden, visible_interior_ keeps its old bounds; read the flag first.
    interior_hidden_ = (outer_hidden_ || inner.intersect(visible_, &visible_interior_)) ? 1 : 0;

    if (kwinpeer* peer = window_peer()) {
        peer->set_origin(scroll_origin_);
        peer->set_offset(content_offset_);
        peer->set_clip(&visible_, &visible_interior_, outer_hidden_, interior_hidden_);
    }
    return 0;
}

int kpanel::set_title(const char* text)
{
    state_.title = text;
    return 0;
}

kwinpeer* kpanel::window_peer()
{
    // Null both without a peer and for a peer that is no window peer, hence the test in each
    // caller.
    return dynamic_cast<kwinpeer*>(peer_.get());
}

int kpanel::post(int32_t type)
{
    kTLW* top = get_toplevel();
    // Without a top-level window the setters only store their values.
    if (top == nullptr)
        return 0;
    kevent event(type, this);
    return top->deliver(&event);
}
