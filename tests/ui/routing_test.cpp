// Frames and event routing: down the route path, results back up.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/panel.h"
#include "toolkit/tlw.h"
#include "toolkit_probes.h"

using uitest::logged;
using uitest::probe;

namespace {

// Follows events through a tree of frames. deliver() is called on the window with an event that
// names its target; the event goes down frame by frame, the target handles it and the result
// returns the same way, 0 when it was taken and -1 when it was refused or not handled. The steps
// are read from the shared display log, so it has to be cleared after the widgets are built and
// before the event is sent. Other tests change the tree itself and check what deleted widgets
// leave behind.
class RoutingTest : public uitest::toolkit_test {
protected:
    // The lines of the route: deliveries, handling and results.
    std::vector<std::string> route() const
    {
        std::vector<std::string> out;
        for (const std::string& line : display.log())
            if (line.find(" deliver ") != std::string::npos || line.find(" returns ") != std::string::npos ||
                line.find(" got ") != std::string::npos)
                out.push_back(line);
        return out;
    }
    bool logged_line(const std::string& line) const { return display.count(line) > 0; }
};
class RoutingDeathTest : public RoutingTest {};

// A window of 40 x 10 with a panel over its interior and a button in the
// panel.
struct window_panel_button {
    window_panel_button()
        : window("window", nullptr, KPoint(40, 10)),
          panel("panel", &window, Align("tlbr", {ul(), ul(), lr(), lr()})),
          button(&panel, "button", 400, Align("z+6+1lt", {panel.get_interior()->get_ul(),
                                                          panel.get_interior()->get_ul()}))
    {
        window.show();
    }
    KPoint* ul() { return window.get_interior()->get_ul(); }
    KPoint* lr() { return window.get_interior()->get_lr(); }

