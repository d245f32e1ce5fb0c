// The information page.
#include "pages/infoquestion.h"

#include "pages/page_window.h"
#include "toolkit/display.h"
#include "widgets/button.h"
#include "widgets/label.h"

namespace {

// Shows a text with up to three buttons, using a widget set shared by the infoquestion objects.
// The constructor and set_text store the text in the object; show copies it into the widgets, runs
// the window and returns mainwinret, or RESULT_EXIT without a widget set.
struct info_widgets {
    page_frame frame{"infoquestion", 45, 15};
    std::unique_ptr<gridwin> grid = std::make_unique<gridwin>(frame.window.get(), 666, Align());
    page_buttons buttons{grid.get(), frame, "", "", ""};
    std::unique_ptr<label> text =
        std::make_unique<label>(frame.window.get(), "", 1000, Align("tlrb-2", {frame.ul, frame.ul, frame.lr, frame.lr}));
};
info_widgets* widgets = nullptr;

}  // namespace

infoquestion::infoquestion(const char* text, const char* next, const char* prev, const char* exit)
{
    set_button_labels(next, prev, exit);
    set_text(text);
    page_widgets_of(widgets);
}

infoquestion::~infoquestion() = default;

int infoquestion::set_text(const char* text)
{
    text_ = text != nullptr ? text : "";
    return 0;
}

int infoquestion::show()
{
    info_widgets* w = page_widgets_of(widgets);
    if (w == nullptr)
        return mainwinret = RESULT_EXIT;
    // Labels and text are applied at every show, because the shared widgets still hold those of
    // the page shown before.
    w->buttons.apply(*this);
    w->text->set_text(text_.c_str());
    w->text->set_flags(7);
    run_modal(w->frame.window.get(), w->buttons.first_focus(*this));
    store_fields();
    k_display.current->repaint();
    return mainwinret;
}
