// A full-screen program in a real terminal: a tmux server of its own
// (its socket in a fresh directory, no configuration file read) with one
// detached session of a given size, LANG=C.UTF-8, running a shell command
// line. Keys go in by tmux's send-keys; the screen comes back as text by
// capture-pane, line drawing as the Unicode box characters.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uitest {

class tmux_session {
public:
    tmux_session(const std::string& command, int columns = 80, int rows = 25);
    // Ends the server and whatever still runs in it.
    ~tmux_session();
    tmux_session(const tmux_session&) = delete;
    tmux_session& operator=(const tmux_session&) = delete;

    // The pane's text: blanks at the ends of lines and empty lines at the
    // end dropped.
    std::string screen() const;
    // The screen once it is the expected one, or the last one seen when it
    // has not become that within the seconds: a program still drawing its
    // step is waited for, however slow the machine.
    std::string screen_once(const std::string& expected, int seconds = 60) const;
    // The screen once it stays the same for a moment (at most 30 seconds),
    // for a screen no test knows beforehand; where the expected screen is
    // known, screen_once waits for it without guessing when drawing ends.
    std::string settled_screen() const;
    // Waits until the screen holds the text; false on timeout.
    bool wait_for(const std::string& text, int seconds = 60) const;
    // Waits until the screen no longer holds the text; false on timeout.
    bool wait_gone(const std::string& text, int seconds = 60) const;
    // The terminal made that size, as a user drags its window.
    void resize(int columns, int rows) const;
    // Keys by tmux's names ("Down", "Enter", "C-c", "F8", "Tab").
    void send_keys(const std::vector<std::string>& keys) const;
    // Characters typed as they are.
    void send_text(const std::string& text) const;

private:
    std::string tmux(const std::vector<std::string>& args) const;

    std::string dir_, socket_;
};

class tmux_session;
// Whether the screen comes to hold text within seconds; when not, the
// message holds the screen as it was.
testing::AssertionResult shows(const tmux_session& tmux, const std::string& text, int seconds = 120);

// The words of a screen in reading order: the frames' line characters
// are blanks, every run of blanks and line ends one blank; so a text that
// wraps over lines reads whole.
std::string screen_words(const std::string& screen);

// The golden screen of that name, from the directory given.
std::string read_golden(const std::string& dir, const std::string& name);

}  // namespace uitest
