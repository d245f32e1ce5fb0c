// The scrolling list.
#include "widgets/listbox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "toolkit/messages.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"
#include "widgets/label.h"

namespace {
// Labels made for the list take the list's colours.
struct colors_pushed {
    // The destructor does the pop, so the push is undone on every way out of the block.
    explicit colors_pushed(kattrset* set) { k_push_colors(set); }
    ~colors_pushed() { k_pop_colors(); }
};
constexpr int ITEM_LABEL_ID = 1;
}  // namespace

listbox::listbox(kframe* parent, int id, const Align& layout)
    : kpanel(PEER_ID), previous_key_(kkey::up), next_key_(kkey::down)
{
    id_ = id;
    help_topic_ = 1;
    help_subtopic_ = id;
    // Kept because items may be added later, when other colours are current; add_item pushes these
    // again.
    colors_ = k_state.current_colors;
    set_region(new KManagedRegion(layout));
    build_interior(parent, 15);
    KRegion* interior = get_interior();
    // A label shows itself when constructed, hence the hide; highlight_item shows the pointer once
    // an item is lit. Until then it is anchored to the interior, not to an item.
    pointer_ = new label(this, kmsg::listbox_pointer, -1, Align("tl", {interior->get_ul(), interior->get_ul()}));
    pointer_->hide();
    k_focus_ring()->remove(pointer_);
    set_key_hint(kmsg::listbox_hint);
    show();
    post_paint(this);
}

listbox::~listbox()
{
    // The item records do not delete their labels themselves, so destroy must run on each one
    // before the vector is cleared.
    for (auto& it : items_)
        destroy(it.get());
    items_.clear();
    delete pointer_;
}

int listbox::set_status_text(const char* text)
{
    // Kept apart from the widget's own status text, which the current item's text replaces while
    // the list is used; leaving or confirming the choosing puts this one back. The flag tells a
    // null text from an empty one.
    has_saved_status_ = text != nullptr;
    saved_status_ = text != nullptr ? text : "";
    return kwidget::set_status_text(saved_status());
}

const char* listbox::status_of(const listbox_item* item) const
{
    return item != nullptr && item->has_status ? item->status.c_str() : nullptr;
}

int listbox::index_of(const listbox_item* item) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

listbox_item* listbox::item(int n) const
{
    // Out of range gives null. remove relies on this: taking the last remaining item asks for
    // item(-1) and so leaves no current item.
    return n >= 0 && n < get_count() ? items_[n].get() : nullptr;
}

listbox_item* listbox::find_id(int id) const
{
    // With duplicate ids the first in list order is found, which in a sorted list is the one added
    // last.
    for (const auto& it : items_)
        if (it->id == id)
            return it.get();
    return nullptr;
}

listbox_item* listbox::find_text(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    // The whole text must match, case included, and the first match wins. An item added with null
    // text is found by "", not by null.
    for (const auto& it : items_)
        if (it->text == text)
            return it.get();
    return nullptr;
}

Align listbox::item_layout(int index) const
{
    // The items form a chain: the first hangs from the interior, each later one from the label
    // above it. A valid index therefore needs the item before it to have its label already.
    KRegion* interior = const_cast<listbox*>(this)->get_interior();
    if (index == 0)
        return Align(pointer_enabled_ ? "l+3tr" : "ltr", {interior->get_ul(), interior->get_ul(), interior->get_lr()});
    KRegion* above = items_[index - 1]->item_label->get_region();
    return Align(pointer_enabled_ ? "l+3t+1r" : "lt+1r", {interior->get_ul(), above->get_lr(), interior->get_lr()});
}

void listbox::place_items(int from)
{
    // Has to follow each insertion or removal, before the layout is advanced; otherwise the item
    // after the change stays anchored to a label that is no longer its neighbour or no longer
    // exists.
    for (int i = std::max(from, 0); i < get_count(); ++i)
        items_[i]->item_label->set_layout(item_layout(i));
}