    // The order of these members matters: they are initialised as declared, and the panel is laid
    // out against the window's interior, the button against the panel's. Destruction runs the
    // other way, from the button up.
    logged<kTLW> window;
    logged<kpanel> panel;
    probe button;
};

TEST_F(RoutingTest, KeyTravelsDownToTheButtonAndItsResultBackUp)
{
    window_panel_button w;
    w.button.keys = {13};
    // Return is consumed and gives 0, the letter is not and gives -1; the seven steps are the same
    // for both.
    for (const int32_t key : {13, int('a')}) {
        const std::string k = std::to_string(key);
        const std::string r = key == 13 ? "0" : "-1";  // the button consumes Return only
        display.clear_log();
        kevent event(EV_KEY, &w.button, key);
        EXPECT_EQ(std::to_string(w.window.deliver(&event)), r);
        const std::vector<std::string> expected = {
            "window deliver key " + k, "panel deliver key " + k, "button deliver key " + k,
            "button got key " + k,     "button returns " + r,    "panel returns " + r,
            "window returns " + r,
        };
        EXPECT_EQ(route(), expected);
    }
}

TEST_F(RoutingTest, PaintForAHiddenWidgetStopsAtTheFirstHiddenFrame)
{
    window_panel_button w;
    w.panel.hide();
    display.clear_log();
    kevent paint(EV_PAINT, &w.button);
    EXPECT_EQ(w.window.deliver(&paint), -1);
    const std::vector<std::string> expected = {
        "window deliver paint",
        "panel deliver paint",
        "panel returns -1",
        "window returns -1",
    };
    EXPECT_EQ(route(), expected);
    EXPECT_FALSE(logged_line("button show"));
}

TEST_F(RoutingTest, FocusLossReachesAChildOfAHiddenPanel)
{
    window_panel_button w;
    w.panel.hide();
    display.clear_log();
    // Unlike the paint above, the loss of the focus passes through a hidden panel; otherwise the
    // button would not hear of it.
    kevent lose(EV_LOSEFOCUS, &w.button);
    EXPECT_EQ(w.window.deliver(&lose), 0);
    EXPECT_TRUE(logged_line("button got losefocus hidden")) << "the visible word is 0 when it arrives";
}

TEST_F(RoutingTest, HiddenWindowSendsEventsOnAsNotVisible)
{
    window_panel_button w;
    w.window.hide();
    display.clear_log();
    kevent basis(EV_BASIS, &w.button);
    w.window.deliver(&basis);
    EXPECT_TRUE(logged_line("button got basis hidden"));
    // A basis event goes on through the hidden window, but a key is turned back with -1 before the
    // button sees it.
    kevent key(EV_KEY, &w.button, 13);
    EXPECT_EQ(w.window.deliver(&key), -1);
    EXPECT_FALSE(logged_line("button deliver key 13"));
}

TEST_F(RoutingTest, PaintOfAFramePaintsEveryChild)
{
    window_panel_button w;
    probe second(&w.panel, "second", 401, Align());
    display.clear_log();
    // Called on the window with itself as the child, this starts a paint that goes from the window
    // to the panel and on to both of the panel's children.
    w.window.child_hidden(&w.window);
    EXPECT_TRUE(logged_line("window show"));
    EXPECT_TRUE(logged_line("panel show"));
    EXPECT_TRUE(logged_line("button show"));
    EXPECT_TRUE(logged_line("second show"));
    EXPECT_LT(std::find(display.log().begin(), display.log().end(), "panel show"),
              std::find(display.log().begin(), display.log().end(), "button show"))
        << "a panel draws itself before its children";
}

TEST_F(RoutingTest, FrameGivesTheFocusToItsFocusChild)
{
    window_panel_button w;
    kframe* group = new logged<kframe>("group");
    w.panel.add_child(group);
    group->show();
    probe inside(group, "inside", 5, Align());
    // The frame passes the request on to its focus child and answers -1 while none is set.
    kevent ask(EV_GETFOCUS, group);
    EXPECT_EQ(w.window.deliver(&ask), -1) << "without focus child the frame refuses";
    group->set_focus_child(&inside);
    display.clear_log();
    kevent again(EV_GETFOCUS, group);
    EXPECT_EQ(w.window.deliver(&again), 0);
    EXPECT_EQ(inside.state().focused, 1);
    // group was made with new and has to be deleted by hand. inside still exists at this point and
    // stays without a parent until its scope ends.
    delete group;
}

TEST_F(RoutingTest, RaiseAndLowerReorderTheChildren)
{
    kframe frame;
    probe a(&frame, "a", 1, Align()), b(&frame, "b", 2, Align()), c(&frame, "c", 3, Align());
    // The order a, b, c becomes b, c, a, with the raised child last; lowering c then gives c, b,
    // a.
    EXPECT_EQ(frame.raise_child(&a), 0);
    EXPECT_EQ(frame.children()->first(), &b);
    EXPECT_EQ(frame.children()->last(), &a);
    EXPECT_TRUE(logged_line("a raise")) << "a raised child is drawn";
    EXPECT_EQ(frame.lower_child(&c), 1);
    EXPECT_EQ(frame.children()->first(), &c);
}

// More than ten levels below the routing frame: the path keeps the ten
// nearest the target, and the event still arrives.
TEST_F(RoutingTest, DeepTargetIsReachedPastTheTenStepPath)
{
    window_panel_button w;
    std::vector<std::unique_ptr<kframe>> chain;
    kframe* parent = &w.panel;
    for (int i = 0; i < 12; ++i) {
        chain.push_back(std::make_unique<logged<kframe>>("f" + std::to_string(i)));
        parent->add_child(chain.back().get());
        chain.back()->show();
        parent = chain.back().get();
    }
    // Below the window stand the panel, f0 to f11 and deep, fourteen levels. The ten nearest the
    // target are deep and f11 to f3, so the window hands the event straight to f3.
    probe deep(parent, "deep", 9, Align());
    display.clear_log();
    kevent key(EV_KEY, &deep, 13);
    deep.keys = {13};
    EXPECT_EQ(w.window.deliver(&key), 0);
    EXPECT_TRUE(logged_line("deep got key 13"));
    EXPECT_FALSE(logged_line("panel deliver key 13")) << "the levels nearest the window are skipped";
    EXPECT_TRUE(logged_line("f3 deliver key 13"));
    EXPECT_FALSE(logged_line("f2 deliver key 13"));
}

TEST_F(RoutingTest, DeletedFrameLeavesNoChildPointingAtIt)
{
    window_panel_button w;
    auto* group = new kframe;
    w.panel.add_child(group);
    group->show();
    probe inside(group, "inside", 5, Align());
    EXPECT_EQ(inside.get_parent(), group);
    // inside outlives its frame, so the frame's destructor has to clear the child's parent pointer
    // and take the frame out of the panel's list.
    delete group;
    EXPECT_EQ(inside.get_parent(), nullptr);
    EXPECT_FALSE(w.panel.children()->contains(group)) << "the frame left its own parent too";
    EXPECT_EQ(inside.get_toplevel(), nullptr);
    EXPECT_EQ(inside.get_help_topic(), 0) << "asking up the tree no longer reaches freed memory";
    kframe other;
    other.add_child(&inside);
    EXPECT_EQ(inside.get_parent(), &other) << "the child can be attached again";
}

TEST_F(RoutingTest, DeletedWidgetLeavesItsFrameAndTheFocus)
{
    window_panel_button w;
    auto* extra = new probe(&w.panel, "extra", 7, Align());
    // ASSERT, because the focus checks after the delete would prove nothing if extra had never had
    // the focus.
    ASSERT_EQ(k_focus(k_focus_ring(), extra, nullptr), 0);
    delete extra;
    EXPECT_EQ(k_state.focus_widget, nullptr);
    EXPECT_FALSE(k_focus_ring()->get_list()->contains(extra));
    EXPECT_EQ(w.panel.children()->count(), 1);
}

TEST_F(RoutingDeathTest, BrokenParentChainStops)
{
    window_panel_button w;
    // stranger has no parent, so the walk up from the target that builds the route ends at null
    // without meeting the window, and the program stops.
    probe stranger(nullptr, "stranger", 3, Align());
    kevent key(EV_KEY, &stranger, 13);
    EXPECT_EXIT(w.window.deliver(&key), ::testing::ExitedWithCode(44), "^kframe::build_rp\\(\\): ixerr: !kw\n$");
}

TEST_F(RoutingDeathTest, PlainFrameHasNoRegion)
{
    // A plain frame groups children but has no place of its own, so asking for one ends the
    // program; kpanel and kTLW do answer get_region().
    kframe frame;
    EXPECT_EXIT(frame.get_region(), ::testing::ExitedWithCode(44), "^kframe::get_region\\(\\): ixerr: called\n$");
}

}  // namespace
