// What the curses display puts on the screen: the widgets' looks, boxes
// and their clipping, texts, the edit field's scrolling and cursor, and
// windows in front of others. The display runs on a pty in this process;
// the cells are read back from its screen.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "curses/gfx.h"
#include "curses/peers.h"
#include "headless_screen.h"
#include "toolkit/attrset.h"
#include "toolkit/panel.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/textbox.h"

namespace {

// Runs real widgets on a started display and compares the cells they leave on the screen. A test
// opens a window, adds widgets with make(), has them drawn by paint() or by a change such as a new
// focus, and reads characters or colour pairs back. Coordinates are screen cells: a window at
// (0,0) has its interior at (1,1), so a widget placed at (1,1) in it starts in cell (2,2). The
// display has to run before the first widget is made and must outlive the last one.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<uitest::headless_screen>();
        testing::internal::CaptureStderr();  // no colours file here: said once a scheme
        ASSERT_EQ(screen->start(), 0);
        testing::internal::GetCapturedStderr();
    }
    void TearDown() override
    {
        // The widgets go first, while the display their peers draw on still exists.
        owned.clear();
        screen.reset();
    }
    // A shown window of that size at that screen position.
    kTLW* window(int width, int height, int column, int row)
    {
        auto* w = new kTLW(nullptr, KPoint(width, height));
        owned.emplace_back(w);
        // The size was given to the constructor; resize() takes the screen position and moves the
        // window there.
        w->resize(column, row);
        w->show();
        return w;
    }
    // Builds a widget and hands it to owned, so the caller must not delete the pointer it gets. W
    // has to derive from kwidget. The loops below drop the newest widget with owned.pop_back(), so
    // nothing else may be made between the two.
    template <class W, class... Args>
    W* make(Args&&... args)
    {
        auto* w = new W(std::forward<Args>(args)...);
        owned.emplace_back(w);
        return w;
    }
    // Places a widget relative to the upper left corner of the interior. extra comes first in the
    // layout text: "z+30+3" with column 1 and row 3 gives "z+30+3l+1t+3".
    static Align at(kpanel* in, int column, int row, const char* extra = "")
    {
        KPoint* ul = in->get_interior()->get_ul();
        const std::string layout = std::string(extra) + "l+" + std::to_string(column) + "t+" + std::to_string(row);
        return Align(layout.c_str(), {ul, ul});
    }
    std::string text(int x, int y, int n) { return screen->text(x, y, n); }
    // The widget (and what it holds) draws itself.
    void paint(kwidget* w) { w->get_toplevel()->post_paint(w); }

    std::unique_ptr<uitest::headless_screen> screen;
    std::vector<std::unique_ptr<kwidget>> owned;
};

TEST_F(ScreenTest, WidgetsShowBetweenTheirBrackets)
{
    kTLW* w = window(40, 10, 0, 0);
    make<button>(w, " Ok ", 400, at(w, 1, 1));
    auto* box = make<checkbox>(w, 20, at(w, 1, 2));
    auto* radio = make<checkbox>(w, 21, at(w, 5, 2));
    radio->set_mode(checkbox::MODE_RADIO);
    radio->link(radio);
    radio->set_state(1);
    box->set_state(1);
    auto* field = make<textbox>(w, 6, 10, at(w, 1, 3));
    field->set_text("abc", 0);
    make<label>(w, "Name:", 1000, at(w, 10, 3));
    paint(w);
    EXPECT_EQ(text(2, 2, 6), "[ Ok ]");
    EXPECT_EQ(text(2, 3, 3), "[X]");
    EXPECT_EQ(text(6, 3, 3), "(X)");
    EXPECT_EQ(text(2, 4, 8), "[abc   ]");
    EXPECT_EQ(text(11, 4, 5), "Name:");
}

