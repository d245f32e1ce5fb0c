// Top-level windows.
#include "toolkit/tlw.h"

#include <cstdio>

#include "toolkit/display.h"
#include "toolkit/messages.h"
#include "toolkit/toolkit.h"

namespace {

// When none exists yet, a region of zeros is made, so callers can use it as an anchor and read its
// size without a null check. k_state keeps ownership.
KUserRegion* screen()
{
    if (!k_state.screen_region)
        k_state.screen_region = std::make_unique<KUserRegion>(0, 0, 0, 0);
    return k_state.screen_region.get();
}

// "z+<width>+<height>", the layout of a region of that size.
Align sized_layout(int32_t width, int32_t height, const char* rest, std::initializer_list<align_arg> anchors)
{
    char layout[64];
    snprintf(layout, sizeof layout, "z+%d+%d%s", width, height, rest);
    return Align(layout, anchors);
}

}  // namespace

kTLW::kTLW(kcommand_callback callback) : kwindow(PEER_ID, callback)
{
    KUserRegion* s = screen();
    set_region(new KManagedRegion(sized_layout(s->width(), s->height(), "HV", {s, s})));
    // region_ owns the region; the peer is handed only the raw pointer.
    if (peer_)
        peer_->set_region(region_.get());
    build_interior(nullptr, 15);
    join_toplevels();
}

kTLW::kTLW(kcommand_callback callback, const KPoint& size) : kwindow(PEER_ID, callback)
{
    KUserRegion* s = screen();
    set_region(new KManagedRegion(size, Align("HV", {s, s})));
    if (peer_)
        peer_->set_region(region_.get());
    build_interior(nullptr, 15);
    join_toplevels();
}

kTLW::kTLW(int peer_id, kcommand_callback callback) : kwindow(peer_id, callback)
{
    join_toplevels();
}

kTLW::~kTLW()
{
    // The display's repaint walks the list: a window gone must leave it.
    if (k_state.toplevels)
        k_state.toplevels->remove(this);
}

void kTLW::join_toplevels()
{
    if (!k_state.toplevels)
        k_state.toplevels = std::make_unique<kwidgetlist>();
    // A new window starts at the back of the list, since add appends; raise brings it forward.
    k_state.toplevels->add(this);
}

int kTLW::deliver(kevent* event)
{
    // Starts from the window's own state; kwidget::deliver later lowers it to 0 when the addressed
    // widget itself is hidden.
    event->visible = shown_;
    return kwindow::deliver(event);
}

int kTLW::attached(kframe* parent)
{
    // No return value follows, because k_stop ends in exit.
    k_stop("%s", kmsg::toplevel_attached);
}

int kTLW::hide()
{
    const int r = kwindow::hide();
    if (r == 0 && k_display.current != nullptr)
        k_display.current->repaint();
    return r;
}

int kTLW::raise()
{
    k_state.toplevels->move_to_front(this);
    int r = draw();
    // kwidget::show sets shown_ before it calls raise, so a window being shown takes this branch,
    // while a hidden one is only reordered and drawn.
    if (shown_)
        r = child_hidden(this);
    return r;
}

int kTLW::resize(int32_t column, int32_t row)
{
    // Passing no anchors and no "HV" drops the centring and keeps just the size, e.g. "z+80+25";
    // the position then comes from the peer's screen origin.
    if (auto* managed = dynamic_cast<KManagedRegion*>(region_.get()))
        managed->set_align(sized_layout(managed->width(), managed->height(), "", {}));
    if (kTLWpeer* peer = toplevel_peer())
        peer->set_screen_origin(column, row);
    request_layout();
    return 0;
}

kTLWpeer* kTLW::toplevel_peer()
{
    return dynamic_cast<kTLWpeer*>(peer_.get());
}
