// listbox: the scrolling list. A panel whose items are labels stacked one a
// row, kept in the order of their ids (or as added, unsorted), with a
// current item that is highlighted and marked by a "->" pointer while the
// list has the focus or shows its selection; the border shows "(More)" at
// the top and the bottom while items lie outside the visible rows.
//
// Keys: the previous and next keys (Up and Down, Left and Right when
// horizontal; Line feed counts as Down, Backspace as Left) move the
// current item, and when it cannot move leave the key to the window (which
// moves the focus), unless the list cycles; Home, End, Page Down and Page Up
// jump; Return (with the select flag) and Space activate the list's id.
// In the choose mode the moving keys first leave the list, until Return
// opens it for choosing; then Return confirms and Escape (27) takes back
// the item that was current before.
//
// The callback hears of every change twice: before (the event's type with
// 0x400 added; taking it stops the change) and after.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/panel.h"

class label;
class kattrset;

struct listbox_item {
    int id = 0;
    std::string text;
    std::string status;
    bool has_status = false;
    void* data = nullptr;  // the caller's; freed with the item when the list owns data
    int flags = 0;         // PROTECTED: removed only when forced
    label* item_label = nullptr;
    static constexpr int PROTECTED = 1;
};

class listbox : public kpanel {
public:
    static constexpr int PEER_ID = 8;
    // Behaviour flags (19 at first).
    static constexpr int FLAG_PREVIOUS = 1, FLAG_NEXT = 2, FLAG_SELECT = 16, FLAG_NO_SCROLL = 32,
                         FLAG_SPACE_NEXT = 64;
    // Added to an event's type when it is offered before the change.
    static constexpr int32_t BEFORE = 0x400;

    // A shown list of that id, bordered, placed by the layout, in the
    // colours current now (its item labels are made in them too).
    listbox(kframe* parent, int id, const Align& layout);
    ~listbox() override;

    // Keeps a copy of the text as the list's own status text.
    int set_status_text(const char* text) override;
    int handle_event(kevent* event) override;

    // The current item's id, 0 without one.
    virtual int get_current_id();
    // The current item's place counting from 1; -1 without one.
    virtual int get_current_index();
    // The first item of that id or text becomes current; 1 when none.
    virtual int select_id(int id);
    virtual int select_text(const char* text);
    // 1 for no item, 0 when it is current already or has become so.
    virtual int set_current(listbox_item* item);
    // Removes every item (protected ones only when forced).
    virtual int clear(int force);
    // Scrolls until the current item is in view; 1 without one.
    virtual int scroll_to_current();

    listbox_item* add_item(const char* text, int id, const char* status_text, void* data);
    listbox_item* add_item(const char* text, int id) { return add_item(text, id, nullptr, nullptr); }
    // 0 when removed, 1 when absent or protected (and not forced).
    int remove_item(int id, int force);
    int remove_item_by_text(const char* text, int force);
    int remove_all_by_text(const char* text, int force);
    // As remove_item; with keep_current the rest of the list is left as it
    // is (removing the current item leaves none current).
    int remove_by_id(int id, int force, int keep_current);

    listbox_item* get_current() const { return current_; }
    const char* get_current_text() const;
    void* get_current_data() const;
    int set_current_data(void* data);
    int set_current_text(const char* text);
    // Item n counting from 0; null when out of range.
    const char* get_item_text(int n) const;
    void* get_item_data(int n) const;
    const char* get_text_by_id(int id) const;
    // The id of the first item of that text; -1 when none.
    int get_id_by_text(const char* text) const;
    int get_count() const { return static_cast<int>(items_.size()); }
    listbox_item* item(int n) const;

    void highlight_item(listbox_item* item, int on);
    // The "(More)" marks of the border, from where the items lie.
    void update_more_marks();

    void set_unsorted() { unsorted_ = 1; }
    void set_sorted() { unsorted_ = 0; }
    int is_unsorted() const { return unsorted_ & 1; }
    void set_cycle(int flag) { cycle_ = flag; }
    void set_flags(int flags) { flags_ = flags; }
    int get_flags() const { return flags_; }
    void set_wrap(int flag) { wrap_ = flag; }
    void set_choose_mode(int flag);
    int get_choose_mode() const { return choose_; }
    void set_horizontal(int flag);
    void set_show_pointer(int flag);
    // Shows the selection without the focus: the current item highlighted
    // and pointed at.
    void place_pointer();
    void hide_selection();
    void set_keep_highlight(int flag) { keep_highlight_ = flag; }
    void set_owns_data() { owns_data_ = 1; }
    int set_protected(int id, int flag);
    int set_protected_by_text(const char* text, int flag);
    // Id -1 (or no text) means the current item; false when absent.
    int is_protected(int id) const;
    int is_protected_by_text(const char* text) const;
    label* get_pointer() const { return pointer_; }

private:
    int index_of(const listbox_item* item) const;
    listbox_item* find_id(int id) const;
    listbox_item* find_text(const char* text) const;
    // Lays the labels of items from index on out again, one row below the
    // one before.
    void place_items(int from);
    Align item_layout(int index) const;
    void point_at(listbox_item* item);
    void destroy(listbox_item* item);
    int remove(listbox_item* item, int force, int keep_current);
    // Moves the current item to another, as a key does: the change offered
    // before and after.
    int move_to(listbox_item* target, kevent* event);
    void show_caption(const char* text);
    const char* saved_status() const { return has_saved_status_ ? saved_status_.c_str() : nullptr; }
    const char* status_of(const listbox_item* item) const;
    bool offer_before(const kevent* event, int* result);
    int offer_after(const kevent* event);
    int32_t visible_top() const;
    int32_t visible_bottom() const;

    std::vector<std::unique_ptr<listbox_item>> items_;
    listbox_item* current_ = nullptr;
    listbox_item* saved_current_ = nullptr;
    int selection_shown_ = 0;
    int unsorted_ = 0;
    int cycle_ = 0;
    int flags_ = FLAG_PREVIOUS | FLAG_NEXT | FLAG_SELECT;
    int focused_ = 0;
    int wrap_ = 0;
    int choose_ = -1;
    std::string saved_status_;
    bool has_saved_status_ = false;
    int32_t previous_key_, next_key_;
    int pointer_enabled_ = 1;
    int owns_data_ = 0;
    label* pointer_ = nullptr;
    listbox_item* pointer_item_ = nullptr;  // whose row the pointer is anchored to
    int keep_highlight_ = 0;
    int highlight_ = 0;
    kattrset* colors_ = nullptr;
};
