// The menu bar.
#include "widgets/menubar.h"

#include <cctype>

#include "toolkit/panel.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"
#include "widgets/button.h"
#include "widgets/events.h"

namespace {

const Align unit_layout;

// Counting stops at the first null or empty text, at FRAMEMENU_ENTRIES_MAX, or at once for a null
// array, so texts "File", "Edit", "" give 2. An array of the full 32 entries needs no end mark.
int entry_count(const framemenu_entry* entries)
{
    int n = 0;
    while (entries != nullptr && n < FRAMEMENU_ENTRIES_MAX && entries[n].text != nullptr &&
           entries[n].text[0] != '\0')
        ++n;
    return n;
}

}  // namespace

framemenu::framemenu(kframe* parent, int id, const framemenu_entry* entries, const Align& layout)
{
    id_ = id;
    if (parent != nullptr)
        parent->add_child(this);
    bar_ = std::make_unique<kpanel>(this, layout);
    bar_->set_focus_children(0);
    set_status_panel(get_toplevel());

    const int n = entry_count(entries);
    // With the full count reserved, emplace_back below never reallocates, so an entry and the
    // characters of its status_text, handed to the button as a bare pointer, keep their address.
    entries_.reserve(static_cast<size_t>(n));
    KRegion* in = bar_->get_interior();
    KPoint* ul = in->get_ul();
    for (int i = 0; i < n; ++i) {
        const framemenu_entry& e = entries[i];
        const menu_text m = parse_menu_text(e.text);
        // Worked out before emplace_back, while entries_.back() is still the entry to the left;
        // after it, back() would be the new entry, whose item is null.
        const Align at = i == 0 ? Align("Ul+2V", {&unit_layout, ul, in})
                                : Align("UtR+1", {&unit_layout, entries_.back().item->get_region()->get_ul(),
                                                  entries_.back().item->get_region()});
        entries_.emplace_back();
        entry& slot = entries_.back();
        slot.item = std::make_unique<button>(bar_.get(), m.shown.c_str(), e.id, at);
        slot.hotkey = m.hotkey;
        button* b = slot.item.get();
        b->owner_data = this;
        b->set_callback(entry_callback);
        if (m.hotkey != 0)
            b->set_hotkey_index(m.hotkey_index);
        if (e.status_text != nullptr) {
            slot.status_text = e.status_text;
            b->set_status_text(slot.status_text.c_str());
        }
        b->set_status_panel(get_status_panel());
        b->set_help_subtopic(e.id);
        // An entry gets either a command or a drop-down. The null menu left in a command entry is
        // how open() later tells the two apart.
        if (e.sub_entries == nullptr) {
            slot.command = e.id;
        } else {
            slot.menu = std::make_unique<dropdown>(this, e.id, e.sub_entries,
                                                   Align("lB", {b->get_region()->get_ul(), b->get_region()}));
            slot.menu->owner_data = this;
            slot.menu->set_callback(entry_callback);
        }
    }
    show();
}

framemenu::~framemenu()
{
    // The buttons were made with the bar's panel as parent, so they are destroyed before it.
    entries_.clear();
    bar_.reset();
}

button* framemenu::entry_button(int i) const
{
    return entries_[static_cast<size_t>(i)].item.get();
}

dropdown* framemenu::entry_dropdown(int i) const
{
    return entries_[static_cast<size_t>(i)].menu.get();
}

KRegion* framemenu::get_region()
{
    return bar_->get_region();
}

bool framemenu::offered(kevent* event, int* result)
{
    return kw::do_callback(this, event, result) != 0;
}

void framemenu::repaint_window()
{
    if (kTLW* top = get_toplevel())
        top->child_hidden(top);
}

void framemenu::focus_entry(int index)
{
    if (index >= 0 && index < count())
        k_focus(k_focus_ring(), entry_button(index), nullptr);
}

int framemenu::open(int index)
{
    int result = 0;
    // Both announcements come before any state changes, so a callback that takes one leaves the
    // menu as it was. Going from drop-down 1 to 2 meets neither condition: open_ is set and the
    // index is not -1.
    if (open_ && index == -1) {
        kevent closing(EV_MENU_OPEN, this, 0);
        if (offered(&closing, &result))
            return result;
    }
    if (!open_ && index != -1) {
        kevent opening(EV_MENU_OPEN, this, 1);
        if (offered(&opening, &result))
            return result;
    }
    // Remembered before the reset, since closing has to give the focus back to this entry. The
    // state is cleared before the focus moves, so a close() reached from that move finds open_ at
    // 0 and does nothing.
    const int was_open = open_index_;
    if (open_dropdown_ != nullptr)
        open_dropdown_->hide();
    open_dropdown_ = nullptr;
    open_ = 0;
    open_index_ = -1;

    if (index == -1) {
        focus_entry(was_open);
        repaint_window();
        return 0;
    }
    dropdown* menu = index >= 0 && index < count() ? entry_dropdown(index) : nullptr;
    // A command entry or an index out of range ends here with nothing open. Going right from open
    // entry 0 to command entry 1 hides the drop-down and puts the focus on button 1.
    if (menu == nullptr) {
        // The focus must not stay in the drop-down just hidden.
        if (was_open != -1)
            focus_entry(index);
        repaint_window();
        return 0;
    }
    open_dropdown_ = menu;
    open_index_ = index;
    menu->show();
    k_focus(k_focus_ring(), menu, nullptr);
    // Set only after the focus has moved, so a close() called during the move does not shut the
    // new drop-down.
    open_ = 1;
    repaint_window();
    return 0;
}

