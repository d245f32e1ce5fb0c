// Layout strings and their anchors.
#include <gtest/gtest.h>

#include "toolkit/align.h"
#include "toolkit/region.h"

namespace {

// The tests build an Align from a layout string and a list of anchors and check the fields it
// fills in. Letters are read from left to right and take the next anchor where they need one; a
// signed number belongs to the letter before it. Anchors are compared by address, so the
// coordinates of these points and regions play no part. Strings and anchors that do not fit end
// the program with status 44, which the death tests observe in a child process.
const KPoint p1(1, 1), p2(2, 2), p3(3, 3), p4(4, 4);
const KUserRegion q1(0, 0, 9, 9), q2(10, 10, 19, 19);

TEST(Align, EmptyLayoutIsTheDefaultRecord)
{
    const Align a("");
    const Align d;
    EXPECT_EQ(a.top, nullptr);
    EXPECT_EQ(a.left, nullptr);
    EXPECT_EQ(a.flags, 0u);
    EXPECT_EQ(a.width, 0);
    // The units start at 1 and not 0 because numbers in the string are multiplied by them.
    EXPECT_EQ(a.hunit, 1);
    EXPECT_EQ(a.vunit, 1);
    EXPECT_EQ(d.origin, nullptr);
    EXPECT_EQ(d.origin_set, 0);
}

TEST(Align, SideLettersTakePointsInTheirOrder)
{
    const Align a("tlrb-2", {&p1, &p2, &p3, &p4});
    EXPECT_EQ(a.top, &p1);
    EXPECT_EQ(a.left, &p2);
    EXPECT_EQ(a.right, &p3);
    EXPECT_EQ(a.bottom, &p4);
    EXPECT_EQ(a.bottom_offset, -2);
    EXPECT_EQ(a.top_offset, 0);

    const Align b("tl+2", {&p1, &p2});
    EXPECT_EQ(b.top, &p1);
    EXPECT_EQ(b.top_offset, 0);
    EXPECT_EQ(b.left, &p2);
    EXPECT_EQ(b.left_offset, 2);
}

TEST(Align, ReferenceLettersTakeRegions)
{
    const Align below("B+1l", {&q1, &p1});
    EXPECT_EQ(below.vref, &q1);
    EXPECT_EQ(below.flags, Align::BELOW);
    EXPECT_EQ(below.vplace_offset, 1);
    EXPECT_EQ(below.left, &p1);

    const Align right("tR+4", {&p1, &q2});
    EXPECT_EQ(right.top, &p1);
    EXPECT_EQ(right.href, &q2);
    EXPECT_EQ(right.flags, Align::RIGHT_OF);
    EXPECT_EQ(right.hplace_offset, 4);

    const Align centred("HVLA", {&q1, &q2, &q2, &q1});
    // The flags of all four letters add up, while each reference keeps its last anchor: L replaces
    // the q1 of H, and A replaces the q2 of V.
    EXPECT_EQ(centred.flags, Align::H_CENTRE | Align::V_CENTRE | Align::LEFT_OF | Align::ABOVE);
    EXPECT_EQ(centred.href, &q2) << "a later letter overwrites the reference";
    EXPECT_EQ(centred.vref, &q1);
}

TEST(Align, SizeAndNumbers)
{
    // z takes no anchor but two numbers, width and then height, so p1 goes to the l after it.
    const Align a("z+80+8lrt+1", {&p1, &p2, &p3});
    EXPECT_EQ(a.flags, Align::SIZED);
    EXPECT_EQ(a.width, 80);
    EXPECT_EQ(a.height, 8);
    EXPECT_EQ(a.left, &p1);
    EXPECT_EQ(a.right, &p2);
    EXPECT_EQ(a.top, &p3);
    EXPECT_EQ(a.top_offset, 1);

    const Align signs("z-3t+", {&p1});
    EXPECT_EQ(signs.width, -3);
    EXPECT_EQ(signs.height, 0) << "no digits read as 0";
    EXPECT_EQ(signs.top_offset, 0);
}

TEST(Align, ZeroAfterASideMeansNoAnchor)
{
    // A side followed by 0 uses up no anchor, which leaves the single one given for b. The number
    // after the 0 is still stored.
    const Align a("t0+3l0b", {&p2});
    EXPECT_EQ(a.top, nullptr);
    EXPECT_EQ(a.top_offset, 3);
    EXPECT_EQ(a.left, nullptr);
    EXPECT_EQ(a.bottom, &p2);

    const Align h("H0+1", {&q1});
    EXPECT_EQ(h.href, &q1) << "after another letter the 0 is only skipped";
    EXPECT_EQ(h.hplace_offset, 1);
}

TEST(Align, UnitsApplyToNumbersReadAfterThem)
{
    Align wide;
    wide.hunit = 10;
    wide.vunit = 15;
    // U takes its units from wide, so l+2 gives 2 * 10 = 20 and z+3+4 gives 3 * 10 = 30 and 4 * 15
    // = 60. u uses up an anchor too, here q1, and the second t then replaces p1 with p4.
    const Align a("t+1Ul+2z+3+4ut+5", {&p1, &wide, &p2, &q1, &p4});
    EXPECT_EQ(a.left, &p2);
    EXPECT_EQ(a.left_offset, 20);
    EXPECT_EQ(a.width, 30);
    EXPECT_EQ(a.height, 60);
    EXPECT_EQ(a.top, &p4);
    EXPECT_EQ(a.top_offset, 5) << "u set the units back to 1";
    EXPECT_EQ(a.hunit, 1);
    EXPECT_EQ(a.vunit, 1);

    const Align origin("p", {&p3});
    EXPECT_EQ(origin.origin, &p3);
    EXPECT_EQ(origin.origin_set, 1);
}

TEST(AlignDeathTest, UnknownCharactersStop)
{
    // A blank is no separator between letters; it is refused like other unknown characters.
    EXPECT_EXIT(Align("t l", {&p1, &p2}), ::testing::ExitedWithCode(44),
                "^Align::Align\\(char \\*,...\\): ixerr: unknown format character ' '\n$");
    EXPECT_EXIT(Align("tq", {&p1}), ::testing::ExitedWithCode(44), "unknown format character 'q'");
}

// Anchors that do not match their letters are refused before they are used.
TEST(AlignDeathTest, AnchorsMustMatchTheLetters)
{
    // Anchors are counted from 1 in the messages.
    EXPECT_EXIT(Align("tl", {&p1, &q1}), ::testing::ExitedWithCode(44),
                "Align::Align\\(char \\*,...\\): ixerr: 'l' of \"tl\" takes a point, anchor 2 is a region");
    EXPECT_EXIT(Align("B+1l", {&p1, &q1}), ::testing::ExitedWithCode(44),
                "'B' of \"B\\+1l\" takes a region, anchor 1 is a point");
    EXPECT_EXIT(Align("U", {&q1}), ::testing::ExitedWithCode(44), "'U' of \"U\" takes an Align, anchor 1 is a region");
    EXPECT_EXIT(Align("tlrb", {&p1, &p2, &p3}), ::testing::ExitedWithCode(44), "'b' of \"tlrb\" finds no anchor 4");
    EXPECT_EXIT(Align("tl", {&p1, &p2, &p3}), ::testing::ExitedWithCode(44), "\"tl\" takes 2 anchors, 3 given");
    // The 0 means that t takes nothing, so even one anchor is too many.
    EXPECT_EXIT(Align("t0", {&p1}), ::testing::ExitedWithCode(44), "\"t0\" takes 0 anchors, 1 given");
}

}  // namespace
