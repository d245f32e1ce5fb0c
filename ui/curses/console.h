// The console's own colour settings. Some consoles keep the colours of
// normal, reverse and line-drawing text in registers of their own, read
// with a video-information request and set by escape sequences; a program
// that changes them must put them back at its end.
//
// On this platform no console has them: the query answers -1, nothing is
// ever sent, and the terminal description's reset (endwin) restores the
// colours. A port to a console that has them implements these three calls
// and nothing else changes.
#pragma once

#include <cstdint>

struct console_colors {
    // Low byte foreground, high byte background.
    uint16_t normal = 0, reverse = 0, graphics = 0;
};

// The console-information request on the terminal: its result (-1: no
// console of that kind), with the saved colours.
int console_query(int fd, console_colors* saved);
// Sends the saved colours back (only after a query that did not answer
// -1).
void console_restore(int fd, const console_colors& saved);
// Sets one pair (low byte with the foreground letter, high byte with the
// background letter).
void console_set(int fd, uint16_t pair, char foreground_letter, char background_letter);