int framemenu::close()
{
    if (open_) {
        // The callback may take the closing event; the drop-down then stays open, and the answer
        // here is still 0.
        open(-1);
        repaint_window();
    }
    return 0;
}

int framemenu::handle_event(kevent* event)
{
    int result = 0;
    if (offered(event, &result))
        return result;
    const int n = count();
    switch (event->type) {
    case EV_GETFOCUS:
        current_ = 0;
        focus_entry(0);
        return 0;
    case EV_LOSEFOCUS:
        close();
        return 0;
    case EV_KEY:
        break;
    default:
        return kframe::handle_event(event);
    }
    // Keeps the remainder by n below from dividing by zero.
    if (n == 0)
        return -1;
    const int32_t key = event->mod0;
    switch (key) {
    case kkey::down:
    case kkey::line_feed:
        if (!open_)
            open(current_);
        return 0;
    case kkey::left:
    case kkey::backspace_ctl:
    case kkey::right:
    case kkey::space:
        // Adding n - 1 steps back without going negative: with 3 entries, left from 0 gives (0 +
        // 2) % 3 = 2, and right from 2 gives 0.
        current_ = (key == kkey::left || key == kkey::backspace_ctl) ? (current_ + n - 1) % n : (current_ + 1) % n;
        if (open_)
            open(current_);
        else
            focus_entry(current_);
        return 0;
    case kkey::up:
        if (open_) {
            focus_entry(current_);
            close();
        }
        return 0;
    case kkey::escape:
    case kkey::f(10):
        close();
        return 0;
    default:
        break;
    }
    // toupper is defined only for unsigned char values and EOF, so larger or negative key codes
    // pass unchanged; 'f' is compared as 'F'.
    const int letter = key >= 0 && key < 256 ? toupper(key) : key;
    for (int i = 0; i < n; ++i) {
        // A hotkey of 0 means none, so a key code of 0 cannot match such an entry. The first entry
        // with the letter wins.
        if (entries_[static_cast<size_t>(i)].hotkey != 0 && entries_[static_cast<size_t>(i)].hotkey == letter) {
            kevent hot(EV_HOTKEY, entry_button(i));
            if (kTLW* top = get_toplevel())
                top->deliver(&hot);
            return 0;
        }
    }
    return -1;
}

int framemenu::deliver(kevent* event)
{
    // Closes before the children are offered the event, then lets it go on as usual.
    if (event->type == EV_SPECIAL && event->mod0 == CMD_NEXT)
        close();
    if (kframe::deliver(event) == 0)
        return 0;
    // Keys that nothing below the menu took are tried as menu keys, which lets Left and Right work
    // while a drop-down has the focus.
    if (event->type == EV_KEY && shown_ && event->target != this)
        return handle_event(event);
    return -1;
}

int framemenu::show()
{
    const int r = kframe::show();
    close();
    bar_->child_hidden(bar_.get());
    return r;
}

int framemenu::hide()
{
    // Closing comes first, while the menu is still shown; a callback that refuses it does not stop
    // the hiding.
    close();
    return kframe::hide();
}

// Shared by the buttons and the drop-downs, whose owner_data must point to the menu. Answering -1
// leaves the event untaken.
int framemenu::entry_callback(kwidget* widget, kevent* event)
{
    auto* menu = static_cast<framemenu*>(widget->owner_data);
    if (event->source != nullptr && event->source == menu->open_dropdown_) {
        menu->close();
        return -1;
    }
    if (event->type != EV_ACTIVATE)
        return -1;
    int index = -1;
    // The button is found by its id; were two entries to share an id, the last would be chosen, as
    // the loop runs to the end.
    for (int i = 0; i < menu->count(); ++i)
        if (menu->entry_button(i)->get_id() == event->mod0)
            index = i;
    if (index < 0)
        return -1;
    int result = 0;
    if (menu->offered(event, &result))
        return result;
    menu->current_ = index;
    menu->open(index);
    // For a command entry open() has hidden any open drop-down and left this null, so the entry's
    // command is sent instead.
    if (menu->open_dropdown_ != nullptr)
        return 0;
    kevent command(EV_ACTIVATE, nullptr, menu->entries_[static_cast<size_t>(index)].command);
    menu->do_command(&command);
    return 0;
}
