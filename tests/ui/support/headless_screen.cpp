/*
 * Runs the toolkit's curses display on a pseudo-terminal inside the calling process and reads the
 * result from curses' own stdscr, not from the bytes sent to the terminal. The constructor sets up
 * the environment and fresh global toolkit state, start() hands the display to k_init, and press()
 * sends bytes through the pty for one input step. The readers query curses globals, so they need a
 * display that has been started.
 */
#include "headless_screen.h"

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <stdexcept>

#include "toolkit/toolkit.h"

// Last: its macros would rename the toolkit's members.
#include <curses.h>

namespace uitest {

headless_screen::headless_screen(int columns, int rows, const std::string& term, const std::string& terminfo_dir)
    : terminal_(columns, rows), display_(terminal_.terminal_fd(), terminal_.terminal_fd())
{
    // Both variables must be set before curses starts, because it finds the terminal description
    // through them.
    setenv("TERM", term.c_str(), 1);
    if (terminfo_dir.empty())
        unsetenv("TERMINFO");
    else
        setenv("TERMINFO", terminfo_dir.c_str(), 1);
    k_state = toolkit_state();
    k_display = display_state();
}

headless_screen::~headless_screen()
{
    display_.shutdown();
}

int headless_screen::start()
{
    const int r = k_init(0, nullptr, &display_);
    started_ = r == 0;
    return r;
}

void headless_screen::press(const std::string& bytes)
{
    if (!display_.running())
        throw std::logic_error("press without a running display");
    // Typed first, so that the bytes already wait in the pty when wait_key looks for input.
    terminal_.type(bytes);
    display_.wait_key();
}

std::string headless_screen::key(const char* capability) const
{
    const char* s = tigetstr(const_cast<char*>(capability));
    // tigetstr answers null for a capability this terminal lacks and -1 for a name that is no
    // string capability.
    if (s == nullptr || s == reinterpret_cast<const char*>(-1))
        throw std::logic_error(std::string("the terminal has no key ") + capability);
    return s;
}

headless_screen::cell headless_screen::at(int x, int y) const
{
    chtype ch = mvwinch(stdscr, y, x);
    cell c;
    const chtype text = ch & A_CHARTEXT;
    c.bold = (ch & A_BOLD) != 0;
    c.pair = static_cast<int>(PAIR_NUMBER(ch));
    c.line = (ch & A_ALTCHARSET) != 0;
    // The ACS_ values carry attribute bits too, so only their character part is compared; corners
    // and tees all end up as '+'.
    if (c.line)
        c.ch = text == (ACS_HLINE & A_CHARTEXT) ? '-' : text == (ACS_VLINE & A_CHARTEXT) ? '|' : '+';
    else
        c.ch = static_cast<char>(text);
    return c;
}

std::string headless_screen::text(int x, int y, int n) const
{
    // A negative n means up to the right edge: x = 70 on 80 columns gives 10 cells.
    if (n < 0)
        n = getmaxx(stdscr) - x;
    std::string out;
    for (int i = 0; i < n && x + i < getmaxx(stdscr); ++i) {
        cchar_t cell;
        wchar_t wide[CCHARW_MAX + 1] = {};
        attr_t attributes = 0;
        short pair = 0;
        if (mvwin_wch(stdscr, y, x + i, &cell) == ERR || getcchar(&cell, wide, &attributes, &pair, nullptr) == ERR)
            break;
        const auto code = static_cast<uint32_t>(wide[0]);
        if (attributes & A_ALTCHARSET) {
            out += code == (ACS_HLINE & A_CHARTEXT) ? '-' : code == (ACS_VLINE & A_CHARTEXT) ? '|' : '+';
            continue;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
            continue;
        }
        // As UTF-8; the second cell of a wide character is part of it.
        char bytes[MB_LEN_MAX];
        mbstate_t state{};
        const size_t length = wcrtomb(bytes, wide[0], &state);
        // A character the current locale cannot encode is left out of the result.
        if (length != static_cast<size_t>(-1))
            out.append(bytes, length);
        if (wcwidth(wide[0]) == 2)
            ++i;
    }
    return out;
}

std::pair<int, int> headless_screen::pair_colors(int pair) const
{
    short fg = -1, bg = -1;
    pair_content(static_cast<short>(pair), &fg, &bg);
    return {fg, bg};
}

void headless_screen::clear()
{
    werase(stdscr);
}

}  // namespace uitest
