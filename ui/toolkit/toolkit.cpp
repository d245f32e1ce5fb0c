// The toolkit's state, start-up and colour-set stack.
#include "toolkit/toolkit.h"

#include <unistd.h>

#include "toolkit/attrset.h"
#include "toolkit/display.h"

// One instance serves the whole process. Its initialisers leave text_mode and display_active at 0,
// so k_get_peer answers null until k_init has set both.
toolkit_state k_state;

int k_init(int argc, char** argv, kdisplay_ops* display)
{
    k_state.argc = argc;
    k_state.argv = argv;
    k_state.draw_region = std::make_unique<KUserRegion>(0, 0, 0, 0);
    k_display.monochrome = 0;
    k_display.colour_capable = 1;
    k_display.cursor_row = k_display.cursor_column = k_display.cursor_mode = 0;
    k_state.help_window = nullptr;
    k_state.display_active = 1;
    k_focus_ring();
    k_state.screen_region = std::make_unique<KUserRegion>(0, 0, 0, 0);
    if (access(CURSOR_FOCUS_FILE, F_OK) == 0)
        k_state.cursor_focus = 1;
    k_state.color_stack.clear();
    k_state.text_mode = 1;
    // Set before init runs, together with the two flags, so display code called from init can
    // already get peers. The failure branch takes all three back.
    k_display.current = display;
    if (const int status = display->init(argc, argv)) {
        k_display.current = nullptr;
        k_state.display_active = 0;
        k_state.text_mode = 0;
        return status;
    }
    k_load_color_schemes();
    display->setup_colors();
    // Read only after the schemes are loaded. The stack is empty at this point, and k_pop_colors
    // falls back to the same set.
    k_state.current_colors = k_state.default_colors;
    return 0;
}

kfocusring* k_focus_ring()
{
    if (!k_state.focus_ring)
        k_state.focus_ring = std::make_unique<kfocusring>();
    return k_state.focus_ring.get();
}

// Null is an ordinary answer here: the widgets test peer_ before each use and work without one.
kpeer* k_get_peer(int peer_id)
{
    if (!k_state.text_mode || !k_state.display_active || k_display.current == nullptr)
        return nullptr;
    return k_display.current->get_peer(peer_id);
}

void k_push_colors(kattrset* set)
{
    // Only the pointer is stored, so the set must stay alive until it has been popped.
    k_state.color_stack.push_back(set);
    k_state.current_colors = set;
}

int k_pop_colors()
{
    // With A and then B pushed, the first pop makes A current; the second finds a single entry and
    // takes the default branch. Testing for more than one entry keeps back() from being called on
    // an emptied vector.
    if (k_state.color_stack.size() > 1) {
        k_state.color_stack.pop_back();
        k_state.current_colors = k_state.color_stack.back();
        return 0;
    }
    k_state.color_stack.clear();
    k_state.current_colors = k_state.default_colors;
    return 1;
}

int k_set_monochrome(int flag)
{
    // Compared as truth values: a flag of 5 while monochrome is 1 is no change.
    if ((k_display.monochrome && flag) || (!k_display.monochrome && !flag))
        return 0;
    if (k_display.monochrome && !flag && !k_display.colour_capable)
        return 1;
    k_display.monochrome = flag != 0;
    kdisplay_ops* display = k_display.current;
    if (display != nullptr)
        display->force_mono();
    k_reload_color_schemes();
    k_apply_colors();
    // Comes last so that the screen is drawn with the colours just reloaded and applied.
    if (display != nullptr)
        display->redraw_all();
    return 0;
}

void k_set_colors_file(const char* path)
{
    k_state.colors_file = path != nullptr ? path : "";
}
