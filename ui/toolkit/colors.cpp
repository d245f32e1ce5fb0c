// The colour step of the toolkit's start-up: the three colour sets.
#include <memory>

#include "toolkit/attrset.h"
#include "toolkit/display.h"
#include "toolkit/toolkit.h"

namespace {
// The sets live as long as the process: widgets and peers keep pointers to
// the set that was current when they were made.
std::unique_ptr<kattrset> default_set, popup_set, status_set;
}  // namespace

void k_load_color_schemes()
{
    if (!default_set) {
        default_set = std::make_unique<kattrset>(SCHEME_DEFAULT);
        popup_set = std::make_unique<kattrset>(SCHEME_POPUP);
        status_set = std::make_unique<kattrset>(SCHEME_STATUS);
    }
    k_state.default_colors = default_set.get();
    k_state.popup_colors = popup_set.get();
    k_state.status_colors = status_set.get();
}

void k_reload_color_schemes() {}

int k_apply_colors()
{
    if (k_display.current != nullptr)
        k_display.current->setup_colors();
    return 0;
}