listbox_item* listbox::add_item(const char* text, int id, const char* status_text, void* data)
{
    auto owned = std::make_unique<listbox_item>();
    listbox_item* it = owned.get();
    it->id = id;
    it->text = text != nullptr ? text : "";
    it->has_status = status_text != nullptr;
    it->status = status_text != nullptr ? status_text : "";
    it->data = data;
    mark_changed();

    size_t at = items_.size();
    // Sorted lists insert before the first id that is not smaller: adding 20 to 10, 20, 30 puts it
    // at index 1, ahead of the older 20. Bit 1 of unsorted_ appends instead.
    if (!(unsorted_ & 1))
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i]->id >= id) {
                at = i;
                break;
            }
    // The record goes in before its label exists, and highlight_item passes over an item whose
    // label is null.
    items_.insert(items_.begin() + at, std::move(owned));
    if (current_ == nullptr)
        current_ = it;
    {
        colors_pushed in_list_colors(colors_);
        it->item_label = new label(this, it->text.c_str(), ITEM_LABEL_ID, item_layout(static_cast<int>(at)));
    }
    it->item_label->set_status_text(status_of(it));
    // The new label got its own layout when constructed, so only the items after it need a new
    // anchor.
    place_items(static_cast<int>(at) + 1);
    k_advance_layout();
    if (selection_shown_)
        highlight_item(current_, 1);
    return it;
}

// Frees what hangs on the record but not the record, which the caller still has to erase. With
// owns_data_ the data goes to free, so it must come from malloc or be null.
void listbox::destroy(listbox_item* it)
{
    delete it->item_label;
    it->item_label = nullptr;
    if (owns_data_)
        free(it->data);
    it->data = nullptr;
}

// Answers 1 for a null item or a protected one without force. With keep_current the current item
// may become null, and the layout, highlight and repaint are left to the caller, as clear needs
// while it removes many items in a row.
int listbox::remove(listbox_item* it, int force, int keep_current)
{
    if (it == nullptr || ((it->flags & listbox_item::PROTECTED) && !force))
        return 1;
    const int at = index_of(it);
    // Otherwise Escape in the choose mode would go back to an item that is gone.
    if (it == saved_current_)
        saved_current_ = nullptr;
    if (it == current_) {
        if (keep_current)
            current_ = nullptr;
        else
            current_ = at + 1 < get_count() ? item(at + 1) : item(at - 1);
    }
    // Nothing may stay anchored to the label that goes: the next item's
    // label and the pointer.
    if (it == pointer_item_) {
        KRegion* interior = get_interior();
        pointer_->set_layout(Align("tl", {interior->get_ul(), interior->get_ul()}));
        pointer_item_ = nullptr;
    }
    destroy(it);
    items_.erase(items_.begin() + at);
    // The item that moved into the gap was anchored to the deleted label; it gets its new anchor
    // before the layout is advanced.
    place_items(at);
    if (keep_current)
        return 0;
    k_advance_layout();
    if (current_ != nullptr)
        highlight_item(current_, focused_ || selection_shown_);
    scroll_to_current();
    if (current_ == nullptr)
        pointer_->hide();
    post_paint(this);
    return 0;
}

int listbox::remove_item(int id, int force)
{
    return remove(find_id(id), force, 0);
}

int listbox::remove_item_by_text(const char* text, int force)
{
    listbox_item* it = find_text(text);
    // A text that is not found counts as success, whereas remove_item answers 1 for an unknown id.
    if (it == nullptr)
        return 0;
    return remove(it, force, 0);
}

int listbox::remove_all_by_text(const char* text, int force)
{
    int removed = 0;
    for (size_t i = 0; i < items_.size();) {
        listbox_item* it = items_[i].get();
        // After a removal the next item has moved to index i, so i stays. A protected item without
        // force is stepped over and not counted.
        if (text != nullptr && it->text == text && remove(it, force, 0) == 0) {
            ++removed;
            continue;
        }
        ++i;
    }
    return removed;
}

int listbox::remove_by_id(int id, int force, int keep_current)
{
    return remove(find_id(id), force, keep_current);
}

int listbox::clear(int force)
{
    for (size_t i = 0; i < items_.size();) {
        // Protected items stay unless forced, and i steps past them. Layout and repaint are done
        // once, after the loop.
        if (remove(items_[i].get(), force, 1) != 0)
            ++i;
    }
    place_items(0);
    KRegion* interior = get_interior();
    pointer_->set_layout(Align("tl", {interior->get_ul(), interior->get_ul()}));
    pointer_item_ = nullptr;
    k_advance_layout();
    // Holds even when protected items remain: nothing is current until one is selected or the next
    // add_item makes its item current.
    current_ = nullptr;
    pointer_->hide();
    post_paint(this);
    return 0;
}