TEST_F(ScreenTest, FocusedButtonTakesTheHighlightedColours)
{
    kTLW* w = window(40, 10, 0, 0);
    auto* ok = make<button>(w, " Ok ", 400, at(w, 1, 1));
    auto* cancel = make<button>(w, " Cancel ", 402, at(w, 10, 1));
    k_focus(k_focus_ring(), ok, nullptr);
    // The first letters of the two captions are compared: "[ Ok ]" starts in column 2, so its O is
    // in 4, and the C of Cancel is in 13.
    const int focused = screen->at(4, 2).pair, normal = screen->at(13, 2).pair;
    EXPECT_NE(focused, normal);
    constexpr int BLUE = 4, WHITE = 7;
    EXPECT_EQ(screen->pair_colors(focused), std::make_pair(BLUE, WHITE));
    EXPECT_EQ(screen->pair_colors(normal), std::make_pair(WHITE, BLUE));
    k_focus(k_focus_ring(), cancel, nullptr);
    EXPECT_EQ(screen->at(4, 2).pair, normal) << "drawn again when it lost the focus";
}

TEST_F(ScreenTest, BoxCutByTheClipRegionLosesTheSidesThatAreCut)
{
    kTLW* w = window(30, 10, 10, 5);  // interior (11,6)-(38,13) on the screen
    // A box at l-3 spans columns 8-15 and is cut at 11, one at l+2 starts at 13, and one at t-2
    // spans rows 4-7 and is cut at 6. A side that is cut off is dropped, not moved to the clip
    // edge.
    struct {
        const char* name;
        const char* layout;
        int x, y;                        // screen cell checked
        char expected;
    } cases[] = {
        {"cut on the left: no left side", "z+8+4l-3t+1", 11, 8, ' '},
        {"cut on the left: top line runs to the clip edge", "z+8+4l-3t+1", 11, 7, '-'},
        {"cut on the left: right corner kept", "z+8+4l-3t+1", 15, 7, '+'},
        {"cut on the left: right side kept", "z+8+4l-3t+1", 15, 8, '|'},
        {"uncut: left corner", "z+8+4l+2t+1", 13, 7, '+'},
        {"uncut: left side", "z+8+4l+2t+1", 13, 8, '|'},
        {"cut at the top: no top line", "z+8+4l+2t-2", 15, 6, ' '},
        {"cut at the top: sides run to the clip edge", "z+8+4l+2t-2", 13, 6, '|'},
    };
    for (const auto& c : cases) {
        make<kpanel>(w, Align(c.layout, {w->get_interior()->get_ul(), w->get_interior()->get_ul()}));
        // Without this the box of the case before would still be on the screen.
        screen->clear();
        paint(w);
        EXPECT_EQ(screen->at(c.x, c.y).ch, c.expected) << c.name;
        owned.pop_back();
    }
}

TEST_F(ScreenTest, TextCutByTheClipRegion)
{
    kTLW* w = window(20, 6, 0, 0);  // interior columns 1 to 18
    KPoint* ul = w->get_interior()->get_ul();
    // At l-2 the text starts in column -1, so a and b are lost and c comes first in column 1. The
    // escape sequence must come out as plain characters, since a terminal would act on it. A wide
    // character takes two cells: after seventeen letters just cell 18 is free, and it stays blank.
    struct {
        const char* text;
        const char* layout;
        int x, n;
        const char* shown;
    } cases[] = {
        {"abcdef", "l-2t+1", 1, 6, "cdef  "},
        {"abcdefghijklmnopqrstuvwxyz", "l+10t+1", 11, 8, "abcdefgh"},
        {"ab", "l-5t+1", 1, 4, "    "},
        // Controls show as "?", UTF-8 as the characters.
        {"a\tb\x7f\x1b[2Jc\xc3\xa9", "l+0t+1", 1, 10, "a?b??[2Jc\xc3\xa9"},
        {"\xff\xc3z", "l+0t+1", 1, 3, "??z"},
        // Cut where a wide character no longer fits: a blank for its half.
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "l-1t+1", 1, 5, " \xe6\x9c\xac\xe8\xaa\x9e"},
        {"abcdefghijklmnopq\xe6\x97\xa5", "l+0t+1", 1, 18, "abcdefghijklmnopq "},
    };
    for (const auto& c : cases) {
        auto* l = make<label>(w, c.text, -1, Align(c.layout, {ul, ul}));
        screen->clear();
        paint(l);
        EXPECT_EQ(text(c.x, 2, c.n), c.shown) << c.text;
        // Since the clear nothing but the label was painted, so the border is not on the screen
        // and a character here would have come from the label.
        EXPECT_EQ(text(0, 2, 1), " ") << "nothing over the border on the left";
        EXPECT_EQ(text(19, 2, 1), " ") << "nothing over the border on the right";
        owned.pop_back();
    }
}

