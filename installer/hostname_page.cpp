// The window of the host name page.
#include "hostname_page.h"

#include "hostname_question.h"
#include "messages.h"
#include "pages/page_window.h"
#include "toolkit/display.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/textbox.h"

namespace {

constexpr int GRID_ID = 2005;
constexpr int NAME_FIELD_ID = 4;
constexpr int LABEL_ID = 1000;
constexpr int NAME_SIZE = 500;

// The order of the members matters: the grid needs the frame's window, and the text field and the
// buttons need the grid. Moving one up would hand it a widget not yet built.
struct hostname_widgets {
    page_frame frame{"hostname_page", 50, 7};
    std::unique_ptr<gridwin> grid = std::make_unique<gridwin>(frame.window.get(), GRID_ID, Align());
    std::unique_ptr<label> prompt =
        std::make_unique<label>(frame.window.get(), msg::HOSTNAME_PROMPT, LABEL_ID, Align("tH", {frame.ul, frame.in}));
    std::unique_ptr<label> example = std::make_unique<label>(frame.window.get(), msg::HOSTNAME_EXAMPLE, LABEL_ID,
                                                             Align("t+1H", {frame.ul, frame.in}));
    std::unique_ptr<textbox> name = std::make_unique<textbox>(grid.get(), NAME_SIZE, NAME_FIELD_ID, msg::HOSTNAME_STATUS,
                                                              Align("z+30+1t+2H", {frame.ul, frame.in}));
    // The labels are empty here because the widgets are shared; show applies those of the page
    // being shown.
    page_buttons buttons{grid.get(), frame, "", "", ""};

    hostname_widgets()
    {
        grid->set_vertical(1);
        // The filter is the set that is_acceptable tests against, so typing can't bring in a
        // refused character. An empty name or a missing domain still has to be caught there.
        name->set_filter(hostname_question::NAME_CHARACTERS);
    }
};
hostname_widgets* widgets = nullptr;

}  // namespace

hostname_page::hostname_page(const char* next, const char* prev, const char* exit)
{
    set_button_labels(next, prev, exit);
    page_widgets_of(widgets);
}

hostname_page::~hostname_page() = default;

int hostname_page::show()
{
    hostname_widgets* w = page_widgets_of(widgets);
    if (w == nullptr)
        return mainwinret = RESULT_EXIT;
    w->buttons.apply(*this);
    // The field may hold the text of an earlier run, so it is filled from this page's name every
    // time.
    w->name->set_text(name_.c_str(), 0);
    run_modal(w->frame.window.get(), w->name.get());
    store_fields();
    // The buffer is copied whatever ended the page, before another run can refill the shared
    // field.
    name_ = w->name->get_edit_buffer();
    k_display.current->repaint();
    return mainwinret;
}