void listbox::point_at(listbox_item* it)
{
    KRegion* interior = get_interior();
    // The row comes from the item's label and the column from the interior. pointer_item_ records
    // the anchor, so that remove can detach the pointer before that label is deleted.
    pointer_->set_layout(Align("tl", {it->item_label->get_region()->get_ul(), interior->get_ul()}));
    pointer_item_ = it;
}

void listbox::show_caption(const char* text)
{
    if (kpanel* status = get_status_panel())
        status->set_caption(text, 1);
}

// There is one pointer for the whole list and switching any item off hides it, so callers switch
// the old item off before the new one on; the other order would leave the pointer hidden.
void listbox::highlight_item(listbox_item* it, int on)
{
    if (it == nullptr || it->item_label == nullptr || get_toplevel() == nullptr)
        return;
    // Being on is not enough for the colours: after the focus is lost with selection_shown_ 1 and
    // keep_highlight_ 0, the pointer and caption still mark the item, but its label is drawn
    // unhighlighted.
    it->item_label->set_highlight(on && highlight_);
    if (pointer_enabled_ && on) {
        point_at(it);
        k_advance_layout();
        pointer_->show();
    } else {
        pointer_->hide();
    }
    post_paint(it->item_label);
    if (on)
        show_caption(status_of(it));
}

// Selection by the program: unlike move_to it offers nothing to the callback and does not mark the
// list changed. Null, as from a failed search, gives 1; the item already current gives 0 and
// changes nothing.
int listbox::set_current(listbox_item* it)
{
    if (it == nullptr)
        return 1;
    if (it == current_)
        return 0;
    highlight_item(current_, 0);
    current_ = it;
    highlight_item(current_, focused_ || selection_shown_);
    k_advance_layout();
    kwidget::set_status_text(status_of(it));
    scroll_to_current();
    post_paint(this);
    return 0;
}

int listbox::select_id(int id)
{
    return set_current(find_id(id));
}

int listbox::select_text(const char* text)
{
    return set_current(find_text(text));
}

int listbox::get_current_id()
{
    // 0 also stands for no current item, so an item with the id 0 cannot be told from none.
    return current_ != nullptr ? current_->id : 0;
}

int listbox::get_current_index()
{
    const int at = index_of(current_);
    // Counts from 1, unlike item and get_item_text, which count from 0; -1 means no current item.
    return current_ != nullptr && at >= 0 ? at + 1 : -1;
}

const char* listbox::get_current_text() const
{
    return current_ != nullptr ? current_->text.c_str() : nullptr;
}

void* listbox::get_current_data() const
{
    return current_ != nullptr ? current_->data : nullptr;
}

int listbox::set_current_data(void* data)
{
    if (current_ == nullptr)
        return 1;
    // The former pointer is overwritten, not freed. With owns_data_ the new one is what destroy
    // will free.
    current_->data = data;
    return 0;
}

int listbox::set_current_text(const char* text)
{
    if (current_ == nullptr)
        return 1;
    current_->text = text != nullptr ? text : "";
    // The label's set_text also resizes its region and advances the layout, so the items below
    // follow.
    current_->item_label->set_text(current_->text.c_str());
    return 0;
}

const char* listbox::get_item_text(int n) const
{
    listbox_item* it = item(n);
    return it != nullptr ? it->text.c_str() : nullptr;
}

void* listbox::get_item_data(int n) const
{
    listbox_item* it = item(n);
    return it != nullptr ? it->data : nullptr;
}

const char* listbox::get_text_by_id(int id) const
{
    listbox_item* it = find_id(id);
    return it != nullptr ? it->text.c_str() : nullptr;
}

int listbox::get_id_by_text(const char* text) const
{
    listbox_item* it = find_text(text);
    return it != nullptr ? it->id : -1;
}

