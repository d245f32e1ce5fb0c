// The curses display: terminal set-up and shutdown, keys, cursor, repaint.
#include "curses/display.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "curses/colors.h"
#include "curses/gfx.h"
#include "curses/peers.h"
#include "curses/terminal.h"
#include "toolkit/event.h"
#include "toolkit/messages.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"

// Last: its macros would rename the toolkit's members.
#include <curses.h>

// The toolkit names the keys it acts on by the curses keypad's codes.
static_assert(kkey::down == KEY_DOWN && kkey::up == KEY_UP && kkey::left == KEY_LEFT && kkey::right == KEY_RIGHT);
// A code that differs from the library's stops the build here, where otherwise dispatch_key()
// would compare keys with the wrong number.
static_assert(kkey::f0 == KEY_F0 && kkey::cancel == KEY_CANCEL && kkey::exit == KEY_EXIT && kkey::help == KEY_HELP);
static_assert(kkey::home == KEY_HOME && kkey::end == KEY_END && kkey::backspace == KEY_BACKSPACE);
static_assert(kkey::delete_char == KEY_DC && kkey::delete_line == KEY_DL && kkey::insert_char == KEY_IC &&
              kkey::insert_line == KEY_IL);
static_assert(kkey::next_page == KEY_NPAGE && kkey::previous_page == KEY_PPAGE && kkey::resize == KEY_RESIZE);

curses_display* curses_display_ops()
{
    // Built at the first call; every later call returns the same object.
    static curses_display display;
    return &display;
}

int curses_display::init(int argc, char** argv)
{
    // Monochrome is assumed until setup_terminal() finds colours, so a set-up that fails leaves it
    // that way.
    k_display.monochrome = 1;
    default_gc_ = nullptr;
    return setup_terminal();
}

