// framemenu: a horizontal menu bar, a row of buttons with hotkey letters.
// An entry is a command (choosing it sends its id to the window) or opens
// a drop-down (widgets/dropdown.h) below it.
//
// Keys: Left and Right move along the bar (wrapping; while a drop-down is
// open it moves with them), Down or Line feed opens the current entry, Up
// (from the top of a drop-down), Escape and F10 close, a hotkey letter
// chooses its entry. Tab, losing the focus, showing or hiding the bar and a
// choice in the drop-down close it too; closing gives the focus back to the
// entry's button.
//
// The menu's callback is offered every event first, and is told before a
// drop-down opens (an event of type EV_MENU_OPEN, first word 1) or the
// menu closes (first word 0); taking such an event stops the change.
// Moving from one open drop-down to another is not announced.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/frame.h"
#include "widgets/dropdown.h"

class button;
class kpanel;

constexpr int32_t EV_MENU_OPEN = 23;

// One entry of a caller's array, ended by an entry whose text is empty (or
// null); at most FRAMEMENU_ENTRIES_MAX are read.
struct framemenu_entry {
    const char* text;  // as for dropdown_entry
    int id;            // the command id of a command entry
    const char* status_text;
    const dropdown_entry* sub_entries;  // null: a command entry
};
constexpr int FRAMEMENU_ENTRIES_MAX = 32;

class framemenu : public kframe {
public:
    // The bar is a panel placed by the layout; its buttons stand in it
    // from two columns in, one column apart.
    framemenu(kframe* parent, int id, const framemenu_entry* entries, const Align& layout);
    ~framemenu() override;

    int show() override;
    int hide() override;
    int deliver(kevent* event) override;
    // The bar's region.
    KRegion* get_region() override;
    int handle_event(kevent* event) override;
    int register_focus(kwidget* child) override { return 0; }

    // The entry's drop-down becomes the open one (-1 closes); 0, or the
    // callback's answer when it took the announcement.
    int open(int index);
    int close();

    int is_open() const { return open_; }
    int get_current() const { return current_; }
    int count() const { return static_cast<int>(entries_.size()); }
    button* entry_button(int i) const;
    // Null for a command entry.
    dropdown* entry_dropdown(int i) const;
    dropdown* open_dropdown() const { return open_dropdown_; }
    kpanel* bar() const { return bar_.get(); }

private:
    struct entry {
        std::unique_ptr<button> item;
        std::unique_ptr<dropdown> menu;
        int hotkey = 0;
        int command = 0;
        std::string status_text;
    };
    static int entry_callback(kwidget* widget, kevent* event);
    // Offers the event to the menu's callback: true when it took it.
    bool offered(kevent* event, int* result);
    void repaint_window();
    void focus_entry(int index);

    std::unique_ptr<kpanel> bar_;
    std::vector<entry> entries_;
    int current_ = 0;
    int open_ = 0;
    int open_index_ = -1;
    dropdown* open_dropdown_ = nullptr;
};
