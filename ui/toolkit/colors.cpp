// The colour step of the toolkit's start-up: the three colour sets.
#include <memory>
#include <vector>

#include "toolkit/attrset.h"
#include "toolkit/display.h"
#include "toolkit/toolkit.h"

namespace {
// The sets live as long as the process: widgets and peers keep pointers to
// the set that was current when they were made. A display started again
// (only tests do that) makes sets of its own; the old ones stay.
std::vector<std::unique_ptr<kattrset>> all_sets;
kdisplay_ops* sets_display = nullptr;

kattrset* make_set(const char* scheme_name)
{
    kattrset* set = k_display.current != nullptr ? k_display.current->new_attrset(scheme_name)
                                                 : new kattrset(scheme_name);
    all_sets.emplace_back(set);
    set->apply();
    return set;
}

void for_each_set(void (kattrset::*operation)())
{
    for (kattrset* set : {k_state.default_colors, k_state.popup_colors, k_state.status_colors})
        if (set != nullptr)
            (set->*operation)();
}
}  // namespace

void k_load_color_schemes()
{
    if (k_state.default_colors == nullptr || sets_display != k_display.current) {
        sets_display = k_display.current;
        k_state.default_colors = make_set(SCHEME_DEFAULT);
        k_state.popup_colors = make_set(SCHEME_POPUP);
        k_state.status_colors = make_set(SCHEME_STATUS);
        return;
    }
    for_each_set(&kattrset::reload);
    for_each_set(&kattrset::apply);
}

void k_reload_color_schemes()
{
    for_each_set(&kattrset::reload);
}

int k_apply_colors()
{
    for_each_set(&kattrset::apply);
    if (k_display.current != nullptr)
        k_display.current->setup_colors();
    return 0;
}
