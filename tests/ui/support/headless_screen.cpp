#include "headless_screen.h"

#include <cstdlib>
#include <stdexcept>

#include "toolkit/toolkit.h"

// Last: its macros would rename the toolkit's members.
#include <curses.h>

namespace uitest {

headless_screen::headless_screen(int columns, int rows, const std::string& term, const std::string& terminfo_dir)
    : terminal_(columns, rows), display_(terminal_.terminal_fd(), terminal_.terminal_fd())
{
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
    terminal_.type(bytes);
    display_.wait_key();
}

std::string headless_screen::key(const char* capability) const
{
    const char* s = tigetstr(const_cast<char*>(capability));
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
    if (c.line)
        c.ch = text == (ACS_HLINE & A_CHARTEXT) ? '-' : text == (ACS_VLINE & A_CHARTEXT) ? '|' : '+';
    else
        c.ch = static_cast<char>(text);
    return c;
}

std::string headless_screen::text(int x, int y, int n) const
{
    if (n < 0)
        n = getmaxx(stdscr) - x;
    chtype cells[1024];
    const int got = mvwinchnstr(stdscr, y, x, cells, std::min(n, 1023));
    std::string out;
    for (int i = 0; i < got; ++i) {
        const chtype text = cells[i] & A_CHARTEXT;
        if (cells[i] & A_ALTCHARSET)
            out += text == (ACS_HLINE & A_CHARTEXT) ? '-' : text == (ACS_VLINE & A_CHARTEXT) ? '|' : '+';
        else
            out += static_cast<char>(text);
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
