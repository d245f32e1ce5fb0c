// Align: where a widget lies, as a short layout string and the anchors it
// names, for example
//
//     Align("z+30+1lt", {left_point, top_point})
//
// a region 30 x 1 whose left column and top row come from the two points.
// The record is passed by value to the widget's constructor, which makes a
// KManagedRegion of it (toolkit/region.h); the region follows its anchors
// whenever the layout generation moves on.
//
// Letters, read left to right (any order, repeats allowed; later letters
// overwrite what earlier ones set); a number is an optional sign and decimal
// digits, 0 without digits; after every letter a following "0" is skipped:
//
//   t b l r  a point (none after "0": the side is measured from 0), one
//            number: that side's anchor and offset
//   H L R    a region, one number: centred on, left of, right of it,
//            moved by the number
//   A B V    a region, one number: above, below, centred vertically on it
//   z        two numbers: width and height
//   p        a point: the origin added to the result
//   U        an Align: copies its units
//   u        an argument of any kind, not used: both units back to 1
//
// Numbers are multiplied by the unit in force when they are read (1, 1 at
// first). The anchors are given as a typed list: each letter that takes one
// must find one of its kind, and every anchor given must be taken; a layout
// string that does not match its anchors, or holds any other character (a
// blank too), ends the program with an ixerr message and status 44.
#pragma once

#include <cstdint>
#include <initializer_list>

class KPoint;
class KRegion;
struct Align;

// One anchor of a layout string: a point, a region or another Align.
struct align_arg {
    enum kind_t { POINT, REGION, ALIGN };
    align_arg(const KPoint* p) : kind(POINT), point(p) {}
    align_arg(const KRegion* r) : kind(REGION), region(r) {}
    align_arg(const Align* a) : kind(ALIGN), align(a) {}

    kind_t kind;
    union {
        const KPoint* point;
        const KRegion* region;
        const Align* align;
    };
};

struct Align {
    // Flag bits. The four percent placements are set by no letter; a region
    // holding one stops the program when it is laid out.
    static constexpr uint32_t PERCENT_MASK = 0xf;
    static constexpr uint32_t H_CENTRE = 0x10, LEFT_OF = 0x20, RIGHT_OF = 0x40;
    static constexpr uint32_t V_CENTRE = 0x80, ABOVE = 0x100, BELOW = 0x200;
    static constexpr uint32_t SIZED = 0x400;

    const KPoint* top = nullptr;
    const KPoint* bottom = nullptr;
    const KPoint* left = nullptr;
    const KPoint* right = nullptr;
    int32_t top_offset = 0, bottom_offset = 0, left_offset = 0, right_offset = 0;
    const KRegion* href = nullptr;  // reference of H, L, R
    const KRegion* vref = nullptr;  // reference of A, B, V
    int32_t hplace_offset = 0, vplace_offset = 0;
    uint32_t flags = 0;
    int32_t width = 0, height = 0;
    const KPoint* origin = nullptr;
    int32_t origin_set = 0;
    int32_t hunit = 1, vunit = 1;

    Align() = default;
    Align(const char* layout, std::initializer_list<align_arg> anchors = {});
};
