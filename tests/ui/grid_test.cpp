// Grid windows: arrow keys move the focus by place, by id or in list order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/grid.h"
#include "toolkit/tlw.h"
#include "toolkit_probes.h"

using uitest::probe;

namespace {

// The grid callback's view of the moves: the names of the widgets it was
// told took the focus.
std::vector<std::string> moves;
// Builds a grid of small probes inside one window, sends it keys and checks both the result of
// each key and the name of the widget that then has the focus. Three kinds of grid are tried: one
// moves by place, one in list order with wrapping, one by id. A test makes the grid, adds the
// children, shows the window and sets the focus before the first key. This callback notes the
// target of each move in the shared list, which SetUp empties.
int grid_callback(kwidget*, kevent* event)
{
    EXPECT_EQ(event->type, EV_SPECIAL);
    EXPECT_EQ(event->mod0, CMD_GRID_MOVED);
    moves.push_back(static_cast<probe*>(event->target)->name);
    return -1;
}

class GridTest : public uitest::toolkit_test {
protected:
    void SetUp() override
    {
        toolkit_test::SetUp();
        moves.clear();
        window = std::make_unique<kTLW>(nullptr, KPoint(60, 12));
        ul = window->get_interior()->get_ul();
    }
    // A child of the grid at column x, row y of the window interior.
    probe* add(kframe* grid, const std::string& name, int id, int x, int y, int width = 6)
    {
        // Width 6 at column 10, row 0 gives "z+6+1l+10t+0". Even three numbers of eleven
        // characters need 42 bytes with the closing NUL, so 48 are enough.
        char layout[48];
        snprintf(layout, sizeof layout, "z+%d+1l+%dt+%d", width, x, y);
        children.push_back(std::make_unique<probe>(grid, name, id, Align(layout, {ul, ul})));
        return children.back().get();
    }
    template <class Grid>
    Grid* make_grid()
    {
        auto* g = new Grid(window.get(), 600, Align());
        // This deletes the grid made before, if there is one. Its children have to be gone by
        // then, so a test that makes a second grid clears children first.
        grid.reset(g);
        g->set_callback(grid_callback);
        return g;
    }
    // Keys handed to the focus widget one by one: the result of each and
    // where the focus is afterwards.
    struct key_step {
        int32_t key;
        int result;
        const char* focus;
    };
    void press(std::initializer_list<key_step> steps)
    {
        for (const auto& s : steps) {
            EXPECT_EQ(k_deliver_key(s.key), s.result) << "key " << s.key << " towards " << s.focus;
            EXPECT_EQ(focus_name(), s.focus) << "key " << s.key;
        }
    }
    // Widgets in a row (or a column), in the order given, the first one
    // focused.
    template <class Grid>
    Grid* button_row(std::initializer_list<std::pair<const char*, int>> buttons, bool column = false)
    {
        auto* g = make_grid<Grid>();
        int at = 0;
        for (const auto& b : buttons) {
            // In a row the widgets start at columns 0, 10 and 20, which leaves four free columns
            // between widths of 6; in a column they take rows 0, 1 and 2.
            add(g, b.first, b.second, column ? 0 : 10 * at, column ? at : 0);
            ++at;
        }
        window->show();
        k_focus(k_focus_ring(), children[0].get(), nullptr);
        return g;
    }
    std::string focus_name() const
    {
        auto* p = dynamic_cast<probe*>(k_state.focus_widget);
        // The cast gives null both for no focus widget and for one that is not a probe, such as
        // the grid itself; the second test tells them apart.
        return p != nullptr ? p->name : k_state.focus_widget == nullptr ? "none" : "other";
    }

