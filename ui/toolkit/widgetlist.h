// kwidgetlist: the one container of the toolkit, an ordered list of widget
// pointers without duplicates, optionally wrapping around. It holds a
// frame's children, the focus ring, the top-level windows and the modal
// windows; it does not own the widgets.
//
// Walking a list is first() followed by next_after() of each entry returned
// until null. The list keeps the index of the entry last returned so a walk
// is quick; that index is checked against the list as it is now, so a walk
// continued after a removal never yields a removed widget.
#pragma once

#include <cstddef>
#include <vector>

class kwidget;

class kwidgetlist {
public:
    kwidgetlist();
    virtual ~kwidgetlist() = default;

    // Appends; a null widget or one already in the list is ignored.
    void add(kwidget* w);
    // Removes, keeping the order of the others; nothing when absent.
    void remove(kwidget* w);
    // Moves a to the place just before b; nothing when a is b, either is
    // absent, or a already stands just before b.
    void move_before(kwidget* a, kwidget* b);
    void move_to_front(kwidget* w);
    void move_to_back(kwidget* w);
    // Null when empty.
    kwidget* first();
    kwidget* last();
    void set_wrap(int flag) { wrap_ = flag != 0; }
    int get_wrap() const { return wrap_ ? 1 : 0; }
    // The entry after w (after the last: the first when wrapping, else
    // null); null when w is absent.
    kwidget* next_after(kwidget* w);
    // The entry before w (before the first: the last when wrapping).
    kwidget* prev_before(kwidget* w);

    int count() const { return static_cast<int>(items_.size()); }
    int contains(kwidget* w) const { return index_of(w) >= 0; }
    kwidget* at(int i) const { return items_[static_cast<std::size_t>(i)]; }
    int index_of(kwidget* w) const;

private:
    std::vector<kwidget*> items_;
    bool wrap_ = false;
    int cursor_ = 0;
};

// The process-wide focus ring: the wrapping list in whose order Tab moves
// the focus. Dialogs reorder it or take labels out through get_list().
class kfocusring {
public:
    kfocusring() { list_.set_wrap(1); }
    kwidgetlist* get_list() { return &list_; }
    void add(kwidget* w) { list_.add(w); }
    // A widget that has the focus loses it (no focus widget afterwards).
    void remove(kwidget* w);

private:
    kwidgetlist list_;
};
