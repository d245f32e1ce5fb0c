// The curses display of the toolkit on a pty in the test's own process:
// the test starts the toolkit on it, types keys as the terminal sends them
// and reads back what the display put into its screen (stdscr), cell by
// cell: the character, bold, the colour pair, and whether it is a
// line-drawing character.
//
// One at a time: curses has one current screen per process.
#pragma once

#include <memory>
#include <string>

#include "curses/display.h"
#include "pty_terminal.h"

namespace uitest {

class headless_screen {
public:
    // A pty of that size and TERM (with TERMINFO when terminfo_dir is
    // given); the toolkit state is fresh, the display not started yet.
    explicit headless_screen(int columns = 80, int rows = 25, const std::string& term = "xterm",
                             const std::string& terminfo_dir = "");
    // Shuts the display down when it runs.
    ~headless_screen();

    // Starts the toolkit on the display (k_init); its answer.
    int start();
    curses_display& display() { return display_; }
    pty_terminal& terminal() { return terminal_; }

    // Types the bytes and runs one input step that takes them (one key).
    void press(const std::string& bytes);
    // The bytes the terminal sends for a key of its description ("kcud1"
    // Down, "kf8" F8, ...).
    std::string key(const char* capability) const;

    struct cell {
        char ch = ' ';      // line drawing shown as '-', '|' and '+'
        bool bold = false;
        int pair = 0;
        bool line = false;  // a line-drawing character
    };
    cell at(int x, int y) const;
    // The characters of n cells from (x, y) in UTF-8 (a wide character is
    // two of the cells); a whole row without n.
    std::string text(int x, int y, int n = -1) const;
    // The foreground and background colour numbers of a pair.
    std::pair<int, int> pair_colors(int pair) const;
    // Blanks the screen (not the terminal), so what is drawn next stands
    // alone.
    void clear();

private:
    pty_terminal terminal_;
    curses_display display_;
    bool started_ = false;
};

}  // namespace uitest
