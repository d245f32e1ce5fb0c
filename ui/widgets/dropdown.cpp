// The drop-down menu.
#include "widgets/dropdown.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"
#include "widgets/button.h"
#include "widgets/events.h"

namespace {

// The units of the entries' layouts.
const Align unit_layout;

// toupper is defined only for EOF and unsigned char values, so a key code outside 0 to 255 comes
// back unchanged.
int upper(int key)
{
    return key >= 0 && key < 256 ? toupper(key) : key;
}

// The entries read: up to the first empty text, at most 32.
int entry_count(const dropdown_entry* entries)
{
    int n = 0;
    while (entries != nullptr && n < DROPDOWN_ENTRIES_MAX && entries[n].text != nullptr && entries[n].text[0] != '\0')
        ++n;
    return n;
}

int32_t widest(const dropdown_entry* entries, int count)
{
    size_t w = 0;
    for (int i = 0; i < count; ++i)
        w = std::max(w, std::min(strlen(entries[i].text), MENU_TEXT_MAX));
    return static_cast<int32_t>(w);
}

}  // namespace

// The text is cut to 63 bytes before the search, and the first "@" counts: "Sa@ve" gives the
// hotkey V, the index 2 and the shown text "Save". An "@" at the very end stays in the text and
// gives no hotkey.
menu_text parse_menu_text(const char* text)
{
    menu_text m;
    std::string t(text != nullptr ? text : "");
    if (t.size() > MENU_TEXT_MAX)
        t.resize(MENU_TEXT_MAX);
    const size_t at = t.find('@');
    if (at != std::string::npos && at + 1 < t.size()) {
        m.hotkey = upper(static_cast<unsigned char>(t[at + 1]));
        m.hotkey_index = static_cast<int>(at);
        t.erase(at, 1);
    }
    m.shown = t;
    return m;
}

dropdown::dropdown(kframe* parent, int menu_id, const dropdown_entry* entries, const Align& layout)
    : kpanel(PEER_ID), menu_id_(menu_id)
{
    const int n = entry_count(entries);
    // With a longest text of 10 bytes and 3 entries the region becomes 16 wide and 5 high.
    const int32_t w = widest(entries, n) + 4;
    set_region(new KManagedRegion(KPoint(w + 2, n + 2), layout));
    build_interior(parent, 15);
    set_status_panel(get_toplevel());

    grid_ = std::make_unique<ddgridwin>(this, menu_id, unit_layout);
    KRegion* in = get_interior();
    KPoint* ul = in->get_ul();
    for (int i = 0; i < n; ++i) {
        const menu_text m = parse_menu_text(entries[i].text);
        // Each later entry hangs from the region of the button above it, so a button must be in
        // buttons_ before the next layout is built.
        const Align at = i == 0 ? Align("Ult", {&unit_layout, ul, ul})
                                : Align("UlB", {&unit_layout, ul, buttons_.back()->get_region()});
        auto b = std::make_unique<button>(grid_.get(), m.shown.c_str(), entries[i].id, at);
        b->owner_data = this;
        b->set_callback(entry_callback);
        b->set_status_panel(get_status_panel());
        if (m.hotkey != 0)
            b->set_hotkey_index(m.hotkey_index);
        if (entries[i].status_text != nullptr) {
            // Each copy has its own allocation, so the pointer given to the button stays put while
            // the vector grows.
            status_texts_.push_back(std::make_unique<std::string>(entries[i].status_text));
            b->set_status_text(status_texts_.back()->c_str());
        }
        // Parallel to buttons_, with 0 for an entry without a hotkey; handle_event relies on the
        // equal indexes.
        hotkeys_.push_back(m.hotkey);
        buttons_.push_back(std::move(b));
    }
}

dropdown::~dropdown()
{
    // The buttons go before the grid that is their parent. Left to the member order, status_texts_
    // would be destroyed first, while the buttons still had its pointers.
    buttons_.clear();
    grid_.reset();
}

int dropdown::handle_event(kevent* event)
{
    switch (event->type) {
    case EV_GETFOCUS:
        k_focus(k_focus_ring(), grid_.get(), nullptr);
        return 0;
    case EV_KEY: {
        const int key = upper(event->mod0);
        for (size_t i = 0; i < buttons_.size(); ++i) {
            // Of two entries with the same letter the first one wins.
            if (hotkeys_[i] != 0 && hotkeys_[i] == key) {
                kevent hot(EV_HOTKEY, buttons_[i].get());
                grid_->deliver(&hot);
                return 0;
            }
        }
        return -1;
    }
    default:
        return kpanel::handle_event(event);
    }
}

int dropdown::deliver(kevent* event)
{
    // The panel's delivery comes first, so a key it uses does not choose an entry by its letter.
    if (kpanel::deliver(event) == 0)
        return 0;
    // A key addressed to the dropdown itself was offered to the hotkeys
    // already.
    if (event->type == EV_KEY && shown_ && event->target != this)
        return handle_event(event);
    return -1;
}

int dropdown::entry_callback(kwidget* widget, kevent* event)
{
    // The answer is -1 even after the menu was told, so that the button goes on to send the
    // entry's id to the window.
    if (event->type == EV_ACTIVATE && event->mod0 > 0) {
        auto* menu = static_cast<dropdown*>(widget->owner_data);
        kevent chosen(EV_ACTIVATE, nullptr, 0);
        chosen.source = menu;
        int result = 0;
        kw::do_callback(menu, &chosen, &result);
    }
    return -1;
}
