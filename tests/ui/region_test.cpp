// Points, regions and managed layout.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/align.h"
#include "toolkit/region.h"

namespace {

// Gives a region's corners as a string, so that EXPECT_EQ compares characters and not pointers.
// The tests state results as "(x1,y1)-(x2,y2)", both corners included, and go from border insets
// over managed layouts to scrolled views. A border region follows its base at once, while a
// managed region keeps the bounds it has worked out until k_advance_layout() starts a new
// generation, so a test that changes one must advance before it can see the new place.
std::string bounds(const KRegion& r)
{
    return r.text();
}

TEST(BorderRegion, InsetsEachSideWhoseBitIsSet)
{
    // The bits are 1 top, 2 right, 4 bottom and 8 left, and a set bit moves that side in by one: 5
    // takes rows 0 and 24, 10 takes columns 0 and 79.
    const KUserRegion screen(0, 0, 79, 24);
    struct {
        int flags;
        const char* expected;
    } cases[] = {
        {15, "(1,1)-(78,23)"},
        {5, "(0,1)-(79,23)"},   // top and bottom
        {10, "(1,0)-(78,24)"},  // right and left
        {0, "(0,0)-(79,24)"},
        {8, "(1,0)-(79,24)"},
    };
    for (const auto& c : cases) {
        KBorderRegion inner(&screen, c.flags);
        EXPECT_EQ(bounds(inner), c.expected) << "flags " << c.flags;
    }
}

TEST(BorderRegion, FollowsItsBaseAndNewFlags)
{
    KUserRegion base(0, 0, 9, 9);
    KBorderRegion inner(&base, 15);
    base.set_bounds(5, 5, 20, 8);
    EXPECT_EQ(bounds(inner), "(6,6)-(19,7)");
    inner.set_border(4);
    EXPECT_EQ(bounds(inner), "(5,5)-(20,7)");
}

// The layouts of widgets against one base region (10,5)-(49,19).
TEST(ManagedRegion, LaysOutAgainstAnchorsAndReferences)
{
    const KUserRegion base(10, 5, 49, 19);
    KPoint* ul = base.get_ul();
    KPoint* lr = base.get_lr();
    const KPoint origin(4, 7);
    // A layout is a row of letters with optional offsets. l, t, r and b take a corner point, H, V,
    // L, R, A and B a region, and the references follow the order of the letters; z carries a size
    // and l0 takes no reference. Centring ten columns in 10-49 gives 10+(40-10)/2 = 25, and R+2
    // starts at 49+1+2 = 52.
    struct {
        const char* what;
        KPoint size;
        Align align;
        const char* expected;
    } cases[] = {
        {"all four sides anchored: the size is ignored", KPoint(3, 3), Align("tlbr", {ul, ul, lr, lr}),
         "(10,5)-(49,19)"},
        {"no anchors", KPoint(10, 3), Align(), "(0,0)-(9,2)"},
        {"no anchors, moved by the origin point", KPoint(10, 3), Align("p", {&origin}), "(4,7)-(13,9)"},
        {"right anchor only", KPoint(10, 3), Align("r", {lr}), "(40,0)-(49,2)"},
        {"bottom anchor only, offset", KPoint(1, 4), Align("b-1", {lr}), "(0,15)-(0,18)"},
        {"centred both ways", KPoint(), Align("z+10+3HV", {&base, &base}), "(25,11)-(34,13)"},
        {"left of", KPoint(), Align("z+4+1L", {&base}), "(6,0)-(9,0)"},
        {"right of, moved 2", KPoint(), Align("z+4+1R+2", {&base}), "(52,0)-(55,0)"},
        {"above", KPoint(), Align("z+4+2A", {&base}), "(0,3)-(3,4)"},
        {"below, moved 1", KPoint(), Align("z+4+2B+1", {&base}), "(0,21)-(3,22)"},
        {"centring adds to a left offset", KPoint(), Align("l0+2z+4+1H", {&base}), "(30,0)-(33,0)"},
        {"top and left, left moved 2", KPoint(5, 1), Align("tl+2", {ul, ul}), "(12,5)-(16,5)"},
        {"the interior less two rows", KPoint(), Align("tlrb-2", {ul, ul, lr, lr}), "(10,5)-(49,17)"},
        {"width from the two side anchors", KPoint(), Align("z+80+8lrt+1", {ul, lr, ul}), "(10,6)-(49,13)"},
        {"units reset, then anchored two rows down", KPoint(6, 2), Align("ult+2", {&base, ul, ul}),
         "(10,7)-(15,8)"},
    };
    for (const auto& c : cases) {
        // A new region lays itself out when its bounds are first read, so no generation is
        // advanced here.
        KManagedRegion region(c.size, c.align);
        EXPECT_EQ(bounds(region), c.expected) << c.what;
    }
}

TEST(ManagedRegion, FullScreenAndCentredWindows)
{
    const KUserRegion screen(0, 0, 79, 24);
    KManagedRegion full(Align("z+80+25HV", {&screen, &screen}));
    EXPECT_EQ(bounds(full), "(0,0)-(79,24)");
    // An odd remainder rounds down: (80-45)/2 gives column 17 and (25-15)/2 row 5, so the page
    // ends at 17+44 = 61 and 5+14 = 19.
    KManagedRegion page(KPoint(45, 15), Align("HV", {&screen, &screen}));
    EXPECT_EQ(bounds(page), "(17,5)-(61,19)");
}

TEST(ManagedRegion, BoundsStayUntilTheLayoutGenerationMoves)
{
    KUserRegion anchor(10, 10, 20, 20);
    KManagedRegion region(KPoint(3, 1), Align("tl", {anchor.get_ul(), anchor.get_ul()}));
    // This read stores the bounds. Without it the read after the move would be the first one and
    // would already give the new place.
    EXPECT_EQ(bounds(region), "(10,10)-(12,10)");

    anchor.set_bounds(30, 2, 40, 4);
    EXPECT_EQ(bounds(region), "(10,10)-(12,10)") << "the stored bounds answer within a generation";
    region.set_align(Align("z+5+2tl", {anchor.get_ul(), anchor.get_ul()}));
    EXPECT_EQ(bounds(region), "(10,10)-(12,10)") << "a new layout also waits for the generation";

    k_advance_layout();
    EXPECT_EQ(bounds(region), "(30,2)-(34,3)");
}

TEST(ManagedRegion, SizeOfTheLayoutWinsOverTheSizeGiven)
{
    KManagedRegion region(KPoint(3, 3), Align("z+7+1"));
    k_advance_layout();
    EXPECT_EQ(bounds(region), "(0,0)-(6,0)");
    // The z in the layout still overrides set_size(); the region below has no z and takes its new
    // size.
    region.set_size(KPoint(9, 9));
    k_advance_layout();
    EXPECT_EQ(bounds(region), "(0,0)-(6,0)");

    KManagedRegion plain(KPoint(3, 3));
    plain.set_size(KPoint(2, 5));
    k_advance_layout();
    EXPECT_EQ(bounds(plain), "(0,0)-(1,4)");
}

TEST(ManagedRegion, CornerPointsFollowTheRegion)
{
    KUserRegion anchor(0, 0, 0, 0);
    KManagedRegion region(KPoint(4, 2), Align("tl", {anchor.get_ul(), anchor.get_ul()}));
    // The point stores no coordinates of its own but asks the region, so 4 x 2 at (10,20) later
    // gives 13 and 21.
    KProxyPoint lower_right(KProxyPoint::LOWER_RIGHT, &region);
    EXPECT_EQ(lower_right.x(), 3);
    EXPECT_EQ(lower_right.y(), 1);
    anchor.set_bounds(10, 20, 10, 20);
    k_advance_layout();
    EXPECT_EQ(lower_right.x(), 13);
    EXPECT_EQ(lower_right.y(), 21);

    // A region anchored to another one's corners follows it too.
    KManagedRegion below(KPoint(1, 1), Align("tl", {region.get_lr(), region.get_ul()}));
    // t takes its row from the lower right corner, 21, and l its column from the upper left one,
    // 10.
    EXPECT_EQ(bounds(below), "(10,21)-(10,21)");
}

TEST(RegionTests, PointsAndOverlaps)
{
    const KUserRegion r(10, 10, 19, 14);
    EXPECT_EQ(r.point_outside(KPoint(10, 10)), 0);
    EXPECT_EQ(r.point_outside(KPoint(19, 14)), 0);
    EXPECT_EQ(r.point_outside(KPoint(9, 12)), 1);
    EXPECT_EQ(r.point_outside(KPoint(15, 15)), 1);

    // Sharing the single cell (10,10) is an overlap, while starting in column 20, next to column
    // 19, is not. intersect() and disjoint() return 1 when there is no overlap.
    struct {
        KUserRegion other;
        int empty;
        const char* overlap;
    } cases[] = {
        {{15, 12, 30, 30}, 0, "(15,12)-(19,14)"},
        {{0, 0, 10, 10}, 0, "(10,10)-(10,10)"},
        {{20, 10, 25, 14}, 1, nullptr},
        {{10, 15, 19, 20}, 1, nullptr},
    };
    for (const auto& c : cases) {
        KUserRegion out(-1, -1, -1, -1);
        EXPECT_EQ(r.intersect(c.other, &out), c.empty) << c.other.text();
        EXPECT_EQ(r.disjoint(c.other), c.empty);
        EXPECT_EQ(bounds(out), c.overlap ? c.overlap : "(-1,-1)-(-1,-1)") << "an empty overlap writes nothing";
    }
}

TEST(XlateRegion, ShiftsItsBaseByTheScrollOffset)
{
    const KUserRegion base(10, 10, 19, 12);
    KXlateRegion view(&base);
    // The scroll is subtracted from both corners and the extent added to the lower right one: x2
    // is 19-2+1 = 18.
    view.set_scroll(KPoint(2, 3));
    view.set_extent(KPoint(1, 0));
    EXPECT_EQ(bounds(view), "(8,7)-(18,9)");
}

class two_rows : public kposition_provider {
public:
    // Gives item n the rows 2n and 2n+1 of the base. The answer receives pointers to the two
    // member points, so these must outlive the call, and the next call overwrites them.
    int position(int, const KRegion* base, int index, KUserRegion* answer) override
    {
        ul.set(base->x1(), base->y1() + 2 * index);
        lr.set(base->x2(), base->y1() + 2 * index + 1);
        answer->set_ul(give_ul ? &ul : nullptr);
        answer->set_lr(&lr);
        return 0;
    }
    KPoint ul, lr;
    bool give_ul = true;
};

TEST(XlateRegion, AsksItsProviderForTheItemPlace)
{
    const KUserRegion base(0, 0, 9, 20);
    const KPoint origin(100, 50);
    two_rows provider;
    KXlateRegion item(&base, &provider, &origin);
    // Item 3 has rows 6-7; the scroll makes them 5-6 and the origin then adds (100,50).
    item.set_index(3);
    item.set_scroll(KPoint(0, 1));
    EXPECT_EQ(bounds(item), "(100,55)-(109,56)");
    item.set_absolute(1);
    EXPECT_EQ(bounds(item), "(0,5)-(9,6)") << "an absolute view leaves the origin out";
}

TEST(RegionDeathTest, MissingCornersStopTheProgram)
{
    const KRegion empty;
    EXPECT_EXIT(empty.x1(), ::testing::ExitedWithCode(44), "KRegion::x1\\(\\): no ul");
    EXPECT_EXIT(empty.y2(), ::testing::ExitedWithCode(44), "KRegion::y2\\(\\): no lr");
    const KProxyPoint loose;
    EXPECT_EXIT(loose.y(), ::testing::ExitedWithCode(44), "KProxyPoint::x\\(\\): ixerr: no region!");

    const KUserRegion base(0, 0, 9, 9);
    two_rows provider;
    provider.give_ul = false;
    KXlateRegion item(&base, &provider);
    EXPECT_EXIT(item.x1(), ::testing::ExitedWithCode(44), "KRegion::x1\\(\\): no ul");
}

TEST(RegionDeathTest, PercentPlacementStopsTheLayout)
{
    Align align("z+3+3");
    // The constructor accepts the flag; the stop comes with the layout, when x1() is read.
    align.flags |= 0x2;
    KManagedRegion region(align);
    k_advance_layout();
    EXPECT_EXIT(region.x1(), ::testing::ExitedWithCode(44), "KManagedRegion::update\\(\\): ixerr: % not supported");
}

}  // namespace
