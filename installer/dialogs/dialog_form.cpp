// The windows of the configuration dialogs.
#include "dialogs/dialog_form.h"

#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/listbox.h"
#include "widgets/textbox.h"

namespace {

// Builds the widgets of an editing dialog from row numbers, turning each row into a layout string.
// Labels lie directly in the window, while input fields and buttons lie in the focus grid. The
// form owns every widget it makes or adopts, so the returned pointers are valid only as long as
// the form and must not be deleted by the caller.
constexpr int GRID_ID = 1000;
constexpr int LABEL_ID = 1000;
constexpr int LIST_WIDTH = 20;

std::unique_ptr<gridwin> vertical_grid(kTLW* window)
{
    auto grid = std::make_unique<gridwin>(window, GRID_ID, Align());
    grid->set_vertical(1);
    return grid;
}

// "t+<row>l+<column>": a place relative to the interior's upper left.
std::string place(int row, int column)
{
    return "t+" + std::to_string(row) + "l+" + std::to_string(column);
}

}  // namespace

// The members are built in the order frame, grid, buttons, because each needs the one before;
// reordering their declarations would break this.
dialog_form::dialog_form(const char* unit, int32_t width, int32_t height, int help_topic)
    : frame(unit, width, height, help_topic), grid(vertical_grid(frame.window.get())),
      buttons(grid.get(), frame, "", "", "")
{
}

// Popping from the back deletes the newest widget first; a vector's own destructor promises no
// order.
dialog_form::~dialog_form()
{
    // Widgets go before the grid and window they lie in.
    while (!owned_.empty())
        owned_.pop_back();
}

label* dialog_form::caption(int row, const char* text)
{
    auto* l = new label(frame.window.get(), text, LABEL_ID, Align(place(row, 0).c_str(), {frame.ul, frame.ul}));
    owned_.emplace_back(l);
    return l;
}

label* dialog_form::heading(int row, const char* text)
{
    // Row 0 gives "t+0H".
    const std::string layout = "t+" + std::to_string(row) + "H";
    auto* l = new label(frame.window.get(), text, LABEL_ID, Align(layout.c_str(), {frame.ul, frame.in}));
    owned_.emplace_back(l);
    return l;
}

label* dialog_form::value(int row, const char* text)
{
    auto* l = new label(frame.window.get(), text, LABEL_ID,
                        Align(place(row, FIELD_COLUMN).c_str(), {frame.ul, frame.ul}));
    owned_.emplace_back(l);
    return l;
}

textbox* dialog_form::text_field(int row, int id, const char* accepted, const char* hint)
{
    // Row 3 gives "t+3l+20r"; the final r, with the third anchor at the lower right, ties the
    // field to the right border.
    const std::string layout = place(row, FIELD_COLUMN) + "r";
    auto* t = new textbox(grid.get(), TEXT_SIZE, id, hint, Align(layout.c_str(), {frame.ul, frame.ul, frame.lr}));
    t->set_filter(accepted);
    owned_.emplace_back(t);
    return t;
}

checkbox* dialog_form::choice_field(int row, int id, const char* letters, const char* hint)
{
    auto* c = new checkbox(grid.get(), id, hint, Align(place(row, FIELD_COLUMN).c_str(), {frame.ul, frame.ul}));
    c->set_state_letters(letters);
    owned_.emplace_back(c);
    return c;
}

listbox* dialog_form::list_field(int row, int id)
{
    // Row 4 gives "z+20+1t+4l+20": size 20 by 1, then the place.
    const std::string layout = "z+" + std::to_string(LIST_WIDTH) + "+1" + place(row, FIELD_COLUMN);
    auto* l = new listbox(grid.get(), id, Align(layout.c_str(), {frame.ul, frame.ul}));
    l->set_show_pointer(0);
    l->set_horizontal(1);
    l->set_cycle(1);
    // Clears this one flag and keeps whatever others the list was created with.
    l->set_flags(l->get_flags() & ~listbox::FLAG_SELECT);
    l->set_status_panel(frame.window.get());
    l->set_focus_panel(frame.window.get());
    owned_.emplace_back(l);
    return l;
}

button* dialog_form::button_field(int row, int id, const char* text, const char* status)
{
    auto* b = new button(grid.get(), text, id, status, Align(place(row, FIELD_COLUMN).c_str(), {frame.ul, frame.ul}));
    owned_.emplace_back(b);
    return b;
}

void dialog_form::show_buttons()
{
    buttons.next->show();
    buttons.prev->show();
    buttons.exit->show();
}

void dialog_form::adopt(kwidget* widget)
{
    // The widget must come from new and be adopted once only, since the form deletes it.
    owned_.emplace_back(widget);
}
