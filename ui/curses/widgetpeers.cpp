// The peers of the simple widgets, and the peer factory.
#include "curses/peers.h"
#include "toolkit/attrset.h"
#include "toolkit/messages.h"
#include "toolkit/toolkit.h"

namespace {

ui_gfx* element(int i)
{
    kattrset* colors = k_state.current_colors;
    return colors != nullptr ? colors->get(i) : nullptr;
}

kd_emboss* widget_frame()
{
    kattrset* colors = k_state.current_colors;
    return colors != nullptr ? colors->get_frame(FRAME_WIDGET) : nullptr;
}

// The region a frame leaves inside itself, handed on to the content.
KUserRegion* scratch()
{
    static KUserRegion fallback(0, 0, 0, 0);
    return k_state.draw_region ? k_state.draw_region.get() : &fallback;
}

// Draws the frame in the widget's region into the parent window peer, then
// returns the window peer and the region inside the frame; null when the
// widget stands in no window.
kwinpeer* framed(kpeer* peer, kd_emboss* frame, const kdrawstate* state, const KRegion** inside)
{
    auto* window = dynamic_cast<kwinpeer*>(peer->get_parent_peer());
    if (window == nullptr || peer->get_region() == nullptr)
        return nullptr;
    if (frame == nullptr) {
        *inside = peer->get_region();
        return window;
    }
    frame->draw(window, peer->get_region(), state, scratch());
    *inside = scratch();
    return window;
}

}  // namespace

buttonXNC::buttonXNC() : frame_(widget_frame()), label_(kmsg::peer_text)
{
    label_.set_contexts(element(EL_WIDGET_NORMTEXT), element(EL_WIDGET_HIGHTEXT));
}

int buttonXNC::show(const kdrawstate* state)
{
    const KRegion* inside = nullptr;
    if (kwinpeer* window = framed(this, frame_, state, &inside))
        label_.draw(window, inside, state);
    return 0;
}

int buttonXNC::set_label(const char* text)
{
    label_.set_text(text);
    return 0;
}

textboxXNC::textboxXNC() : frame_(widget_frame()), edit_(element(EL_WIDGET_HIGHTEXT), element(EL_WIDGET_NORMTEXT)) {}

int textboxXNC::show(const kdrawstate* state)
{
    const KRegion* inside = nullptr;
    // The drawing state is the text box's own: the edit field writes its
    // scroll position and cursor back into it.
    if (kwinpeer* window = framed(this, frame_, state, &inside))
        edit_.draw(window, inside, const_cast<kdrawstate*>(state));
    return 0;
}

int textboxXNC::attach(const char* buffer)
{
    edit_.set_text_pointer(buffer);
    return 0;
}

checkboxXNC::checkboxXNC() : frame_(widget_frame())
{
    check_.set_contexts(element(EL_WIDGET_NORMTEXT), element(EL_WIDGET_HIGHTEXT));
}

int checkboxXNC::show(const kdrawstate* state)
{
    const KRegion* inside = nullptr;
    if (kwinpeer* window = framed(this, frame_, state, &inside))
        check_.draw(window, inside, state);
    return 0;
}

labelXNC::labelXNC() : normal_(kmsg::peer_text), highlighted_(kmsg::peer_text)
{
    normal_.set_contexts(element(EL_WIDGET_BACKGROUND), element(EL_WIDGET_BACKGROUND));
    highlighted_.set_contexts(element(EL_WIDGET_HIGHTEXT), element(EL_WIDGET_HIGHTEXT));
}

int labelXNC::show(const kdrawstate* state)
{
    const KRegion* inside = nullptr;
    if (kwinpeer* window = framed(this, nullptr, state, &inside))
        (highlight_ ? highlighted_ : normal_).draw(window, inside, state);
    return 0;
}

int labelXNC::set_text(const char* text)
{
    normal_.set_text(text);
    highlighted_.set_text(text);
    return 0;
}

int labelXNC::set_colors(ui_gfx* normal, ui_gfx* focused)
{
    normal_.set_contexts(normal, focused);
    return 0;
}

int labelXNC::set_highlight(int flag)
{
    highlight_ = flag != 0;
    return 0;
}

kpeer* NC_get_peer(int id)
{
    switch (id) {
    case 1:
        return new buttonXNC;
    case 2:
        k_stop("%s", kmsg::frame_peerless);
    case 3:
    case 4:
    case 7:
    case 8:
    case 12:
        return new kwindowNC(false);
    case 5:
    case 11:
        return new kTLWNC;
    case 6:
        return new textboxXNC;
    case 9:
        return new labelXNC;
    case 10:
        return new checkboxXNC;
    default:
        k_stop(kmsg::bad_peer_id, id);
    }
}
