// Points and regions.
#include "toolkit/region.h"

#include <algorithm>
#include <cstdio>

#include "toolkit/messages.h"
#include "toolkit/toolkit.h"

// Answers coordinates on demand: a proxy point asks its region, and a computed region asks its
// base or its anchors, so one query can run through a chain of widgets. KManagedRegion alone
// caches its bounds, and recomputes them when this counter has passed the generation it stored.
// Whoever changes something a layout depends on must advance the counter, or the old bounds stay.
// A missing corner or region ends the process through k_stop.
int32_t k_layout_generation = 1;

// The mode is read once, at construction; the stored coordinates do not follow a later change.
KP_char::KP_char(int32_t x, int32_t y)
    : KPoint(k_state.text_mode ? x : x * 10, k_state.text_mode ? y : y * 15)
{
}

KP_char::KP_char(int32_t text_x, int32_t text_y, int32_t graphic_x, int32_t graphic_y)
    : KPoint(k_state.text_mode ? text_x : graphic_x, k_state.text_mode ? text_y : graphic_y)
{
}

int32_t KProxyPoint::x() const
{
    if (region_ == nullptr)
        k_stop("%s", kmsg::proxy_no_region);
    // Any corner value other than UPPER_LEFT is answered as the lower-right one.
    return corner_ == UPPER_LEFT ? region_->x1() : region_->x2();
}

int32_t KProxyPoint::y() const
{
    if (region_ == nullptr)
        k_stop("%s", kmsg::proxy_no_region);
    return corner_ == UPPER_LEFT ? region_->y1() : region_->y2();
}

int32_t KRegion::x1() const
{
    if (ul_ == nullptr)
        k_stop("%s", kmsg::no_ul_x1);
    return ul_->x();
}

int32_t KRegion::y1() const
{
    if (ul_ == nullptr)
        k_stop("%s", kmsg::no_ul_y1);
    return ul_->y();
}

int32_t KRegion::x2() const
{
    if (lr_ == nullptr)
        k_stop("%s", kmsg::no_lr_x2);
    return lr_->x();
}

int32_t KRegion::y2() const
{
    if (lr_ == nullptr)
        k_stop("%s", kmsg::no_lr_y2);
    return lr_->y();
}

int KRegion::point_outside(const KPoint& p) const
{
    const int32_t x = p.x(), y = p.y();
    return (x1() > x || y1() > y || x2() < x || y2() < y) ? 1 : 0;
}

int KRegion::intersect(const KRegion& other, KUserRegion* out) const
{
    const int32_t ix1 = std::max(x1(), other.x1());
    const int32_t iy1 = std::max(y1(), other.y1());
    const int32_t ix2 = std::min(x2(), other.x2());
    const int32_t iy2 = std::min(y2(), other.y2());
    // Bounds are inclusive, so equal values still overlap: 0 to 9 against 9 to 12 gives the single
    // column 9. On an empty overlap the out region is left untouched.
    if (ix1 > ix2 || iy1 > iy2)
        return 1;
    if (out != nullptr)
        out->set_bounds(ix1, iy1, ix2, iy2);
    return 0;
}

const char* KRegion::text() const
{
    // One buffer for all regions: the next call overwrites the text, so two results cannot be used
    // in the same printf.
    static char buffer[80];
    snprintf(buffer, sizeof buffer, "(%d,%d)-(%d,%d)", x1(), y1(), x2(), y2());
    return buffer;
}

KUserRegion::KUserRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    set_bounds(x1, y1, x2, y2);
}

int KUserRegion::set_ul_xy(const KPoint& p)
{
    // An existing point is written through, even one supplied with set_ul, so everybody sharing
    // that point sees the new position.
    if (ul_ == nullptr) {
        own_ul_ = std::make_unique<KPoint>();
        ul_ = own_ul_.get();
    }
    ul_->set(p.x(), p.y());
    return 0;
}

int KUserRegion::set_lr_xy(const KPoint& p)
{
    if (lr_ == nullptr) {
        own_lr_ = std::make_unique<KPoint>();
        lr_ = own_lr_.get();
    }
    lr_->set(p.x(), p.y());
    return 0;
}

void KUserRegion::set_bounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    set_ul_xy(KPoint(x1, y1));
    set_lr_xy(KPoint(x2, y2));
}

KSmartRegion::KSmartRegion()
    : ul_proxy_(KProxyPoint::UPPER_LEFT, this), lr_proxy_(KProxyPoint::LOWER_RIGHT, this)
{
    // The proxies hold this region's address, which stays right because regions cannot be copied.
    ul_ = &ul_proxy_;
    lr_ = &lr_proxy_;
}

KManagedRegion::KManagedRegion(const KPoint& size) : size_(size.x(), size.y()) {}

KManagedRegion::KManagedRegion(const Align& align) : KManagedRegion(KPoint(), align) {}

KManagedRegion::KManagedRegion(const KPoint& size, const Align& align) : size_(size.x(), size.y())
{
    set_align(align);
}

void KManagedRegion::set_align(const Align& align)
{
    align_ = align;
    if (align_.flags & Align::SIZED)
        size_.set(align_.width, align_.height);
    // Replaced even by null, unlike the size, which survives an Align that is not SIZED.
    origin_ = align_.origin;
}

