// The yes/no page.
#include "pages/yesno_question.h"

#include "pages/page_window.h"
#include "toolkit/display.h"
#include "toolkit/messages.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"

namespace {

// Runs a two-choice page on one set of widgets shared by the file's questions. A question keeps
// its texts and answer itself; show() copies them into the widgets, runs the window and reads the
// answer back from the first radio box. During the run the Next button's callback can change the
// choice through the shared widgets pointer, so the boxes, not answer_, hold the current choice
// until show() ends.
struct yesno_widgets;
// Stands before the struct because its arrows() callback, which has no object of its own, reaches
// the boxes through this pointer.
yesno_widgets* widgets = nullptr;

struct yesno_widgets {
    page_frame frame{"yesno_question", 45, 18, 6};
    std::unique_ptr<label> text = std::make_unique<label>(frame.window.get(), "", 1000,
                                                          Align("tlrb-1", {frame.ul, frame.ul, frame.lr, frame.lr}));
    std::unique_ptr<gridwin> grid = std::make_unique<gridwin>(frame.window.get(), 666, Align());
    page_buttons buttons{grid.get(), frame, "", "", ""};
    // Must stay below buttons and above the choice labels: radio() reads the region of Next, and
    // choice_label() reads the region of the box. The offsets -3 and -2 put the boxes on
    // neighbouring rows above the top of Next.
    std::unique_ptr<checkbox> first = radio("l+1t-3");
    std::unique_ptr<checkbox> second = radio("l+1t-2");
    std::unique_ptr<label> first_text = choice_label(first.get());
    std::unique_ptr<label> second_text = choice_label(second.get());

    yesno_widgets()
    {
        first->link(first.get());
        second->link(first.get());
        buttons.next->set_callback(arrows);
    }
    std::unique_ptr<checkbox> radio(const char* layout)
    {
        auto box = std::make_unique<checkbox>(grid.get(), 1000, "",
                                              Align(layout, {frame.ul, buttons.next->get_region()->get_ul()}));
        box->set_mode(checkbox::MODE_RADIO);
        return box;
    }
    std::unique_ptr<label> choice_label(checkbox* box)
    {
        const KRegion* r = box->get_region();
        // The label shares the box's top row and starts two columns right of its lower-right
        // point: a box ending in column 5 gives column 7. The text here is a placeholder that
        // show() replaces.
        return std::make_unique<label>(frame.window.get(), kmsg::choice_none, 1000, Align("tl+2", {r->get_ul(), r->get_lr()}));
    }
    void choose(int first_choice)
    {
        // Both states are set before either box is passed to the grid, so exactly one is on by
        // then; choose(0) gives 0 and 1.
        first->set_state(first_choice ? 1 : 0);
        second->set_state(first_choice ? 0 : 1);
        grid->child_shown(first.get());
        grid->child_shown(second.get());
    }
    // The Next button's callback: the arrow keys change the choice.
    static int arrows(kwidget*, kevent* event)
    {
        if (event->type != EV_KEY || (event->mod0 != kkey::up && event->mod0 != kkey::down))
            return -1;
        // Other keys have returned already, so a false comparison here means Down and selects the
        // second choice.
        widgets->choose(event->mod0 == kkey::up);
        return 0;
    }
};

}  // namespace

yesno_question::yesno_question(const char* text, const char* accept, const char* decline, const char* next,
                               const char* prev, const char* exit)
{
    set_button_labels(next, prev, exit);
    set_texts(text, accept, decline);
    page_widgets_of(widgets);
}

yesno_question::~yesno_question() = default;

int yesno_question::set_texts(const char* text, const char* accept, const char* decline)
{
    // Only the stored texts change; the labels take them at the next show(), not during a run.
    text_ = text != nullptr ? text : "";
    accept_ = accept != nullptr ? accept : kmsg::accept_label;
    decline_ = decline != nullptr ? decline : kmsg::decline_label;
    return 0;
}

int yesno_question::set_answer(int flag)
{
    answer_ = flag;
    return 0;
}

int yesno_question::show()
{
    yesno_widgets* w = page_widgets_of(widgets);
    if (w == nullptr)
        return mainwinret = RESULT_EXIT;
    w->buttons.apply(*this);
    w->text->set_text(text_.c_str());
    w->text->set_flags(7);
    w->first_text->set_text(accept_.c_str());
    w->second_text->set_text(decline_.c_str());
    w->choose(answer_ != 0);
    run_modal(w->frame.window.get(), w->buttons.first_focus(*this));
    store_fields();
    k_display.current->repaint();
    // Exit replaces the answer as well, so a caller that wants the earlier one back must save it
    // before show(). Any non-zero answer given before, such as 5, becomes the state of the box.
    answer_ = w->first->get_state();
    return mainwinret;
}
