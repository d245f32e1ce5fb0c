// Panels: borders, captions, scroll origins and clipped layout.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/tlw.h"
#include "toolkit_probes.h"

using uitest::logged;

namespace {

// Checks where panels come to lie and what their peers are told about it. The tests lay panels out
// against corner points of an enclosing interior, then read back the region, the interior or the
// recorded clip line. A panel's visible part depends on the interior above it, on the scroll
// origins in between and on its own border word, so the scroll tests nest panels and move the
// outer origin.
class PanelTest : public uitest::toolkit_test {
protected:
    // The clip the panel's peer was given last.
    std::string last_clip(const std::string& peer) const { return display.last(peer, "clip "); }
};
class PanelDeathTest : public PanelTest {};

// A 40 x 12 window at (20,6)-(59,17) of the screen, interior (21,7)-(58,16).
struct window_fixture {
    window_fixture() : window("window", nullptr, KPoint(40, 12)) { window.show(); }
    KPoint* ul() { return window.get_interior()->get_ul(); }
    KPoint* lr() { return window.get_interior()->get_lr(); }
    logged<kTLW> window;
};

TEST_F(PanelTest, VisibleRectanglesAreClippedToTheEnclosingInterior)
{
    window_fixture w;
    // A clip line holds the visible outer rectangle, the visible interior and two flags, which are
    // 1 when the outer or the inner part is hidden.
    EXPECT_EQ(last_clip("window"), "(20,6)-(59,17) (21,7)-(58,16) 0 0");
    // The second case starts at column 21+34 = 55 and would end at 64, so it is cut at 58. Its
    // interior also runs to 58, since the right border it would leave room for lies outside.
    struct {
        const char* what;
        Align layout;
        const char* clip;  // null: nothing shows
    } cases[] = {
        {"inside", Align("z+10+4lt+1", {w.ul(), w.ul()}), "(21,8)-(30,11) (22,9)-(29,10) 0 0"},
        {"over the right edge", Align("z+10+4l+34t+1", {w.ul(), w.ul()}), "(55,8)-(58,11) (56,9)-(58,10) 0 0"},
        {"wholly outside", Align("z+10+4t+1lR+5", {w.ul(), w.ul(), w.window.get_region()}), nullptr},
    };
    for (const auto& c : cases) {
        display.clear_log();
        logged<kpanel> panel("panel", &w.window, c.layout);
        const std::string clip = last_clip("panel");
        if (c.clip != nullptr) {
            EXPECT_EQ(clip, c.clip) << c.what;
            EXPECT_EQ(panel.outer_hidden(), 0) << c.what;
        } else {
            EXPECT_EQ(clip.substr(clip.size() - 3), "1 1") << c.what << ": " << clip;
            EXPECT_EQ(panel.outer_hidden(), 1);
            EXPECT_EQ(panel.interior_hidden(), 1);
        }
    }
}

TEST_F(PanelTest, OneRowPanelKeepsOnlyItsSideBorders)
{
    window_fixture w;
    // One row has no room for a top and a bottom line, so the bits 1 and 4 are gone from the
    // border word and 10 stays: left 8 and right 2.
    kpanel row(&w.window, Align("z+10+1lt", {w.ul(), w.ul()}));
    EXPECT_STREQ(row.get_region()->text(), "(21,7)-(30,7)");
    EXPECT_STREQ(row.get_interior()->text(), "(22,7)-(29,7)");
    EXPECT_EQ(row.border_word(), 10);
    EXPECT_EQ(row.state().border, 10);
    EXPECT_EQ(uitest::window_peer_of(&row)->border(), 10);
}

TEST_F(PanelTest, BorderFlagsInsetTheInterior)
{
    window_fixture w;
    kpanel panel(&w.window, Align("tlbr", {w.ul(), w.ul(), w.lr(), w.lr()}));
    // 12 is left 8 and bottom 4: column 21 becomes 22 and row 16 becomes 15, while the top row 7
    // and the right column 58 stay.
    panel.set_border(12);
    EXPECT_STREQ(panel.get_interior()->text(), "(22,7)-(58,15)");
    EXPECT_EQ(panel.get_visible_interior().x1(), 22);
    EXPECT_EQ(panel.get_visible_interior().y2(), 15);
}

TEST_F(PanelTest, CaptionIsCopiedAndClearedWithARedraw)
{
    window_fixture w;
    logged<kpanel> panel("panel", &w.window, Align("tlbr", {w.ul(), w.ul(), w.lr(), w.lr()}));
    std::string text = " Backup ";
    panel.set_caption(text.c_str(), 0);
    // Changing the string after the call shows that the panel keeps its own copy and not the
    // pointer.
    text = "changed";
    EXPECT_STREQ(panel.state().caption, " Backup ");
    display.clear_log();
    panel.set_caption(nullptr, 1);
    EXPECT_EQ(panel.state().caption, nullptr);
    EXPECT_EQ(display.count("panel frame"), 1) << "the border line was drawn again";
    panel.set_title(" Edit Backup Schedule ");
    panel.set_style("(More)", 1);
    EXPECT_STREQ(panel.state().bottom_right, "(More)");
    EXPECT_EQ(display.count("panel frame"), 2);
}

TEST_F(PanelTest, ScrollOriginShiftsEveryPanelBelow)
{
    window_fixture w;
    logged<kpanel> outer("outer", &w.window, Align("tlbr", {w.ul(), w.ul(), w.lr(), w.lr()}));
    KPoint* oul = outer.get_interior()->get_ul();
    logged<kpanel> middle("middle", &outer, Align("z+20+6lt", {oul, oul}));
    KPoint* mul = middle.get_interior()->get_ul();
    logged<kpanel> inner("inner", &middle, Align("z+8+3lt", {mul, mul}));
    EXPECT_EQ(middle.get_interior_origin().y(), 0);
    EXPECT_EQ(last_clip("inner"), "(23,9)-(30,11) (24,10)-(29,10) 0 0");

    // The origin is subtracted from positions, so -3 moves the contents down three rows. middle
    // has not been scrolled itself, yet it and inner report the -3 that comes from outer.
    outer.move_origin(0, -3);
    EXPECT_EQ(outer.get_origin().y(), -3);
    EXPECT_EQ(middle.get_interior_origin().y(), -3);
    EXPECT_EQ(inner.get_interior_origin().y(), -3);
    EXPECT_EQ(last_clip("inner"), "(23,12)-(30,14) (24,13)-(29,13) 0 0") << "laid out again, three rows down";
    EXPECT_EQ(uitest::window_peer_of(&inner)->offset_y(), -3);
    EXPECT_EQ(uitest::window_peer_of(&outer)->origin_y(), -3);
}

// A panel whose enclosing panel's interior is scrolled out of sight shows
// nothing, also where it overlaps the place that interior had before.
TEST_F(PanelTest, PanelInsideAScrolledOutInteriorShowsNothing)
{
    window_fixture w;
    logged<kpanel> outer("outer", &w.window, Align("tlbr", {w.ul(), w.ul(), w.lr(), w.lr()}));
    KPoint* oul = outer.get_interior()->get_ul();
    logged<kpanel> view("view", &outer, Align("z+20+4lt", {oul, oul}));
    KPoint* vul = view.get_interior()->get_ul();
    logged<kpanel> item("item", &view, Align("z+10+6lt", {vul, vul}));  // taller than the view
    EXPECT_EQ(last_clip("item"), "(23,9)-(32,10) (24,10)-(31,10) 0 0");

    // view moves from rows 8-11 to 5-8, so just its last row is still within the outer interior,
    // which starts at row 8. Its own interior, now rows 6-7, is clipped to nothing; the clip line
    // repeats the old (23,9)-(40,10), and the flag is what counts.
    outer.move_origin(0, 3);
    EXPECT_EQ(last_clip("view"), "(22,8)-(41,8) (23,9)-(40,10) 0 1") << "only the view's top border row shows";
    // item now spans rows 6-11 and would overlap that old rectangle at rows 9-10, so it has to
    // follow the hidden flag of view and not the rectangle.
    EXPECT_EQ(item.outer_hidden(), 1);
    EXPECT_EQ(item.interior_hidden(), 1);
    EXPECT_EQ(last_clip("item").substr(last_clip("item").size() - 3), "1 1");

    outer.move_origin(0, -3);
    EXPECT_EQ(last_clip("item"), "(23,9)-(32,10) (24,10)-(31,10) 0 0");
}

TEST_F(PanelTest, PanelIsShownAndRaisedFromItsConstruction)
{
    window_fixture w;
    display.clear_log();
    logged<kpanel> panel("p", &w.window, Align("z+5+5"));
    EXPECT_EQ(panel.is_shown(), 1);
    EXPECT_EQ(panel.get_panel(), &panel);
    EXPECT_EQ(panel.get_window(), &w.window);
    EXPECT_EQ(panel.get_toplevel(), &w.window);
    EXPECT_EQ(w.window.get_panel(), &w.window);
}

TEST_F(PanelDeathTest, PanelWithoutPeerStops)
{
    // With the display marked inactive the panel gets no peer, and the constructor, which builds
    // the interior, ends the program with code 44.
    k_state.display_active = 0;
    EXPECT_EXIT(kpanel(nullptr, Align("z+5+5")), ::testing::ExitedWithCode(44),
                "^kpanel::build_interior: no peer\n$");
}

TEST_F(PanelDeathTest, PanelShownBeforeItsInteriorStops)
{
    // The constructor has already built the interior and shown the panel, so a second
    // build_interior() is refused.
    kpanel panel(nullptr, Align("z+5+5"));
    EXPECT_EXIT(panel.build_interior(nullptr, 15), ::testing::ExitedWithCode(44),
                "^kpanel::build_interior: ixerr: shown!\n$");
}

}  // namespace