void KManagedRegion::set_size(const KPoint& size)
{
    if (!(align_.flags & Align::SIZED))
        size_.set(size.x(), size.y());
}

void KManagedRegion::update() const
{
    // generation_ starts at 0 and the counter at 1, so the first query computes. The new value is
    // stored only at the end, so anchors must not lead back to this region: the queries would
    // recurse without end.
    if (generation_ >= k_layout_generation)
        return;
    const Align& a = align_;
    const int32_t width = size_.x(), height = size_.y();
    int32_t x1 = 0, y1 = 0, x2 = width - 1, y2 = height - 1;

    if (a.top)
        y1 = a.top->y();
    if (a.bottom)
        y2 = a.bottom->y();
    if (a.left)
        x1 = a.left->x();
    if (a.right)
        x2 = a.right->x();
    if (a.flags & Align::PERCENT_MASK)
        k_stop("%s", kmsg::percent_layout);
    x1 += a.left_offset;
    y1 += a.top_offset;
    x2 += a.right_offset;
    y2 += a.bottom_offset;

    // An edge without an anchor follows from the other edge and the size, which also discards its
    // own offset. A bottom at 20 with height 3 gives rows 18 to 20. With both edges anchored the
    // size plays no part.
    if (!a.bottom)
        y2 = y1 + height - 1;
    else if (!a.top)
        y1 = y2 - height + 1;
    if (!a.right)
        x2 = x1 + width - 1;
    else if (!a.left)
        x1 = x2 - width + 1;

    if (a.href) {
        const KRegion& q = *a.href;
        if (a.flags & Align::LEFT_OF) {
            // x1 has to move first, as it needs the old x2. Columns 0 to 9 left of a region
            // starting at 30 become 20 to 29.
            x1 += q.x1() - x2 - 1;
            x2 = q.x1() - 1;
        }
        if (a.flags & Align::RIGHT_OF) {
            const int32_t d = q.x2() - x1 + 1;
            x1 += d;
            x2 += d;
        }
        if (a.flags & Align::H_CENTRE) {
            // Half the difference in width plus the reference's left edge, added to x1 as it
            // stands. Columns 0 to 9 in 10 to 29 move by (19 - 9) / 2 + 10 = 15, to 15 to 24; an
            // x1 of 2 would keep its 2 as a shift.
            const int32_t d = ((q.x2() - q.x1()) - (x2 - x1)) / 2 + q.x1();
            x1 += d;
            x2 += d;
        }
    }
    if (a.vref) {
        const KRegion& w = *a.vref;
        if (a.flags & Align::ABOVE) {
            y1 += w.y1() - y2 - 1;
            y2 = w.y1() - 1;
        }
        if (a.flags & Align::BELOW) {
            const int32_t d = w.y2() - y1 + 1;
            y1 += d;
            y2 += d;
        }
        if (a.flags & Align::V_CENTRE) {
            const int32_t d = ((w.y2() - w.y1()) - (y2 - y1)) / 2 + w.y1();
            y1 += d;
            y2 += d;
        }
    }
    x1 += a.hplace_offset;
    x2 += a.hplace_offset;
    y1 += a.vplace_offset;
    y2 += a.vplace_offset;
    if (origin_) {
        x1 += origin_->x();
        x2 += origin_->x();
        y1 += origin_->y();
        y2 += origin_->y();
    }
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    generation_ = k_layout_generation;
}

int32_t KXlateRegion::bound(int corner, bool horizontal) const
{
    const bool upper = corner == KProxyPoint::UPPER_LEFT;
    const int32_t scroll = horizontal ? scroll_.x() : scroll_.y();
    // The extent widens the lower-right corner only; scrolling moves both corners.
    const int32_t extent = upper ? 0 : horizontal ? extent_.x() : extent_.y();
    if (!provider_) {
        const int32_t base = upper ? (horizontal ? base_->x1() : base_->y1()) : (horizontal ? base_->x2() : base_->y2());
        return base - scroll + extent;
    }
    // Asked again for each single bound, so nothing here goes stale, but one width() costs two
    // provider calls.
    provider_->position(0, base_, index_, &answer_);
    const KPoint* p = upper ? answer_.get_ul() : answer_.get_lr();
    if (p == nullptr)
        k_stop("%s", upper ? (horizontal ? kmsg::no_ul_x1 : kmsg::no_ul_y1) : (horizontal ? kmsg::no_lr_x2 : kmsg::no_lr_y2));
    const int32_t origin = (origin_ && !absolute_) ? (horizontal ? origin_->x() : origin_->y()) : 0;
    return (horizontal ? p->x() : p->y()) - scroll + extent + origin;
}

// The insets take effect at the next query, since nothing is cached here. Managed regions anchored
// to this one keep their bounds until the layout generation advances.
void KBorderRegion::set_border(int flags)
{
    top_ = (flags & 1) ? 1 : 0;
    right_ = (flags & 2) ? 1 : 0;
    bottom_ = (flags & 4) ? 1 : 0;
    left_ = (flags & 8) ? 1 : 0;
}
