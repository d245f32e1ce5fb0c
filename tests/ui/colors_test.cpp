// Colour schemes from the colours file, colour names, and the colour pairs
// the display makes of them on a real terminal description.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "curses/colors.h"
#include "curses/gfx.h"
#include "headless_screen.h"
#include "testsupport.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"
#include "widgets/button.h"
#include "widgets/label.h"

// Last: its macros would rename the toolkit's members.
#include <curses.h>

namespace {

// Prepares or removes the colours file, starts the display on a headless 80 by 25 screen, and
// checks the resulting schemes, the messages on standard error and the colours of drawn cells. The
// file has to be in place before the start, because the default, popup and status schemes are
// loaded then. A colour value is a curses colour number, with attribute bits such as bold added.
// The later tests follow such values into curses colour pairs, which are shared and limited in
// number.
constexpr const char* COLORS = "/usr/lib/vorn/config/colors";
const int32_t BOLD = static_cast<int32_t>(A_BOLD);

void write_colors(const std::string& content)
{
    // The parent directory has to come first. The results are ignored because the directories may
    // exist already.
    mkdir("/usr/lib/vorn", 0755);
    mkdir("/usr/lib/vorn/config", 0755);
    vorntest::write_file(COLORS, content);
}

const kcolorscheme& scheme(kattrset* set)
{
    // Cast as a reference, a set of another type throws std::bad_cast instead of yielding a null
    // pointer.
    return dynamic_cast<kattrsetNC&>(*set).scheme();
}

// The value of an element's foreground (or background) in a set.
int32_t value(kattrset* set, int element, bool foreground)
{
    // Each element has two neighbouring entries, foreground and then background: element 3 uses
    // entries 6 and 7.
    return scheme(set).get(2 * element + (foreground ? 0 : 1)).value;
}

class ColorsTest : public ::testing::Test {
protected:
    // Starts the display; what it said on standard error.
    std::string start(const std::string& term = "xterm", const std::string& terminfo = "")
    {
        screen = std::make_unique<uitest::headless_screen>(80, 25, term, terminfo);
        testing::internal::CaptureStderr();
        // A failed EXPECT carries on, so the capture begun above is always ended and its text
        // returned.
        EXPECT_EQ(screen->start(), 0);
        return testing::internal::GetCapturedStderr();
    }
    // The screen is taken down after each test, also after a failed assertion, so the next start
    // begins without it.
    void TearDown() override { screen.reset(); }
    std::unique_ptr<uitest::headless_screen> screen;
};

TEST_F(ColorsTest, WithoutAColoursFileEveryElementIsWhiteOnBlueButTheFocusedOnes)
{
    unlink(COLORS);
    const std::string said = start();
    const std::string line = "kcolorscheme: cannot load '/usr/lib/vorn/config/colors'\n\r";
    EXPECT_EQ(said, line + line + line) << "once for each scheme";
    for (kattrset* set : {k_state.default_colors, k_state.popup_colors, k_state.status_colors})
        for (int e = 0; e < EL_COUNT; ++e) {
            // These three elements have the two colours swapped, so they stand out without any
            // configuration.
            const bool focused = e == EL_WIDGET_HIGHTEXT || e == EL_WIDGET_HOUTLINE || e == EL_WINDOW_HOUTLINE;
            EXPECT_EQ(value(set, e, true), focused ? COLOR_BLUE : COLOR_WHITE) << set->scheme_name() << e;
            EXPECT_EQ(value(set, e, false), focused ? COLOR_WHITE : COLOR_BLUE) << set->scheme_name() << e;
            // The comparison relies on the order of the element numbers: the window elements come
            // from EL_WINDOW_BACKGROUND onwards.
            EXPECT_EQ(set->get(e)->frame, e >= EL_WINDOW_BACKGROUND ? 1 : 0) << "Window elements draw on the border";
        }
}

TEST_F(ColorsTest, LinesSetOnlyTheirSchemeAndTheirMode)
{
    // A key names the mode, the scheme and the element, and blanks or a tab separate it from the
    // value. Blanks around a line do not matter. The scheme Other and the key starting with
    // Unknown match nothing and are passed over without a message, as the empty output of start
    // shows.
    write_colors(
        "# the caption of popup windows\n"
        "TextMode.Color.Popup.Window.CaptionFG\tyellow\n"
        "TextMode.Monochrome.Popup.Window.CaptionFG underline\n"
        "   TextMode.Monochrome.Default.Widget.NormTextFG   bold   \n"
        "TextMode.Color.Other.Widget.NormTextFG red\n"
        "Unknown.Default.Widget.NormTextFG red\n"
        "#TextMode.Color.Default.Widget.NormTextFG red\n"
        "\n");
    EXPECT_EQ(start(), "");
    // The name yellow means bright yellow, hence the bold bit; plain COLOR_YELLOW is called brown.
    EXPECT_EQ(value(k_state.popup_colors, EL_WINDOW_CAPTION, true), COLOR_YELLOW | BOLD);
    EXPECT_EQ(value(k_state.default_colors, EL_WINDOW_CAPTION, true), COLOR_WHITE);
    EXPECT_EQ(value(k_state.status_colors, EL_WINDOW_CAPTION, true), COLOR_WHITE);
    EXPECT_EQ(value(k_state.default_colors, EL_WIDGET_NORMTEXT, true), COLOR_WHITE);

    EXPECT_EQ(k_set_monochrome(1), 0);
    // The same element of the same scheme has one setting per mode, so the switch turns yellow
    // into underline.
    EXPECT_EQ(value(k_state.popup_colors, EL_WINDOW_CAPTION, true), static_cast<int32_t>(A_UNDERLINE));
    EXPECT_EQ(value(k_state.default_colors, EL_WIDGET_NORMTEXT, true), BOLD);
    EXPECT_EQ(value(k_state.default_colors, EL_WINDOW_CAPTION, true), 0) << "monochrome default: normal";
    EXPECT_EQ(value(k_state.default_colors, EL_WIDGET_HIGHTEXT, true), static_cast<int32_t>(A_STANDOUT));
    // The drawing contexts held by the set have to change along with the scheme, or widgets would
    // go on drawing in the previous mode.
    EXPECT_EQ(k_state.default_colors->get(EL_WIDGET_NORMTEXT)->foreground, BOLD) << "the contexts follow";

    EXPECT_EQ(k_set_monochrome(0), 0);
    EXPECT_EQ(value(k_state.popup_colors, EL_WINDOW_CAPTION, true), COLOR_YELLOW | BOLD);
}

TEST_F(ColorsTest, LinesThatSetNothingAreSaidAndSkipped)
{
    const std::string prefix = "TextMode.Color.Default.";
    // Beyond 500 bytes the tail of a line must not be read as a setting of
    // its own.
    std::string long_line = prefix + "Widget.CaptionFG green ";
    // The padding brings the line to exactly 500 bytes, and a complete setting follows. A reader
    // that went on at that point as if on a new line would make HighTextBG red, which the check
    // for white below would catch.
    long_line += std::string(500 - long_line.size(), 'x') + " " + prefix + "Widget.HighTextBG red";
    write_colors(prefix + "Widget.NoSuchFG red\n" + prefix + "Widget.NormTextFG\n" + long_line + "\n" + prefix +
                 "Widget.OutlineFG cyan\n");
    const std::string said = start();
    // The message names the key even where the value is at fault, as with NormTextFG, which has
    // none. The overlong line is refused as a whole, so its green is not applied either.
    EXPECT_EQ(said, "Unknown color name '" + prefix + "Widget.NoSuchFG'\n\r" + "Unknown color name '" + prefix +
                        "Widget.NormTextFG'\n\r" + "Unknown color name '" + prefix + "Widget.CaptionFG'\n\r");
    kattrset* d = k_state.default_colors;
    EXPECT_EQ(value(d, EL_WIDGET_NORMTEXT, true), COLOR_WHITE);
    EXPECT_EQ(value(d, EL_WIDGET_CAPTION, true), COLOR_WHITE);
    EXPECT_EQ(value(d, EL_WIDGET_HIGHTEXT, false), COLOR_WHITE);
    EXPECT_EQ(value(d, EL_WIDGET_OUTLINE, true), COLOR_CYAN) << "the file is read on after them";
}

TEST(ColorNames, Values)
{
    // Names are matched with their case, so Red falls back to white, as do the empty name and
    // purple. darkgray, grayish and grey50 give the bold bit on colour number 0, black, whereas
    // darkgrey gives white. dim sets no attribute and equals normal.
    const struct {
        const char* name;
        int32_t value;
    } cases[] = {
        {"black", COLOR_BLACK},   {"red", COLOR_RED},         {"green", COLOR_GREEN},
        {"yellow", COLOR_YELLOW | BOLD},                        {"blue", COLOR_BLUE},
        {"magenta", COLOR_MAGENTA}, {"cyan", COLOR_CYAN},     {"white", COLOR_WHITE},
        {"brown", COLOR_YELLOW},  {"grey", COLOR_WHITE},      {"gray", COLOR_WHITE},
        {"darkgray", BOLD},       {"grayish", BOLD},          {"grey50", BOLD},
        {"darkgrey", COLOR_WHITE}, {"bright white", COLOR_WHITE | BOLD}, {"brightwhite", COLOR_WHITE | BOLD},
        {"bold", BOLD},           {"underline", static_cast<int32_t>(A_UNDERLINE)},
        {"blink", static_cast<int32_t>(A_BLINK)}, {"normal", 0}, {"reverse", static_cast<int32_t>(A_REVERSE)},
        {"standout", static_cast<int32_t>(A_STANDOUT)}, {"dim", 0}, {"invis", static_cast<int32_t>(A_INVIS)},
        {"invisible", static_cast<int32_t>(A_INVIS)}, {"Red", COLOR_WHITE}, {"", COLOR_WHITE},
        {"purple", COLOR_WHITE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(color_value(c.name), c.value) << c.name;
}

TEST_F(ColorsTest, EqualColoursShareOnePair)
{
    unlink(COLORS);
    start();
    // Starting the display makes pairs of its own, so the count is compared with this value and
    // not with zero.
    const int before = color_pair_count();
    std::unique_ptr<ui_gfx> a(k_display.current->new_gfx("red", "green"));
    std::unique_ptr<ui_gfx> b(k_display.current->new_gfx("red", "green"));
    std::unique_ptr<ui_gfx> c(k_display.current->new_gfx("green", "red"));
    const auto pair = [](ui_gfx* gc) { return PAIR_NUMBER(dynamic_cast<ui_gfxNC*>(gc)->resolved()); };
    EXPECT_EQ(pair(a.get()), pair(b.get()));
    EXPECT_NE(pair(a.get()), pair(c.get()));
    // Three contexts need two new pairs: red on green is shared, and green on red is a pair of its
    // own because the order counts.
    EXPECT_EQ(color_pair_count(), before + 2);
    EXPECT_EQ(screen->pair_colors(static_cast<int>(pair(a.get()))), std::make_pair(COLOR_RED, COLOR_GREEN));
    EXPECT_EQ(screen->pair_colors(1), std::make_pair(COLOR_WHITE, COLOR_BLACK)) << "pair 1";

    // Bold applies to the character and not to its background, so the bit is kept for the
    // foreground and dropped for the background.
    std::unique_ptr<ui_gfx> bright(k_display.current->new_gfx(COLOR_RED | BOLD, COLOR_CYAN | BOLD));
    EXPECT_EQ(bright->background, COLOR_CYAN) << "a bright background is the plain colour";
    const chtype attribute = dynamic_cast<ui_gfxNC*>(bright.get())->resolved();
    EXPECT_TRUE(attribute & A_BOLD) << "a bright foreground is bold";
    EXPECT_EQ(screen->pair_colors(static_cast<int>(PAIR_NUMBER(attribute))), std::make_pair(COLOR_RED, COLOR_CYAN));
}

TEST_F(ColorsTest, BeyondTheTerminalsPairsTheTerminalsOwnColoursAreUsed)
{
    const std::string dir = vorntest::make_temp_dir();
    // The entry takes everything from xterm except the number of pairs; in a terminfo source the
    // capability given before use= wins.
    vorntest::write_file(dir + "/four.ti", "vorn-pairs4|terminal with four colour pairs,\n\tpairs#4, use=xterm,\n");
    const auto built = vorntest::run({"tic", "-o", dir, dir + "/four.ti"});
    ASSERT_EQ(built.status, 0) << built.err;
    unlink(COLORS);
    start("vorn-pairs4", dir);
    // The rest of the test depends on this limit: pair 0 is the terminal's own, which leaves 1 to
    // 3, and those are in use after the start.
    ASSERT_EQ(COLOR_PAIRS, 4);
    // Pair 1 white on black, 2 white on blue, 3 blue on white: all there is.
    std::unique_ptr<ui_gfx> more(k_display.current->new_gfx("red", "green"));
    // With no pair left the context falls back to pair 0 and makes no error of it.
    EXPECT_EQ(PAIR_NUMBER(dynamic_cast<ui_gfxNC*>(more.get())->resolved()), 0);

    // The window is declared after more and therefore destroyed before it, so the label's colours
    // outlive the label.
    kTLW window(nullptr, KPoint(30, 6));
    KPoint* ul = window.get_interior()->get_ul();
    button ok(&window, " Ok ", 400, Align("l+1t+1", {ul, ul}));
    label text(&window, "red", -1, Align("l+1t+2", {ul, ul}));
    text.set_colors(more.get(), more.get());
    window.show();
    const int x = window.get_interior()->x1() + 1, y = window.get_interior()->y1();
    // The button uses a pair made at the start, so running out of pairs does not affect it.
    EXPECT_EQ(screen->pair_colors(screen->at(x + 1, y + 1).pair), std::make_pair(COLOR_WHITE, COLOR_BLUE));
    EXPECT_EQ(screen->at(x, y + 2).ch, 'r');
    // The text is still drawn, just without its red and green.
    EXPECT_EQ(screen->at(x, y + 2).pair, 0);
}

TEST_F(ColorsTest, WidgetMadeUnderThePopupColoursKeepsThem)
{
    write_colors("TextMode.Color.Popup.Widget.NormTextFG red\n");
    start();
    kTLW window(nullptr, KPoint(30, 6));
    KPoint* ul = window.get_interior()->get_ul();
    // The colours on top of the stack count when a widget is constructed, so the button made
    // between push and pop takes the popup scheme and the one after the pop does not.
    k_push_colors(k_state.popup_colors);
    button popup(&window, " Pop ", 401, Align("l+1t+1", {ul, ul}));
    k_pop_colors();
    button plain(&window, " Ok ", 400, Align("l+10t+1", {ul, ul}));
    window.show();
    const int y = window.get_interior()->y1() + 1, x = window.get_interior()->x1() + 1;
    // x is the popup button's left column, one past the interior's edge. The other button starts
    // at offset 10, which is x + 9, so x + 11 is the same place within it. The file sets just the
    // foreground, so the background stays blue.
    EXPECT_EQ(screen->pair_colors(screen->at(x + 2, y).pair), std::make_pair(COLOR_RED, COLOR_BLUE));
    EXPECT_EQ(screen->pair_colors(screen->at(x + 11, y).pair), std::make_pair(COLOR_WHITE, COLOR_BLUE));
    // Going to monochrome and back makes the pairs anew. The popup button must still resolve to
    // red on blue, although its scheme is no longer on the stack.
    k_set_monochrome(1);
    k_set_monochrome(0);
    EXPECT_EQ(screen->pair_colors(screen->at(x + 2, y).pair), std::make_pair(COLOR_RED, COLOR_BLUE))
        << "after the pairs were made again";
}

}  // namespace
