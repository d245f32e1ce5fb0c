// The resource name and type page.
#include "pages/rtype_question.h"

#include "pages/page_window.h"
#include "toolkit/display.h"
#include "toolkit/messages.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/listbox.h"
#include "widgets/textbox.h"

// Asks for a resource's name and type. The widgets are one record shared by all instances, so
// show() loads the instance's values into it, runs the window and, after Next or Prev, copies the
// field and the selection back. An index in this table is both the resource type number and the id
// of its list item, so types go to and from the selector without conversion.
const char* const resource_type_names[6] = {"(Unknown)", "AutoChanger", "Tape Drive", "CD-ROM", "Other Device", "DVD"};

namespace {

constexpr int NAME_SIZE = 40;

// Members are initialised in the order declared, and each alignment takes points or regions of
// members above it: type before next, next before prev. Reordering them would use pointers not yet
// set. Destruction runs the other way, so the widgets go before the frame's window.
struct rtype_widgets {
    page_frame frame{"rtype_question", 60, 5, 5};
    std::unique_ptr<gridwin> grid = std::make_unique<gridwin>(frame.window.get(), 600, Align());
    std::unique_ptr<label> prompt =
        std::make_unique<label>(frame.window.get(), kmsg::page_label, 1000, Align("tl", {frame.ul, frame.ul}));
    // A member rather than a temporary, so the address given to the name label's alignment holds
    // as long as the label does.
    KProxyPoint below_prompt{KProxyPoint::LOWER_RIGHT, prompt->get_region()};
    std::unique_ptr<label> name_label = std::make_unique<label>(frame.window.get(), kmsg::rtype_name_label, 1000,
                                                                Align("t+1l", {&below_prompt, frame.ul}));
    std::unique_ptr<textbox> name = std::make_unique<textbox>(
        frame.window.get(), NAME_SIZE, 10, kmsg::rtype_name_status,
        Align("z+30+1l+1t", {name_label->get_region()->get_lr(), name_label->get_region()->get_ul()}));
    std::unique_ptr<label> type_label = std::make_unique<label>(
        frame.window.get(), kmsg::rtype_type_label, 1000, Align("lt+1", {frame.ul, name_label->get_region()->get_ul()}));
    std::unique_ptr<listbox> type = std::make_unique<listbox>(
        frame.window.get(), 20,
        Align("z+15+1tl", {type_label->get_region()->get_ul(), type_label->get_region()->get_lr()}));
    std::unique_ptr<button> next = std::make_unique<button>(
        grid.get(), kmsg::page_next, RESULT_NEXT, Align("R+2b", {type->get_region(), frame.lr}));
    std::unique_ptr<button> prev = std::make_unique<button>(
        grid.get(), kmsg::page_prev, RESULT_PREV, Align("R+1b", {next->get_region(), frame.lr}));
    std::unique_ptr<button> cancel =
        std::make_unique<button>(grid.get(), kmsg::page_cancel, RESULT_EXIT, Align("rb", {frame.lr, frame.lr}));

    rtype_widgets()
    {
        grid->set_vertical(1);
        type->set_show_pointer(0);
        type->set_help_topic(5);
        // Starts at 1, so "(Unknown)" has no item and type 0 cannot be picked; id 3, for instance,
        // adds "CD-ROM".
        for (int id = 1; id <= 5; ++id)
            type->add_item(resource_type_names[id], id, kmsg::rtype_type_status, nullptr);
        type->set_horizontal(1);
        type->set_cycle(1);
        type->set_flags(type->get_flags() & ~listbox::FLAG_SELECT);
        type->set_status_text(kmsg::rtype_type_status);
        type->set_status_panel(frame.window.get());
        type->set_focus_panel(frame.window.get());
    }
};
// The deleter registered by page_widgets_of refers to this variable itself and nulls it, so the
// next use builds a new record.
rtype_widgets* widgets = nullptr;

}  // namespace

rtype_question::rtype_question(const char* next, const char* prev, const char* exit, const char* prompt,
                               const char* name, int type)
    : prompt_(prompt != nullptr ? prompt : "")
{
    set_name(name);
    set_type(type);
    set_button_labels(next, prev, exit);
    // The result can be ignored: without an active display nothing is built, and show() asks
    // again.
    page_widgets_of(widgets);
}

rtype_question::~rtype_question() = default;

int rtype_question::set_name(const char* name)
{
    // Null and "" differ here: null leaves no name, so get_name() answers null, while "" is kept
    // as an empty name. The field shows both as empty.
    if (name != nullptr)
        name_ = name;
    else
        name_.reset();
    return 0;
}

int rtype_question::set_type(int type)
{
    type_ = type;
    return 0;
}

int rtype_question::show()
{
    rtype_widgets* w = page_widgets_of(widgets);
    // mainwinret is set as well as returned, because the sequencer reads that word and not the
    // result of show().
    if (w == nullptr)
        return mainwinret = RESULT_EXIT;
    // The shared widgets still hold what the last run left, perhaps another instance's, so labels,
    // prompt, name and type are all loaded before each run.
    apply_button_labels(w->next.get(), w->prev.get(), w->cancel.get());
    w->prompt->set_text(prompt_.c_str());
    w->name->set_text(name_ ? name_->c_str() : "", 0);
    w->type->select_id(type_);
    kTLW* window = w->frame.window.get();
    window->set_title(kmsg::rtype_title);
    const int r = run_modal(window, w->next.get());
    if (r == RESULT_NEXT || r == RESULT_PREV) {
        // From here on there is a name: a page started with null comes back with at least "".
        name_ = w->name->get_edit_buffer();
        type_ = w->type->get_current_id();
    }
    return r;
}
