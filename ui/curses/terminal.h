// Keeping the terminal usable however the program ends. While the display
// runs, the terminal is in raw mode without echo, in the alternate screen;
// a program that ends without putting it back leaves the user's shell
// unusable. The guard puts it back:
//
//   - at exit (a normal end, and the error stops' exit status 44): the
//     display's full shutdown;
//   - on SIGINT (Ctrl-C reaches the program as a key and is raised as
//     SIGINT), SIGTERM and SIGHUP, unless the signal was ignored when the
//     guard was set up: the saved terminal modes and the terminal's reset
//     strings, then the signal again with its default action, so the
//     process ends of it (a shell sees status 128 + the signal);
//   - on every other signal whose default action ends the program
//     (SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, ...), unless the program
//     ignores it or handles it itself: the same, so the process ends as
//     that signal ends it (a core dump where one is made);
//   - when the input is gone (the terminal hung up): as on SIGHUP.
//
// Only the process that set the display up restores the terminal: a forked
// child that exits or is signalled leaves it alone.
#pragma once

class curses_display;

// Once per process, before the terminal is set up: the handlers and the
// exit routine.
void terminal_guard_install();
// The display is running on these descriptors; shell holds the terminal
// modes from before (a struct termios).
void terminal_guard_arm(curses_display* display, int in_fd, int out_fd, const void* shell);
// After the display's own shutdown.
void terminal_guard_disarm();
// The input is gone: the terminal put back, then the end of the process
// as by SIGHUP (status 129 when SIGHUP is ignored).
[[noreturn]] void terminal_hangup();
