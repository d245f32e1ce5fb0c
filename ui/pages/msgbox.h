// Message boxes: a modal message with an " Ok " button, the same with a
// details line, a status box that stays up while work goes on, and a
// modal two-choice question on a "Selection Box".
//
// Each works with the full-screen display and without it: while the
// toolkit's display is not active (before k_init, or in the installer's
// terse modes) a box is a plain line on standard output and its answer a
// line read from standard input. Such a line is read up to its end; only
// its first 500 characters count, the rest is dropped with it.
//
// A formatted message holds up to 1999 characters; a message is split at
// its first newline into its first line and the rest. In a box the first
// line and the first line of the rest are centred, and that centred text
// holds up to 511 characters (what does not fit is cut).
#pragma once

// Modal; 0 once closed (Enter on " Ok "). Without the display: the first
// line only, then "Press ENTER To Continue", and a line read.
int show_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The first line of the text with "Details: " and the rest under it, or
// "Details: No additional details available" for a one-line text; 0.
int show_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows the text in the status box, or replaces the one shown; null takes
// the box away and gives the focus back to the widget that had it when the
// box came up. Returns at once: 0. Without the display a text is written
// as a line and a line is read (the caller waits for Enter); null does
// nothing.
int show_busy_message(const char* text);
// 0 for OK, 1 for Cancel; the labels default to "Ok" and "Cancel". Without
// the display the question is asked again until a line starts with Y or N
// (either case); the end of the input answers Cancel.
int ask_ok_cancel(const char* text, const char* ok_label, const char* cancel_label);
// Builds the selection box without showing it; 0.
int ask_are_you_sure();
