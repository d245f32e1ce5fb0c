// The curses display: the toolkit's display operations (toolkit/display.h)
// on a character terminal, drawing into stdscr only.
//
// init sets the terminal up: it needs a terminal on both descriptors, TERM
// naming a known terminal type that can address the cursor, and a screen
// of at least 80 columns and 24 rows (the largest window is 80 x 23, over a
// status line); otherwise it says why in one line on standard error,
// leaves the terminal as it was and answers 1. Then raw mode without echo,
// the keypad on, the cursor hidden, a short wait for the rest of a key
// after Escape, colours when the terminal has them (else monochrome), and
// the terminal guard (curses/terminal.h) that restores the terminal
// however the program ends.
//
// Input: one key a step, handed to the focus widget (k_deliver_key);
// Line feed (Ctrl-J) counts as Down; Ctrl-C raises SIGINT; Ctrl-L, Ctrl-R
// and F8 rewrite the screen from stdscr without any widget drawing again.
// A change of the terminal's size lays the windows out on the new screen
// and draws them all again; a screen made smaller than the smallest one
// shows only why, until it is large enough again (Ctrl-C still ends the
// program). While waiting, input that ends (the terminal hung up) ends the
// program as a hangup.
#pragma once

#include <cstdint>
#include <cstdio>

#include "curses/console.h"
#include "toolkit/display.h"

class ui_gfxNC;
struct screen;

class curses_display : public kdisplay_ops {
public:
    static constexpr int MIN_COLUMNS = 80, MIN_ROWS = 24;
    // How long a lone Escape waits for the rest of a key's sequence.
    static constexpr int ESCAPE_DELAY_MS = 25;

    // The terminal read from in_fd and written to out_fd.
    explicit curses_display(int in_fd = 0, int out_fd = 1) : in_fd_(in_fd), out_fd_(out_fd) {}

    int default_gfx() override;
    int poll_key() override;
    int wait_key() override;
    // Blank screen, then the terminal back as it was; the toolkit falls
    // back to plain lines afterwards. 0, also when not running.
    int shutdown() override;
    int refresh() override;
    int repaint() override;
    int redraw_all() override;
    ui_gfx* new_gfx() override;
    ui_gfx* new_gfx(const char* foreground, const char* background) override;
    ui_gfx* new_gfx(const char* foreground, const char* background, int frame) override;
    ui_gfx* new_gfx(int32_t foreground, int32_t background) override;
    ui_gfx* new_gfx(int32_t foreground, int32_t background, int frame) override;
    kcolor* lookup_color(kcolor* record, const char* name) override;
    int init(int argc, char** argv) override;
    int force_mono() override;
    int setup_colors() override;
    kattrset* new_attrset(const char* scheme_name) override;
    kpeer* get_peer(int peer_id) override;
    // Mode 0 hides the cursor, 1 shows it at the cursor cell; other modes
    // hide it and draw the cell's character plain, in the highlight
    // attribute.
    void update_cursor() override;
    // The typeahead of curses and of the terminal.
    int drop_keys() override;
    int alert() override;

    // One key, as an input step hands it on; 0.
    int dispatch_key(int32_t key);
    bool running() const { return screen_ != nullptr; }
    // The console query's result at set-up (-1 on this platform).
    int console_query_result() const { return console_query_; }
    ui_gfxNC* default_context() const { return default_gc_; }
    // Forgets the default context (it is kept) and makes it again.
    void reset_default_gfx();

private:
    int setup_terminal();
    // Ctrl-L: the terminal rewritten from stdscr.
    void rewrite_screen();
    // A new size of the terminal: below the smallest screen a notice and
    // nothing else until it is large enough again; then every window laid
    // out on it and drawn anew.
    void follow_resize();
    void take_terminal_size();
    void show_too_small(int columns, int rows);
    int input_step(bool wait);
    // The screen and the two streams it used, let go.
    void close_streams();

    int in_fd_, out_fd_;
    screen* screen_ = nullptr;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    int highlighted_column_ = -1, highlighted_row_ = 0;
    uint32_t highlight_attribute_ = 0;
    int console_query_ = -1;
    console_colors console_colors_;
    ui_gfxNC* default_gc_ = nullptr;
};

// The display of the program's terminal (descriptors 0 and 1), for k_init.
curses_display* curses_display_ops();