TEST_F(ScreenTest, TextStartingBeyondItsEndDrawsNothing)
{
    kTLW* w = window(20, 6, 0, 0);
    auto* peer = dynamic_cast<kwindowNC*>(w->get_peer());
    ASSERT_NE(peer, nullptr);
    ui_gfx* gc = k_state.current_colors->get(EL_WIDGET_NORMTEXT);
    // Exactly the text's bytes: a read past them is caught by the address
    // sanitizer.
    std::unique_ptr<char[]> two(new char[3]);
    memcpy(two.get(), "ab", 3);
    screen->clear();
    // The length 10 is more than the text has, so its terminating zero must end the drawing. At -5
    // both characters lie left of the window; at 0 the a falls on the border column and the b on
    // column 1.
    peer->draw_text(gc, -5, 1, two.get(), 10);
    peer->draw_text(gc, 0, 2, two.get(), 10);
    EXPECT_EQ(text(0, 1, 20), std::string(20, ' '));
    EXPECT_EQ(text(0, 2, 3), " b ") << "one character hidden, the rest up to the text's end";
}

TEST_F(ScreenTest, CellsUnderAWindowInFrontStay)
{
    kTLW* back = window(40, 10, 0, 0);
    make<label>(back, "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", -1, at(back, 1, 2));  // screen row 3
    kTLW* front = window(10, 5, 10, 2);                                      // columns 10-19, rows 2-6
    make<label>(front, "front", -1, at(front, 1, 1));                        // screen (12, 4)
    // Made after the front window (its peer stands before that window's),
    // its top line on screen row 4, through the front window.
    auto* inner = make<kpanel>(back, at(back, 1, 3, "z+30+3"));
    // The front window is drawn first. When the back window is painted after it, the covered cells
    // have to be left out, or the row of B and the panel's line would overwrite them.
    paint(front);
    EXPECT_EQ(text(11, 4, 8), " front  ");

    paint(back);
    EXPECT_EQ(text(2, 3, 8), "BBBBBBBB") << "left of the front window";
    EXPECT_EQ(screen->at(10, 3).ch, '|') << "the front window's border stays";
    EXPECT_EQ(text(11, 3, 8), "        ") << "inside the front window nothing of the back";
    EXPECT_EQ(text(20, 3, 5), "BBBBB") << "right of it";
    EXPECT_EQ(text(11, 4, 8), " front  ") << "a panel of the back window does not draw over the front";
    paint(inner);
    EXPECT_EQ(text(11, 4, 8), " front  ");
    EXPECT_EQ(text(2, 4, 8), "+-------") << "the panel's own line, outside the front window";

    front->hide();
    paint(back);
    EXPECT_EQ(text(11, 3, 8), "BBBBBBBB") << "a hidden window covers nothing";
    EXPECT_EQ(text(11, 4, 8), "--------");
}

