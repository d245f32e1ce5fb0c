// Points and regions of the toolkit, in character cells of the screen:
// column x grows to the right, row y downwards. A region's bounds x1, y1
// (upper-left) and x2, y2 (lower-right) are inclusive.
//
// Points and regions answer through virtual operations, so that one can be
// computed lazily from others: a widget's region is a KManagedRegion laid
// out from an Align (toolkit/align.h) whose anchors are corner points and
// whole regions of other widgets, typically the enclosing panel's interior.
//
// Every error here is a message on standard error and exit status 44.
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/align.h"

// The layout generation: one process-wide counter, 1 at program start. Code
// that changes anything other regions are computed from (a new label, a
// scrolled list, a window given a new screen origin) advances it; managed
// regions recompute their bounds when it has moved on.
extern int32_t k_layout_generation;
inline void k_advance_layout() { ++k_layout_generation; }

class KRegion;

class KPoint {
public:
    KPoint() = default;
    KPoint(int32_t x, int32_t y) : x_(x), y_(y) {}
    virtual ~KPoint() = default;

    virtual int32_t x() const { return x_; }
    virtual int32_t y() const { return y_; }
    void set(int32_t x, int32_t y) { x_ = x; y_ = y; }

    // Arithmetic on the answered coordinates; a plain point as result.
    // Division truncates toward zero.
    KPoint operator+(const KPoint& o) const { return KPoint(x() + o.x(), y() + o.y()); }
    KPoint operator-(const KPoint& o) const { return KPoint(x() - o.x(), y() - o.y()); }
    KPoint operator/(int32_t d) const { return KPoint(x() / d, y() / d); }
    KPoint operator*(int32_t m) const { return KPoint(x() * m, y() * m); }

private:
    int32_t x_ = 0, y_ = 0;
};

// A point given in character cells: (x, y) in text mode, (x * 10, y * 15)
// otherwise; the second form names the graphic position itself. The
// toolkit runs only in text mode.
class KP_char : public KPoint {
public:
    KP_char(int32_t x, int32_t y);
    KP_char(int32_t text_x, int32_t text_y, int32_t graphic_x, int32_t graphic_y);
};

// A corner of a region: corner 1 answers its x1, y1, corner 2 its x2, y2.
class KProxyPoint : public KPoint {
public:
    static constexpr int UPPER_LEFT = 1, LOWER_RIGHT = 2;
    KProxyPoint() = default;
    explicit KProxyPoint(int corner) : corner_(corner) {}
    explicit KProxyPoint(const KRegion* region) : region_(region) {}
    KProxyPoint(int corner, const KRegion* region) : region_(region), corner_(corner) {}

    int32_t x() const override;
    int32_t y() const override;
    void set_region(const KRegion* region) { region_ = region; }
    void set_corner(int corner) { corner_ = corner; }

private:
    const KRegion* region_ = nullptr;
    int corner_ = UPPER_LEFT;
};

// A region answering its bounds from two corner points.
class KRegion {
public:
    KRegion() = default;
    KRegion(KPoint* ul, KPoint* lr) : ul_(ul), lr_(lr) {}
    virtual ~KRegion() = default;
    KRegion(const KRegion&) = delete;
    KRegion& operator=(const KRegion&) = delete;

    virtual int32_t x1() const;
    virtual int32_t y1() const;
    virtual int32_t x2() const;
    virtual int32_t y2() const;
    virtual KPoint* get_ul() const { return ul_; }
    virtual KPoint* get_lr() const { return lr_; }

    int32_t width() const { return x2() - x1() + 1; }
    int32_t height() const { return y2() - y1() + 1; }

    // 1 when the point lies outside the region, else 0.
    int point_outside(const KPoint& p) const;
    // The overlap with another region: 1 when it is empty; else 0, and an
    // out region given receives the overlap in its corner points' fields.
    int intersect(const KRegion& other, class KUserRegion* out) const;
    // 1 when the two regions do not overlap, else 0.
    int disjoint(const KRegion& other) const { return intersect(other, nullptr); }

    // "(x1,y1)-(x2,y2)" for messages of tests and traces.
    const char* text() const;

protected:
    KPoint* ul_ = nullptr;
    KPoint* lr_ = nullptr;
};