int curses_display::setup_terminal()
{
    // The guard is installed before anything touches the terminal, but armed only at the end, once
    // there are settings to restore.
    terminal_guard_install();
    if (!isatty(in_fd_) || !isatty(out_fd_)) {
        fputs(kmsg::no_terminal, stderr);
        return 1;
    }
    const char* term = getenv("TERM");
    if (term == nullptr || term[0] == '\0') {
        fputs(kmsg::no_term_type, stderr);
        return 1;
    }
    // This must come before newterm(), which takes LINES from the environment over the size the
    // terminal reports. A value inherited from the shell could be out of date.
    struct winsize size {};
    if (ioctl(in_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row != 0)
        setenv("LINES", std::to_string(size.ws_row).c_str(), 1);
    console_query_ = console_query(in_fd_, &console_colors_);

    // The character type of the user's locale, so that line drawing
    // reaches a terminal in UTF-8 mode as the characters it shows.
    setlocale(LC_CTYPE, "");
    // Saved before newterm() changes the modes; the failure paths below and the guard restore the
    // terminal from this copy.
    struct termios shell {};
    tcgetattr(in_fd_, &shell);
    // The streams get duplicates of the descriptors, so that closing them in close_streams()
    // leaves the originals open for the tcsetattr() calls that follow it.
    out_ = fdopen(dup(out_fd_), "w");
    in_ = fdopen(dup(in_fd_), "r");
    screen_ = out_ != nullptr && in_ != nullptr ? newterm(term, out_, in_) : nullptr;
    if (screen_ == nullptr) {
        close_streams();
        fprintf(stderr, kmsg::unknown_term_type, term);
        return 1;
    }
    set_term(screen_);
    // A terminal that cannot put the cursor on a cell (dumb, a printing
    // terminal) would take keys into fields nobody sees.
    const char* cursor_address = tigetstr(const_cast<char*>("cup"));
    // tigetstr() answers null for a capability the terminal lacks and -1 for a name that is no
    // string capability.
    if (cursor_address == nullptr || cursor_address == reinterpret_cast<const char*>(-1)) {
        // endwin() needs the screen that close_streams() deletes, so it goes first. The saved
        // modes are put back last, and the message then prints on a normal terminal.
        endwin();
        close_streams();
        tcsetattr(in_fd_, TCSANOW, &shell);
        fprintf(stderr, kmsg::unknown_term_type, term);
        return 1;
    }
    // Escape alone is a key of its own here (it cancels): waiting the
    // library's second for the rest of a sequence makes it feel ignored.
    // A delay the user set in the environment stays.
    if (getenv("ESCDELAY") == nullptr)
        set_escdelay(ESCAPE_DELAY_MS);
    const int rows = getmaxy(stdscr), columns = getmaxx(stdscr);
    if (columns < MIN_COLUMNS || rows < MIN_ROWS) {
        endwin();
        close_streams();
        tcsetattr(in_fd_, TCSANOW, &shell);
        fprintf(stderr, kmsg::screen_too_small, columns, rows, MIN_COLUMNS, MIN_ROWS);
        return 1;
    }
    // The bounds include the last cell: a screen of 80 by 24 gives 0, 0, 79, 23.
    k_state.screen_region->set_bounds(0, 0, columns - 1, rows - 1);
    wclear(stdscr);
    // start_color() has to run before any colour pair is defined, which default_gfx() sets going
    // further down.
    if (has_colors()) {
        start_color();
        k_display.monochrome = 0;
        k_display.colour_capable = 1;
    } else {
        k_display.colour_capable = 0;
    }
    cbreak();
    noecho();
    // Without newline translation Enter arrives as a carriage return, which keeps it apart from
    // Ctrl-J, the line feed that dispatch_key() turns into Down.
    nonl();
    highlighted_column_ = -1;
    curs_set(0);
    intrflush(stdscr, FALSE);
    // Raw mode replaces the cbreak mode set above: Ctrl-C now arrives as an ordinary key instead
    // of a signal, and dispatch_key() raises the signal itself.
    raw();
    keypad(stdscr, TRUE);
    default_gfx();
    highlight_attribute_ = 0;
    // Armed only when set-up has succeeded; each failure above has already put the terminal back.
    terminal_guard_arm(this, in_fd_, out_fd_, &shell);
    return 0;
}

void curses_display::close_streams()
{
    // The screen is deleted before the streams it uses are closed. All three pointers become null,
    // so a second call does nothing, and a null screen_ marks the display as not running for the
    // other methods.
    if (screen_ != nullptr)
        delscreen(screen_);
    screen_ = nullptr;
    for (FILE** stream : {&out_, &in_}) {
        if (*stream != nullptr)
            fclose(*stream);
        *stream = nullptr;
    }
}

int curses_display::shutdown()
{
    if (screen_ == nullptr)
        return 0;
    console_restore(out_fd_, console_colors_);
    werase(stdscr);
    wrefresh(stdscr);
    endwin();
    // Disarmed only after endwin(), so the guard stays in force until the terminal is back in its
    // normal state.
    terminal_guard_disarm();
    close_streams();
    k_state.display_active = 0;
    return 0;
}

int curses_display::default_gfx()
{
    // An existing context is kept, while the colour pairs are set up at every call.
    if (default_gc_ == nullptr)
        default_gc_ = new ui_gfxNC;
    setup_color_pairs();
    return 0;
}

void curses_display::reset_default_gfx()
{
    default_gc_ = nullptr;
    default_gfx();
}

int curses_display::input_step(bool wait)
{
    if (screen_ == nullptr)
        return 0;
    update_cursor();
    wrefresh(stdscr);
    // Polling and waiting share the same window, so both settings are made anew at each step: a
    // timeout of -1 blocks, 0 returns at once.
    nodelay(stdscr, wait ? FALSE : TRUE);
    wtimeout(stdscr, wait ? -1 : 0);
    // Cleared so that an EINTR seen after the read comes from this read and not from an earlier
    // call.
    errno = 0;
    const int key = wgetch(stdscr);
    if (key == ERR) {
        // Waiting, a key that does not come because the input is gone would
        // come back as ERR at once, for ever.
        if (wait && errno != EINTR)
            terminal_hangup();
        // When polling, ERR only means that no key is there. A wait interrupted by a signal also
        // ends here, and wait_key() then returns to its caller without a key.
        return 0;
    }
    dispatch_key(key);
    update_cursor();
    wrefresh(stdscr);
    return 1;
}

int curses_display::poll_key()
{
    return input_step(false);
}

int curses_display::wait_key()
{
    input_step(true);
    return 0;
}

int curses_display::drop_keys()
{
    if (screen_ != nullptr)
        flushinp();
    return 0;
}

int curses_display::alert()
{
    if (screen_ != nullptr)
        beep();
    return 0;
}

int curses_display::dispatch_key(int32_t key)
{
    if (key == kkey::line_feed)
        key = kkey::down;
    // The keys handled from here down to the redraw keys end in this method; the focus widget does
    // not see them.
    if (key == kkey::ctrl_c) {
        kill(getpid(), SIGINT);
        return 0;
    }
    if (key == kkey::resize) {
        follow_resize();
        return 0;
    }
    if (key == kkey::ctrl('L') || key == kkey::ctrl('R') || key == kkey::f(8)) {
        rewrite_screen();
        return 0;
    }
    k_deliver_key(key);
    return 0;
}

void curses_display::take_terminal_size()
{
    struct winsize size {};
    if (ioctl(in_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return;
    // LINES in the environment would hold the library to the first size.
    setenv("LINES", std::to_string(size.ws_row).c_str(), 1);
    // When the size is the one curses already has, nothing is resized, so repeated calls do no
    // harm.
    if (size.ws_row != getmaxy(stdscr) || size.ws_col != getmaxx(stdscr))
        resize_term(size.ws_row, size.ws_col);
}

void curses_display::follow_resize()
{
    take_terminal_size();
    int rows = getmaxy(stdscr), columns = getmaxx(stdscr);
    // Each pass shows the notice for the current size: 79 by 30 stays in the loop, 80 by 24 leaves
    // it.
    while (columns < MIN_COLUMNS || rows < MIN_ROWS) {
        show_too_small(columns, rows);
        // Only a new size or the end of the program helps now; other keys
        // would act on windows nobody sees.
        nodelay(stdscr, FALSE);
        wtimeout(stdscr, -1);
        errno = 0;
        const int key = wgetch(stdscr);
        if (key == ERR && errno != EINTR)
            terminal_hangup();
        if (key == kkey::ctrl_c)
            kill(getpid(), SIGINT);
        // The size is read again after whatever key came, so the loop need not single out the
        // resize key.
        take_terminal_size();
        rows = getmaxy(stdscr);
        columns = getmaxx(stdscr);
    }
    // The region gets its new bounds before the windows are asked for a new layout, and drawing
    // comes last. In another order windows could be laid out or drawn for the old size.
    k_state.screen_region->set_bounds(0, 0, columns - 1, rows - 1);
    k_advance_layout();
    if (kwidgetlist* list = k_state.toplevels.get())
        for (int i = 0; i < list->count(); ++i)
            static_cast<kTLW*>(list->at(i))->request_layout();
    werase(stdscr);
    redraw_all();
}

void curses_display::show_too_small(int columns, int rows)
{
    char text[256];
    snprintf(text, sizeof text, kmsg::screen_now_too_small, columns, rows, MIN_COLUMNS, MIN_ROWS);
    werase(stdscr);
    // Word by word into the lines the screen has.
    int row = 0, column = 0;
    // Text that does not fit into the rows is dropped.
    for (const char* p = text; *p != '\0' && row < rows;) {
        if (*p == '\n') {
            ++p;
            ++row;
            column = 0;
            continue;
        }
        size_t word = strcspn(p, " \n");
        // With 20 columns and column at 15, a word of 5 still fits and one of 6 goes to the next
        // row. At column 0 there is no wrap, since a word longer than the row would fit no better
        // on the next.
        if (column > 0 && column + static_cast<int>(word) > columns) {
            ++row;
            column = 0;
            if (row >= rows)
                break;
        }
        // Such a long word is cut: of 14 letters on 10 columns the first 10 are shown, and p skips
        // the whole word.
        const int room = columns - column;
        mvwaddnstr(stdscr, row, column, p, std::min<int>(static_cast<int>(word), room));
        column += std::min<int>(static_cast<int>(word), room);
        p += word;
        if (*p == ' ') {
            // A space moves the column without being drawn, as the screen was erased before. At
            // the right edge it is not counted, so column never passes columns.
            if (column < columns)
                ++column;
            ++p;
        }
    }
    wrefresh(stdscr);
}

void curses_display::rewrite_screen()
{
    touchwin(stdscr);
    // clearok() on curscr makes the next wrefresh() clear the terminal and send every cell,
    // whatever curses believes is shown there. This repairs a screen that other output has
    // disturbed.
    clearok(curscr, TRUE);
    update_cursor();
    wrefresh(stdscr);
    clearok(curscr, FALSE);
}

void curses_display::update_cursor()
{
    if (screen_ == nullptr)
        return;
    if (highlighted_column_ != -1)
        highlighted_column_ = -1;
    if (k_display.cursor_mode == 0) {
        curs_set(0);
        return;
    }
    // The move must precede winch(), which reads the cell under the window's cursor.
    wmove(stdscr, k_display.cursor_row, k_display.cursor_column);
    if (k_display.cursor_mode == 1) {
        curs_set(1);
        return;
    }
    curs_set(0);
    // The mask keeps the character and drops its colours and attributes, so calling this again for
    // the same cell gives the same result.
    const chtype plain = winch(stdscr) & A_CHARTEXT;
    waddch(stdscr, plain | highlight_attribute_);
    highlighted_column_ = k_display.cursor_column;
    highlighted_row_ = k_display.cursor_row;
}

int curses_display::refresh()
{
    if (screen_ == nullptr)
        return 0;
    update_cursor();
    wrefresh(stdscr);
    return 0;
}

int curses_display::repaint()
{
    k_repaint_toplevels();
    return 0;
}

int curses_display::redraw_all()
{
    if (screen_ == nullptr)
        return 0;
    // curs_set() sends nothing when the state asked for is already set, so passing through visible
    // makes sure that the hiding sequence goes out again.
    curs_set(1);
    curs_set(0);
    touchwin(stdscr);
    clearok(curscr, TRUE);
    // Unlike in rewrite_screen(), the widgets draw again here, before the single wrefresh() that
    // sends the whole screen.
    repaint();
    update_cursor();
    wrefresh(stdscr);
    clearok(curscr, FALSE);
    return 0;
}

ui_gfx* curses_display::new_gfx()
{
    return new ui_gfxNC;
}

ui_gfx* curses_display::new_gfx(const char* foreground, const char* background)
{
    auto* gc = new ui_gfxNC;
    gc->set_foreground_name(foreground);
    gc->set_background_name(background);
    return gc;
}

ui_gfx* curses_display::new_gfx(const char* foreground, const char* background, int frame)
{
    ui_gfx* gc = new_gfx(foreground, background);
    gc->frame = frame;
    return gc;
}

ui_gfx* curses_display::new_gfx(int32_t foreground, int32_t background)
{
    auto* gc = new ui_gfxNC;
    gc->set_foreground(foreground);
    gc->set_background(background);
    return gc;
}

ui_gfx* curses_display::new_gfx(int32_t foreground, int32_t background, int frame)
{
    ui_gfx* gc = new_gfx(foreground, background);
    gc->frame = frame;
    return gc;
}

kcolor* curses_display::lookup_color(kcolor* record, const char* name)
{
    // Without a record to fill, a new one is allocated and returned; otherwise the caller's own
    // record comes back.
    if (record == nullptr)
        record = new kcolor;
    record->name = name;
    record->value = color_value(name);
    return record;
}

int curses_display::force_mono()
{
    if (!k_display.colour_capable)
        k_display.monochrome = 1;
    return 0;
}

int curses_display::setup_colors()
{
    // The pairs are set up first, so that the repaint already draws with them.
    setup_color_pairs();
    repaint();
    return 0;
}

kattrset* curses_display::new_attrset(const char* scheme_name)
{
    return new kattrsetNC(scheme_name);
}

kpeer* curses_display::get_peer(int peer_id)
{
    return NC_get_peer(peer_id);
}