TEST_F(ScreenTest, StaticTextLayout)
{
    kTLW* w = window(40, 12, 0, 0);
    KPoint* ul = w->get_interior()->get_ul();
    // The region starts in cell (3,2). Two letters in ten cells leave 4 + 4 blanks when centred
    // and 8 in front when aligned right. The blank at which a line wraps does not begin the next
    // row. The last case reads a third row, below a region of two, to see that it stays empty.
    struct {
        const char* name;
        const char* text;
        const char* size;
        std::vector<std::string> rows;
    } cases[] = {
        {"\\c centres", "\\cab", "z+10+1", {"    ab    "}},
        {"\\r aligns right", "\\rab", "z+10+1", {"        ab"}},
        {"two newlines leave one empty row", "ab\n\ncd", "z+4+3", {"ab  ", "    ", "cd  "}},
        {"wrapped at the blank", "abc def", "z+5+2", {"abc  ", "def  "}},
        {"wrapped hard without blank", "abcdefgh", "z+5+2", {"abcde", "fgh  "}},
        {"rows beyond the region are not drawn", "a\nb\nc", "z+3+2", {"a  ", "b  ", "   "}},
    };
    for (const auto& c : cases) {
        auto* l = make<label>(w, c.text, -1, Align((std::string(c.size) + "l+2t+1").c_str(), {ul, ul}));
        screen->clear();
        paint(l);
        std::vector<std::string> rows;
        const int width = l->get_region()->width();
        for (size_t i = 0; i < c.rows.size(); ++i)
            rows.push_back(text(3, 2 + static_cast<int>(i), width));
        EXPECT_EQ(rows, c.rows) << c.name;
        owned.pop_back();
    }
}

TEST_F(ScreenTest, EditFieldScrollsToKeepTheCursorInView)
{
    kTLW* w = window(40, 10, 0, 0);
    KPoint* ul = w->get_interior()->get_ul();
    auto* field = make<textbox>(w, 40, 10, Align("z+12+1l+1t+1", {ul, ul}));  // 10 cells of text
    field->set_text("abcdefghijklmnopqrstuvwxyz0123", 0);
    k_focus(k_focus_ring(), field, nullptr);
    // kcuf1 is terminfo's name for the right arrow. Index 25 is the z; ten cells show 16 to 25, so
    // q comes first and the cursor stands in column 3+9 = 12.
    for (int i = 0; i < 25; ++i)
        screen->press(screen->key("kcuf1"));
    EXPECT_EQ(field->state().cursor_index, 25);
    EXPECT_EQ(text(2, 2, 12), "[qrstuvwxyz]") << "characters 16 to 25";
    EXPECT_EQ(k_display.cursor_mode, 1);
    EXPECT_EQ(k_display.cursor_column, 12) << "the cursor on the last cell";
    EXPECT_EQ(k_display.cursor_row, 2);
    screen->press(screen->key("khome"));
    EXPECT_EQ(text(2, 2, 12), "[abcdefghij]");
}

TEST_F(ScreenTest, InsertModeShowsTheCursorAsAPlainCell)
{
    kTLW* w = window(40, 10, 0, 0);
    auto* field = make<textbox>(w, 10, 10, at(w, 1, 1));
    field->set_text("abc", 0);
    k_focus(k_focus_ring(), field, nullptr);
    screen->press(screen->key("kcuf1"));
    screen->display().update_cursor();
    EXPECT_EQ(k_display.cursor_mode, 1) << "overwrite: the terminal cursor";
    const int field_pair = screen->at(3, 2).pair;
    // kich1 is the insert key. One step from the start has put the cursor on the b in cell 4; the
    // a in cell 3 shows that the rest of the field keeps its colours.
    screen->press(screen->key("kich1"));
    EXPECT_EQ(k_display.cursor_mode, 2);
    EXPECT_EQ(screen->at(4, 2).ch, 'b');
    EXPECT_EQ(screen->at(4, 2).pair, 0) << "the cursor cell without colour";
    EXPECT_EQ(screen->at(3, 2).pair, field_pair);
}