    std::unique_ptr<kTLW> window;
    KPoint* ul = nullptr;
    std::unique_ptr<kframe> grid;  // destroyed after its children
    std::vector<std::unique_ptr<probe>> children;
};

TEST_F(GridTest, ArrowsMoveToTheNeighbourInARow)
{
    auto* g = button_row<gridwin>({{"next", 400}, {"prev", 401}, {"exit", 402}});
    // Space and Return step forward like Right, and the control backspace steps back like Left. A
    // step off either end, or Up in a single row, returns -1 and leaves the focus where it was.
    press({
        {kkey::right, 0, "prev"},  {kkey::right, 0, "exit"}, {kkey::right, -1, "exit"},
        {kkey::left, 0, "prev"},   {kkey::backspace_ctl, 0, "next"}, {kkey::left, -1, "next"},
        {kkey::space, 0, "prev"},  {kkey::ret, 0, "exit"},   {kkey::up, -1, "exit"},
    });
    g->set_keep_keys(1);
    EXPECT_EQ(k_deliver_key(kkey::right), 0) << "with keep-keys a move that finds nothing is consumed";
    EXPECT_EQ(focus_name(), "exit");
}

TEST_F(GridTest, DownInABlockGoesToTheChildBelow)
{
    for (bool right_first : {false, true}) {
        children.clear();
        auto* g = make_grid<gridwin>();
        add(g, "upper-left", 1, 0, 0, 10);
        add(g, "upper-right", 2, 12, 0, 10);
        // From upper-left the child straight below must win in both list orders. Without the
        // second order, a search that just took the first child of the lower row would pass as
        // well.
        if (right_first) {  // met first, and the nearer child in the list walk
            add(g, "lower-right", 4, 12, 2, 10);
            add(g, "lower-left", 3, 0, 2, 10);
        } else {
            add(g, "lower-left", 3, 0, 2, 10);
            add(g, "lower-right", 4, 12, 2, 10);
        }
        window->show();
        k_focus(k_focus_ring(), children[0].get(), nullptr);
        EXPECT_EQ(k_deliver_key(kkey::down), 0);
        EXPECT_EQ(focus_name(), "lower-left") << (right_first ? "lower-right listed first" : "in reading order");
        EXPECT_EQ(k_deliver_key(kkey::right), 0);
        EXPECT_EQ(focus_name(), "lower-right");
        EXPECT_EQ(k_deliver_key(kkey::up), 0);
        EXPECT_EQ(focus_name(), "upper-right");
        window->hide();
    }
}

TEST_F(GridTest, TabIntoTheGridFindsTheTopLeftChildOrTheLastOne)
{
    probe before(window.get(), "before", 7, Align("z+4+1l+40t+5", {ul, ul}));
    auto* g = make_grid<gridwin>();
    add(g, "b", 2, 10, 1);
    add(g, "a", 1, 10, 0);
    add(g, "c", 3, 0, 1);
    window->show();
    for (bool remember : {true, false}) {
        // Going in, "a" at column 10 of row 0 beats "c" at column 0 of row 1. The second pass
        // starts after "b" was the last holder, so landing on "a" there shows that the old child
        // is not used.
        g->set_remember(remember);
        k_focus(k_focus_ring(), &before, nullptr);
        EXPECT_EQ(k_deliver_key(kkey::tab), 0);
        EXPECT_EQ(focus_name(), "a") << "the top row first";
        EXPECT_EQ(k_deliver_key(kkey::down), 0);
        EXPECT_EQ(focus_name(), "b");
        EXPECT_EQ(k_deliver_key(kkey::tab), 0) << "Tab leaves the grid as one stop";
        EXPECT_EQ(focus_name(), "before");
        EXPECT_EQ(k_deliver_key(kkey::tab), 0);
        EXPECT_EQ(focus_name(), remember ? "b" : "a") << (remember ? "remembered" : "not remembered");
    }
}

TEST_F(GridTest, TopLeftChildThatRefusesPassesTheFocusOnInReadingOrder)
{
    auto* g = make_grid<gridwin>();
    // Listed first on purpose: a walk in list order would end here. Reading order goes from the
    // refusing child at (0,0) past the other one at the same place to "second" at (10,0).
    add(g, "below", 3, 0, 1);
    add(g, "first", 1, 0, 0)->refuse_focus = true;
    add(g, "same-place", 4, 0, 0);
    add(g, "second", 2, 10, 0);
    window->show();
    EXPECT_EQ(k_focus(k_focus_ring(), g, nullptr), 0);
    EXPECT_EQ(focus_name(), "second") << "the next in reading order, strictly after the refused one";
}

TEST_F(GridTest, ListOrderGridWrapsAround)
{
    auto* g = button_row<cycgridwin>({{"one", 1}, {"two", 2}, {"three", 3}}, true);
    k_focus(k_focus_ring(), children[2].get(), nullptr);
    EXPECT_EQ(k_deliver_key(kkey::down), 0);
    EXPECT_EQ(focus_name(), "one");
    // The flag describes the last move alone: it is 1 after the step from "three" to "one" and 0
    // again after the plain step to "two".
    EXPECT_EQ(g->movement().wrapped, 1);
    EXPECT_EQ(k_deliver_key(kkey::down), 0);
    EXPECT_EQ(focus_name(), "two");
    EXPECT_EQ(g->movement().wrapped, 0);
    EXPECT_EQ(k_deliver_key(kkey::up), 0);
    EXPECT_EQ(k_deliver_key(kkey::up), 0);
    EXPECT_EQ(focus_name(), "three");
    EXPECT_EQ(g->movement().wrapped, 1);
}

// When every child refuses (the focus holder was hidden under the key), the
// walk round the list ends instead of going round for ever.
TEST_F(GridTest, ListOrderGridWhoseChildrenAllRefuseEndsTheWalk)
{
    auto* g = button_row<cycgridwin>({{"one", 1}, {"two", 2}, {"three", 3}}, true);
    for (auto& c : children)
        c->hide();
    EXPECT_EQ(k_deliver_key(kkey::down), -1);
    EXPECT_EQ(k_state.focus_widget, nullptr);
    EXPECT_EQ(g->current_child(), children[0].get()) << "it fell back to where it started";
}

TEST_F(GridTest, IdGridStepsToTheNextId)
{
    // The row holds ids 400, 402 and 401, so Down from 400 goes to 401 in the last column. Right
    // on 402 finds nothing although 401 stands to its right: ids decide here, not places.
    button_row<ddgridwin>({{"next", 400}, {"exit", 402}, {"prev", 401}});
    press({
        {kkey::down, 0, "prev"},  {kkey::ret, 0, "exit"},    {kkey::space, -1, "exit"},
        {kkey::up, 0, "prev"},    {kkey::line_feed, 0, "exit"}, {kkey::right, -1, "exit"},
    });
}

TEST_F(GridTest, SpaceBySteppingToTheNextHigherId)
{
    auto* g = make_grid<gridwin>();
    g->set_vertical(1);
    // The ids rise from right to left. Space goes from 10 to 20 and then to 30, against the order
    // of the places and not in the order of the list.
    add(g, "low", 10, 20, 0);
    add(g, "high", 30, 0, 0);
    add(g, "middle", 20, 10, 0);
    window->show();
    k_focus(k_focus_ring(), children[0].get(), nullptr);
    EXPECT_EQ(k_deliver_key(kkey::space), 0);
    EXPECT_EQ(focus_name(), "middle");
    EXPECT_EQ(k_deliver_key(kkey::space), 0);
    EXPECT_EQ(focus_name(), "high");
}

TEST_F(GridTest, EveryMoveTellsTheCallback)
{
    auto* g = make_grid<gridwin>();
    add(g, "a", 1, 0, 0);
    add(g, "b", 2, 10, 0);
    window->show();
    k_focus(k_focus_ring(), g, nullptr);
    k_deliver_key(kkey::right);
    k_deliver_key(kkey::right);  // finds nothing: falls back to b
    k_deliver_key(kkey::left);
    const std::vector<std::string> expected = {"a", "b", "b", "a"};
    EXPECT_EQ(moves, expected);
    EXPECT_EQ(g->current_child(), children[0].get());
    EXPECT_EQ(g->current_id(), 1);
}

TEST_F(GridTest, ChildrenStayOutOfTheFocusRing)
{
    auto* g = make_grid<gridwin>();
    add(g, "a", 1, 0, 0);
    EXPECT_TRUE(k_focus_ring()->get_list()->contains(g));
    EXPECT_FALSE(k_focus_ring()->get_list()->contains(children[0].get()));
}

TEST_F(GridTest, RemovedChildIsNoLongerTheCurrentOne)
{
    auto* g = make_grid<gridwin>();
    add(g, "a", 1, 0, 0);
    add(g, "b", 2, 10, 0);
    window->show();
    k_focus(k_focus_ring(), children[1].get(), nullptr);
    EXPECT_EQ(g->current_child(), children[1].get());
    children.pop_back();
    // Destroying "b" while it has the focus must clear the grid's pointer to it. Otherwise the
    // entry below, with remember on, could go back to a widget that no longer exists.
    EXPECT_EQ(g->current_child(), nullptr);
    EXPECT_EQ(g->current_id(), -1);
    g->set_remember(1);
    EXPECT_EQ(k_focus(k_focus_ring(), g, nullptr), 0);
    EXPECT_EQ(focus_name(), "a");
}

// The suffix DeathTest makes GoogleTest run this suite ahead of the ordinary ones; deriving from
// the fixture is enough to get the name.
class GridDeathTest : public GridTest {};

TEST_F(GridDeathTest, GridInsideAGeometryGridHasNoRegion)
{
    auto* g = make_grid<gridwin>();
    add(g, "a", 1, 0, 0);
    auto* inner = new gridwin(g, 601, Align());
    window->show();
    k_focus(k_focus_ring(), children[0].get(), nullptr);
    // The key is handled in a child process, which exits with 44 when the search by place asks the
    // inner grid for its region. The parent's grids are untouched, so inner can still be deleted
    // before its own parent goes.
    EXPECT_EXIT(k_deliver_key(kkey::right), ::testing::ExitedWithCode(44), "kframe::get_region\\(\\): ixerr: called");
    delete inner;
}

}  // namespace