void listbox::set_choose_mode(int flag)
{
    // choose_ is -1 with the mode off, 0 while browsing, when the moving keys leave the list, and
    // 1 while choosing, when they move inside it. Switching the mode on again keeps a choosing in
    // progress.
    if (flag)
        choose_ = choose_ == -1 ? 0 : choose_;
    else
        choose_ = -1;
}

void listbox::set_horizontal(int flag)
{
    // Changes the keys only, not the placing of the items. handle_event turns line feed into Down
    // and the control backspace into Left before comparing, so these follow whichever pair is set.
    previous_key_ = flag ? kkey::left : kkey::up;
    next_key_ = flag ? kkey::right : kkey::down;
}

void listbox::set_show_pointer(int flag)
{
    pointer_enabled_ = flag != 0;
    // The pointer marks the current item while the list has the focus or place_pointer has asked
    // for the selection to be shown.
    if (pointer_enabled_ && current_ != nullptr && (focused_ || selection_shown_)) {
        point_at(current_);
        pointer_->show();
    } else {
        pointer_->hide();
    }
}

void listbox::place_pointer()
{
    // The flag keeps the selection marked after the focus is lost, until hide_selection clears it.
    selection_shown_ = 1;
    highlight_item(current_, 1);
}

void listbox::hide_selection()
{
    selection_shown_ = 0;
    // While the list has the focus the mark stays; it then goes when the focus is lost.
    if (!focused_)
        highlight_item(current_, 0);
}

int listbox::set_protected(int id, int flag)
{
    // The id -1 means the current item, here and in is_protected.
    listbox_item* it = id == -1 ? current_ : find_id(id);
    if (it == nullptr)
        return 1;
    it->flags = flag ? (it->flags | listbox_item::PROTECTED) : (it->flags & ~listbox_item::PROTECTED);
    return 0;
}

int listbox::set_protected_by_text(const char* text, int flag)
{
    listbox_item* it = find_text(text);
    return it != nullptr ? set_protected(it->id, flag) : 1;
}

int listbox::is_protected(int id) const
{
    listbox_item* it = id == -1 ? current_ : find_id(id);
    return it != nullptr && (it->flags & listbox_item::PROTECTED) ? 1 : 0;
}

int listbox::is_protected_by_text(const char* text) const
{
    // Null means the current item here, although find_text itself finds nothing for null.
    listbox_item* it = text == nullptr ? current_ : find_text(text);
    return it != nullptr && (it->flags & listbox_item::PROTECTED) ? 1 : 0;
}

int32_t listbox::visible_top() const
{
    // The labels' regions do not include the scrolling, so the interior is shifted to their
    // coordinates: with its top at row 5 and an origin of 3, a label at row 8 is the first one
    // visible.
    return const_cast<listbox*>(this)->get_interior()->y1() + scroll_origin_.y();
}

int32_t listbox::visible_bottom() const
{
    return const_cast<listbox*>(this)->get_interior()->y2() + scroll_origin_.y();
}

int listbox::scroll_to_current()
{
    if (current_ == nullptr)
        return 1;
    KRegion* r = current_->item_label->get_region();
    KRegion* interior = get_interior();
    // Moves only as far as needed: with interior rows 5 to 14 and an origin of 0, a label at row
    // 17 shifts the origin by 3 and appears on row 14. The rows are those of the last layout, so a
    // changed list needs k_advance_layout first.
    const int32_t top = r->y1() - scroll_origin_.y(), bottom = r->y2() - scroll_origin_.y();
    if (bottom > interior->y2()) {
        move_origin(0, bottom - interior->y2());
        k_advance_layout();
    } else if (top < interior->y1()) {
        move_origin(0, top - interior->y1());
        k_advance_layout();
    }
    return 0;
}

void listbox::update_more_marks()
{
    // The marks are cleared first, so they vanish once no item lies outside the view. A list with
    // one row or no current item gets none.
    state_.top_right = state_.bottom_right = nullptr;
    if (current_ == nullptr || get_interior()->height() <= 1)
        return;
    const int32_t top = visible_top(), bottom = visible_bottom();
    for (const auto& it : items_) {
        KRegion* r = it->item_label->get_region();
        if (r->y1() < top)
            state_.top_right = kmsg::listbox_more;
        if (r->y2() > bottom)
            state_.bottom_right = kmsg::listbox_more;
    }
}