TEST_F(ScreenTest, BoxInEqualColoursHasBlankSidesButItsCorners)
{
    kTLW* w = window(20, 8, 0, 0);
    auto* peer = dynamic_cast<kwindowNC*>(w->get_peer());
    // Lines in blue on blue could not be seen, and the sides are written as blanks, while the
    // corners are still drawn as line characters.
    std::unique_ptr<ui_gfx> same(k_display.current->new_gfx("blue", "blue"));
    screen->clear();
    peer->draw_box(same.get(), 2, 2, 5, 3);
    EXPECT_EQ(text(2, 2, 5), "+   +");
    EXPECT_EQ(text(2, 3, 5), "     ");
    EXPECT_EQ(text(2, 4, 5), "+   +");
    EXPECT_TRUE(screen->at(2, 2).line);
}

TEST_F(ScreenTest, PanelFollowsItsWindowToANewPlace)
{
    kTLW* w = window(30, 8, 0, 0);
    make<kpanel>(w, at(w, 1, 1, "z+6+3"));
    paint(w);
    EXPECT_EQ(text(2, 2, 6), "+----+");
    // Moves the window; the test neither touches the panel nor advances the layout itself. The
    // panel keeps its place within the window, so its corner goes from (2,2) to (22,12).
    w->resize(20, 10);
    screen->clear();
    paint(w);
    EXPECT_EQ(text(22, 12, 6), "+----+") << "the panel took its window's new origin by itself";
    EXPECT_EQ(text(2, 2, 6), "      ");
}

TEST_F(ScreenTest, LabelDrawsInTheBackgroundColoursUntilHighlighted)
{
    kTLW* w = window(30, 8, 0, 0);
    auto* l = make<label>(w, "Text", -1, at(w, 1, 1));
    auto* ok = make<button>(w, " Ok ", 400, at(w, 1, 3));
    k_focus(k_focus_ring(), ok, nullptr);
    // Cell (1,1) is interior that no widget covers, and (4,4) is the O of the focused button; they
    // give the two colour pairs the label is compared with.
    const int background = screen->at(1, 1).pair, focused = screen->at(4, 4).pair;
    EXPECT_EQ(screen->at(2, 2).pair, background);
    l->set_highlight(1);
    paint(l);
    EXPECT_EQ(screen->at(2, 2).pair, focused) << "the focused text's colours";
    EXPECT_EQ(text(2, 2, 4), "Text");
}

TEST_F(ScreenTest, NoConsoleColourRegistersHere)
{
    EXPECT_EQ(screen->display().console_query_result(), -1);
    EXPECT_EQ(screen->terminal().output().find("\x1b[="), std::string::npos);
}

TEST_F(ScreenTest, AfterTheShutdownTheToolkitWritesPlainLines)
{
    EXPECT_EQ(k_state.display_active, 1);
    // The shutdown clears display_active, and k_get_peer() gives null from here on: the state that
    // the panel test without a peer sets up by hand.
    screen->display().shutdown();
    EXPECT_EQ(k_state.display_active, 0);
    EXPECT_FALSE(screen->display().running());
    EXPECT_EQ(k_get_peer(1), nullptr) << "no widget draws into the terminal given back";
    EXPECT_EQ(screen->display().shutdown(), 0) << "a second shutdown does nothing";
}

TEST(PeerFactoryDeathTest, UnknownPeerIdsStop)
{
    // These need no screen, so they use plain TEST and not the fixture. 0 and 13 are refused as
    // bad ids, while 2 belongs to the frame, which has no peer and gets a message of its own.
    EXPECT_EXIT(NC_get_peer(13), testing::ExitedWithCode(44), "NC_get_peer\\(\\): ixerr: bad peer id 13");
    EXPECT_EXIT(NC_get_peer(0), testing::ExitedWithCode(44), "bad peer id 0");
    EXPECT_EXIT(NC_get_peer(2), testing::ExitedWithCode(44), "kframe is peerless");
}

}  // namespace
