// Widget lists and the focus ring.
#include "toolkit/widgetlist.h"

#include <algorithm>

#include "toolkit/toolkit.h"

namespace {
// Lists grow by this many entries at a time.
constexpr size_t GROWTH = 16;
}  // namespace

kwidgetlist::kwidgetlist()
{
    items_.reserve(GROWTH);
}

int kwidgetlist::index_of(kwidget* w) const
{
    auto it = std::find(items_.begin(), items_.end(), w);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void kwidgetlist::add(kwidget* w)
{
    // Keeps entries unique, which remove depends on: it erases just the first match.
    if (w == nullptr || contains(w))
        return;
    // A full list with room for 16 asks for 32, then 48: a fixed step instead of the vector's own
    // growth.
    if (items_.size() == items_.capacity())
        items_.reserve(items_.capacity() + GROWTH);
    items_.push_back(w);
}

void kwidgetlist::remove(kwidget* w)
{
    const int i = index_of(w);
    // cursor_ is not adjusted; next_after checks its bounds and its entry before using it.
    if (i >= 0)
        items_.erase(items_.begin() + i);
}

void kwidgetlist::move_before(kwidget* a, kwidget* b)
{
    if (a == b)
        return;
    const int ia = index_of(a), ib = index_of(b);
    // Nothing moves when either widget is absent or a already stands directly before b.
    if (ia < 0 || ib < 0 || ia + 1 == ib)
        return;
    items_.erase(items_.begin() + ia);
    // The index of b is looked up again because the erase may have shifted it. In [a, x, b], b
    // moves from 2 to 1, and inserting at 1 gives [x, a, b]; the old index would put a behind b.
    items_.insert(items_.begin() + index_of(b), a);
}

void kwidgetlist::move_to_front(kwidget* w)
{
    const int i = index_of(w);
    // Covers both an absent widget (-1) and one already in front (0).
    if (i <= 0)
        return;
    items_.erase(items_.begin() + i);
    items_.insert(items_.begin(), w);
}

void kwidgetlist::move_to_back(kwidget* w)
{
    const int i = index_of(w);
    if (i < 0 || i == count() - 1)
        return;
    items_.erase(items_.begin() + i);
    items_.push_back(w);
}

kwidget* kwidgetlist::first()
{
    if (items_.empty())
        return nullptr;
    // Lets a following next_after find this entry without a search.
    cursor_ = 0;
    return items_.front();
}

kwidget* kwidgetlist::last()
{
    if (items_.empty())
        return nullptr;
    cursor_ = count() - 1;
    return items_.back();
}

kwidget* kwidgetlist::next_after(kwidget* w)
{
    // The entry last returned is the usual one asked about; it is looked
    // at only while the cursor still lies inside the list.
    int i = (cursor_ >= 0 && cursor_ < count() && items_[static_cast<size_t>(cursor_)] == w) ? cursor_
                                                                                             : index_of(w);
    if (i < 0)
        return nullptr;
    if (i == count() - 1) {
        if (!wrap_)
            return nullptr;
        // A wrapping list gives no null at its end, so a caller walking it must notice the
        // starting entry itself; with a single entry, that entry is its own successor.
        i = 0;
    } else {
        ++i;
    }
    cursor_ = i;
    return items_[static_cast<size_t>(i)];
}

kwidget* kwidgetlist::prev_before(kwidget* w)
{
    // Searches each time and leaves cursor_ alone, so a backward step does not disturb a forward
    // walk.
    const int i = index_of(w);
    if (i < 0)
        return nullptr;
    if (i == 0)
        return wrap_ ? items_.back() : nullptr;
    return items_[static_cast<size_t>(i - 1)];
}

void kfocusring::remove(kwidget* w)
{
    // Done even when w is not in the ring. No EV_LOSEFOCUS is sent, since this is also called from
    // the widget's destructor.
    if (w != nullptr && k_state.focus_widget == w)
        k_state.focus_widget = nullptr;
    list_.remove(w);
}