bool listbox::offer_before(const kevent* event, int* result)
{
    // A copy of the event with the BEFORE bit goes to the callback ahead of the action. True means
    // the callback has taken it: the caller drops the action and returns the callback's result.
    kevent before(event->type | BEFORE, event->target, event->mod0);
    before.visible = event->visible;
    return kw::do_callback(this, &before, result);
}

int listbox::offer_after(const kevent* event)
{
    kevent after(event->type & ~BEFORE, event->target, event->mod0);
    after.visible = event->visible;
    int result = 0;
    // Without a callback that takes the event the answer is 0, as for an action that succeeded.
    return kw::do_callback(this, &after, &result) ? result : 0;
}

int listbox::move_to(listbox_item* target, kevent* event)
{
    int result = 0;
    // The offer comes before any change, so a callback can stop the move and still sees the old
    // item as current; the one after the move sees the new item.
    if (offer_before(event, &result))
        return result;
    highlight_item(current_, 0);
    mark_changed();
    current_ = target;
    scroll_to_current();
    highlight_item(current_, 1);
    update_more_marks();
    k_advance_layout();
    post_paint(this);
    offer_after(event);
    return 0;
}

int listbox::handle_event(kevent* event)
{
    int result = 0;
    switch (event->type) {
    case EV_PAINT:
        // Items or scrolling may have changed since the last paint, so the marks are worked out
        // before the panel draws.
        update_more_marks();
        return kpanel::handle_event(event);
    case EV_GETFOCUS:
        if (!can_focus())
            return -1;
        // Set ahead of the offer: a callback that takes the event skips the highlighting below,
        // but the list still counts as focused.
        focused_ = 1;
        highlight_ = 1;
        if (offer_before(event, &result))
            return result;
        if (current_ != nullptr && current_->item_label != nullptr) {
            highlight_item(current_, 1);
            scroll_to_current();
            kwidget::set_status_text(status_of(current_));
        }
        update_more_marks();
        post_paint(this);
        offer_after(event);
        return 0;
    case EV_LOSEFOCUS:
        focused_ = 0;
        highlight_ = keep_highlight_;
        // Leaving the list ends a choosing without taking the old item back, as Escape would; the
        // item reached stays current.
        if (choose_ >= 0) {
            choose_ = 0;
            kwidget::set_status_text(saved_status());
        }
        if (offer_before(event, &result))
            return result;
        highlight_item(current_, selection_shown_);
        post_paint(this);
        offer_after(event);
        return 0;
    case EV_KEY:
        break;
    default:
        return kpanel::handle_event(event);
    }

    int32_t key = event->mod0;
    if (key == kkey::line_feed)
        key = kkey::down;
    else if (key == kkey::backspace_ctl)
        key = kkey::left;
    const bool previous = key == previous_key_, next = key == next_key_;
    const int at = index_of(current_);

    // 1. Browsing in the choose mode: the moving keys leave the list.
    if ((previous || next) && choose_ == 0)
        return kpanel::handle_event(event);
    // 2, 3. Moves.
    if (previous && (flags_ & FLAG_PREVIOUS) && current_ != nullptr && (at > 0 || wrap_))
        return move_to(at > 0 ? item(at - 1) : item(get_count() - 1), event);
    // At the last item without wrap_ this fails: a moving key then goes on to step 8, and Space
    // goes on to the activation unless the choose mode is browsing.
    if (((next && (flags_ & FLAG_NEXT)) || (key == kkey::space && (flags_ & FLAG_SPACE_NEXT))) &&
        current_ != nullptr && (at + 1 < get_count() || wrap_))
        return move_to(at + 1 < get_count() ? item(at + 1) : item(0), event);
    // 4. Return opens and confirms the choosing.
    if (key == kkey::ret && choose_ >= 0) {
        // The first Return remembers the item for Escape and lets the moving keys work; the second
        // ends the choosing and goes to the panel. Both return, so in the choose mode Return does
        // not reach the activation below.
        if (choose_ == 0) {
            choose_ = 1;
            saved_current_ = current_;
            show_caption(status_of(current_));
            return 0;
        }
        choose_ = 0;
        kwidget::set_status_text(saved_status());
        return kpanel::handle_event(event);
    }
    // 5, 6. Activation.
    if (key == kkey::space && choose_ == 0)
        return -1;
    if ((key == kkey::ret && (flags_ & FLAG_SELECT)) || key == kkey::space) {
        // The command carries the list's id, not the item's; the receiver asks the list for its
        // current item.
        kevent a(EV_ACTIVATE, nullptr, id_);
        if (offer_before(&a, &result))
            return result;
        do_command(&a);
        return offer_after(&a);
    }
    // 7. Escape while choosing takes the old item back.
    if (key == kkey::escape && choose_ == 1) {
        // Null when the remembered item was removed meanwhile; the current item then stays.
        if (saved_current_ != nullptr) {
            highlight_item(current_, 0);
            current_ = saved_current_;
        }
        scroll_to_current();
        highlight_item(current_, 1);
        update_more_marks();
        show_caption(saved_status());
        k_advance_layout();
        post_paint(this);
        choose_ = 0;
        return 0;
    }
    // 8. A moving key that cannot move.
    if ((previous || next) && (cycle_ || (flags_ & FLAG_NO_SCROLL)))
        return 0;
    // 9-11. Jumps.
    if ((key == kkey::home || key == kkey::end) && !items_.empty()) {
        listbox_item* target = key == kkey::home ? item(0) : item(get_count() - 1);
        // Home and End offer nothing to the callback, unlike move_to, and mark the list changed
        // only when the item differs.
        if (target != current_) {
            highlight_item(current_, 0);
            current_ = target;
            mark_changed();
        }
        highlight_item(current_, 1);
        scroll_to_current();
        post_paint(this);
        return 0;
    }
    if ((key == kkey::next_page || key == kkey::previous_page) && (flags_ & FLAG_NO_SCROLL))
        return 0;
    if ((key == kkey::next_page || key == kkey::previous_page) && current_ != nullptr) {
        // Both limits are in the labels' coordinates, scrolling included, so they compare directly
        // with the regions below.
        const int32_t top = visible_top(), bottom = visible_bottom();
        const int32_t interior_top = get_interior()->y1(), interior_bottom = get_interior()->y2();
        listbox_item* target = nullptr;
        if (key == kkey::next_page) {
            // The first item from the current one on that ends below the view becomes the new top.
            // With interior rows 5 to 14 and an origin of 0, that is the item at row 15, and the
            // origin becomes 15 - 5 = 10.
            for (int i = at; i < get_count() && target == nullptr; ++i)
                if (items_[i]->item_label->get_region()->y2() > bottom)
                    target = item(i);
            if (target != nullptr)
                set_origin_pair(scroll_origin_.x(), target->item_label->get_region()->y1() - interior_top);
        } else {
            for (int i = at; i >= 0 && target == nullptr; --i)
                if (items_[i]->item_label->get_region()->y1() < top)
                    target = item(i);
            if (target != nullptr) {
                // Paging back puts the nearest item above the view on the bottom row, then selects
                // the first item of that page.
                set_origin_pair(scroll_origin_.x(), target->item_label->get_region()->y2() - interior_bottom);
                const int32_t new_top = visible_top();
                for (const auto& it : items_)
                    if (it->item_label->get_region()->y1() >= new_top) {
                        target = it.get();
                        break;
                    }
                // Aligns the top to a whole item and undoes a move past the start. With interior
                // rows 5 to 14, one-row items from row 5 and an origin of 5, the item at row 9
                // asks for 9 - 14 = -5; the first item from there on is at row 5, which gives 0.
                set_origin_pair(scroll_origin_.x(), target->item_label->get_region()->y1() - interior_top);
            }
        }
        // Nothing is hidden in that direction, so the key goes to the last or first item.
        if (target == nullptr)
            target = key == kkey::next_page ? item(get_count() - 1) : item(0);
        if (target != current_) {
            highlight_item(current_, 0);
            current_ = target;
            mark_changed();
        }
        // Scrolling comes after the new item is current, so an item the page left partly or wholly
        // outside is still brought into view.
        scroll_to_current();
        highlight_item(current_, 1);
        k_advance_layout();
        post_paint(this);
        return 0;
    }
    // 12. Anything else: the callback, then the panel.
    if (kw::do_callback(this, event, &result))
        return result;
    return kpanel::handle_event(event);
}