// A region whose corners its user sets. The coordinate setters make an
// owned point (0, 0) first when the corner has none.
class KUserRegion : public KRegion {
public:
    KUserRegion() = default;
    KUserRegion(KPoint* ul, KPoint* lr) : KRegion(ul, lr) {}
    // A region with two owned points at the given bounds.
    KUserRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    KPoint* set_ul(KPoint* p) { return ul_ = p; }
    int set_ul_xy(const KPoint& p);
    KPoint* set_lr(KPoint* p) { return lr_ = p; }
    int set_lr_xy(const KPoint& p);
    void set_bounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

private:
    std::unique_ptr<KPoint> own_ul_, own_lr_;
};

// Base of the computed regions: its corner points are proxies of itself,
// so other layouts can anchor to them.
class KSmartRegion : public KRegion {
public:
    KSmartRegion();

private:
    KProxyPoint ul_proxy_, lr_proxy_;
};

// The region of every widget: bounds computed from an Align against its
// anchors, once per layout generation.
class KManagedRegion : public KSmartRegion {
public:
    KManagedRegion() = default;
    explicit KManagedRegion(const KPoint& size);
    explicit KManagedRegion(const Align& align);
    // A size that the Align's own (its z letter) overrides.
    KManagedRegion(const KPoint& size, const Align& align);

    int32_t x1() const override { update(); return x1_; }
    int32_t y1() const override { update(); return y1_; }
    int32_t x2() const override { update(); return x2_; }
    int32_t y2() const override { update(); return y2_; }

    // Replaces the layout (and the size when it holds one). The bounds are
    // recomputed only once the layout generation has moved on.
    void set_align(const Align& align);
    // The size, unless the stored layout holds one.
    void set_size(const KPoint& size);
    const KPoint& get_size() const { return size_; }
    const Align& get_align() const { return align_; }
    // A point added to the computed bounds; null for none. 0.
    virtual int set_origin(const KPoint* origin) { origin_ = origin; return 0; }

private:
    void update() const;

    mutable int32_t x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    mutable int32_t generation_ = 0;
    KPoint size_;
    Align align_;
    const KPoint* origin_ = nullptr;
};

// Whatever places the items of a scrolled view (a list's rows): fills answer
// with the upper-left and lower-right points of item index within base.
class kposition_provider {
public:
    virtual ~kposition_provider() = default;
    virtual int position(int unused, const KRegion* base, int index, KUserRegion* answer) = 0;
};

// A view of a base region shifted by a scroll offset and widened by an
// extent, or of the place a position provider gives an item.
class KXlateRegion : public KSmartRegion {
public:
    KXlateRegion() = default;
    explicit KXlateRegion(const KRegion* base) : base_(base) {}
    KXlateRegion(const KRegion* base, kposition_provider* provider) : base_(base), provider_(provider) {}
    KXlateRegion(const KRegion* base, kposition_provider* provider, const KPoint* origin)
        : base_(base), provider_(provider), origin_(origin) {}

    int32_t x1() const override { return bound(KProxyPoint::UPPER_LEFT, true); }
    int32_t y1() const override { return bound(KProxyPoint::UPPER_LEFT, false); }
    int32_t x2() const override { return bound(KProxyPoint::LOWER_RIGHT, true); }
    int32_t y2() const override { return bound(KProxyPoint::LOWER_RIGHT, false); }

    void set_base(const KRegion* base) { base_ = base; }
    void set_provider(kposition_provider* provider) { provider_ = provider; }
    void set_scroll(const KPoint& offset) { scroll_.set(offset.x(), offset.y()); }
    void set_extent(const KPoint& extent) { extent_.set(extent.x(), extent.y()); }
    const KPoint& get_extent() const { return extent_; }
    void set_index(int index) { index_ = index; }
    void set_absolute(int flag) { absolute_ = flag; }

private:
    // One bound: of the base, or of the item's place the provider answers
    // (the provider's points are in content coordinates, moved by the
    // origin unless the view is absolute).
    int32_t bound(int corner, bool horizontal) const;

    const KRegion* base_ = nullptr;
    kposition_provider* provider_ = nullptr;
    mutable KUserRegion answer_;
    KPoint scroll_, extent_;
    int absolute_ = 0;
    int index_ = 0;
    const KPoint* origin_ = nullptr;
};

// A base region inset by one cell on each side that has a border. Border
// flags: 1 top, 2 right, 4 bottom, 8 left.
class KBorderRegion : public KSmartRegion {
public:
    KBorderRegion(const KRegion* base, int flags) : base_(base) { set_border(flags); }
    void set_border(int flags);

    int32_t x1() const override { return base_->x1() + left_; }
    int32_t y1() const override { return base_->y1() + top_; }
    int32_t x2() const override { return base_->x2() - right_; }
    int32_t y2() const override { return base_->y2() - bottom_; }

private:
    const KRegion* base_;
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};
