// The stored part of the window peer interface.
#include "toolkit/peer.h"

#include "toolkit/region.h"

// Copies scroll origin and content offset as numbers, but keeps the clip regions as pointers, so
// later changes to the panel's rectangles show through without another set_clip call.
int kwinpeer::set_origin(const KPoint& origin)
{
    origin_x_ = origin.x();
    origin_y_ = origin.y();
    return 0;
}

int kwinpeer::set_offset(const KPoint& offset)
{
    offset_x_ = offset.x();
    offset_y_ = offset.y();
    return 0;
}

void kwinpeer::set_clip(const KRegion* visible, const KRegion* interior, int32_t outer_hidden,
                        int32_t interior_hidden)
{
    visible_ = visible;
    visible_interior_ = interior;
    outer_hidden_ = outer_hidden;
    interior_hidden_ = interior_hidden;
}
