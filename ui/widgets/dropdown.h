// dropdown: the pull-down part of a menu (widgets/menubar.h): a bordered
// panel of one button per entry, stacked, in which Up and Down (and Space,
// Return, Line feed) move the focus and a typed hotkey letter (either case)
// chooses its entry when the focused button does not use the key.
//
// Choosing an entry first tells the dropdown's own callback (an
// EV_ACTIVATE of first word 0 whose source is the dropdown; the menu bar
// closes the dropdown on it), then the entry's button sends the entry's id
// to the window's command callback, like any button.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/grid.h"
#include "toolkit/panel.h"

class button;

// One entry of a caller's array, which ends at an entry whose text is
// empty (or null); at most DROPDOWN_ENTRIES_MAX entries are read.
struct dropdown_entry {
    // Up to 63 characters are read; "@" marks the next character as the
    // hotkey letter and is not shown.
    const char* text;
    int id;
    const char* status_text;  // shown while the entry has the focus; copied
};
constexpr int DROPDOWN_ENTRIES_MAX = 32;
constexpr size_t MENU_TEXT_MAX = 63;

// The entry text as shown (without its "@") and the hotkey, upper case, 0
// for none; the hotkey's position in the shown text, -1 for none.
struct menu_text {
    std::string shown;
    int hotkey = 0;
    int hotkey_index = -1;
};
menu_text parse_menu_text(const char* text);

class dropdown : public kpanel {
public:
    // A hidden panel, its width the longest entry text (with its "@") plus
    // six, its height the entry count plus two, placed by the layout; its
    // entries' status texts show in the caption of the top-level window.
    dropdown(kframe* parent, int menu_id, const dropdown_entry* entries, const Align& layout);
    ~dropdown() override;

    int deliver(kevent* event) override;
    int handle_event(kevent* event) override;
    // The grid manages the focus of the buttons.
    int register_focus(kwidget* child) override { return 0; }

    int get_menu_id() const { return menu_id_; }
    int count() const { return static_cast<int>(buttons_.size()); }
    button* entry_button(int i) const { return buttons_[static_cast<size_t>(i)].get(); }
    int hotkey(int i) const { return hotkeys_[static_cast<size_t>(i)]; }

private:
    static int entry_callback(kwidget* widget, kevent* event);

    int menu_id_;
    std::unique_ptr<ddgridwin> grid_;
    std::vector<std::unique_ptr<button>> buttons_;
    std::vector<int> hotkeys_;
    std::vector<std::unique_ptr<std::string>> status_texts_;
};
