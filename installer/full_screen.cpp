// The full-screen face of the installer. Its pages are built on the
// toolkit's question pages and curses display; until those are part of
// the build an installer run needs -terse (or -veryterse).
#include "install_ui.h"

install_ui* make_full_screen_ui(int, char**, int)
{
    return nullptr;
}
