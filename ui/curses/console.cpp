// The console colour registers: none on this platform (see console.h).
#include "curses/console.h"

int console_query(int fd, console_colors* saved)
{
    *saved = console_colors();
    return -1;
}

void console_restore(int fd, const console_colors& saved) {}

void console_set(int fd, uint16_t pair, char foreground_letter, char background_letter) {}
