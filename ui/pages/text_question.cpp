// The text page.
#include "pages/text_question.h"

#include <cstring>

#include "pages/page_window.h"
#include "toolkit/display.h"
#include "toolkit/messages.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/textbox.h"

namespace {

// Runs the one-line text page on widgets that belong to the file rather than to a question object.
// The constructor stores the texts and asks for the widgets; show() loads the stored texts into
// them, waits for a result and copies the edited text back. As one widgets pointer serves every
// text question, show() sets prompt, value, filter, title and buttons anew before it opens the
// window.
constexpr int FIELD_SIZE = 500;

// Members are built in the order written and lean on earlier ones: frame gives the window, the
// region of prompt gives below_prompt, and field is anchored to below_prompt. Moving one above
// what it uses would read an unbuilt member.
struct text_widgets {
    page_frame frame{"text_question", 80, 10, 4};
    std::unique_ptr<gridwin> grid = vertical_grid();
    std::unique_ptr<label> prompt =
        std::make_unique<label>(frame.window.get(), kmsg::page_label, 1000, Align("tl", {frame.ul, frame.ul}));
    KProxyPoint below_prompt{KProxyPoint::LOWER_RIGHT, prompt->get_region()};
    std::unique_ptr<textbox> field = std::make_unique<textbox>(frame.window.get(), FIELD_SIZE, 50,
                                                               Align("t+1lr", {&below_prompt, frame.ul, frame.lr}));
    page_buttons buttons{grid.get(), frame, kmsg::page_next, kmsg::page_prev, kmsg::page_cancel};
    std::string title;

    text_widgets()
    {
        for (button* b : {buttons.next.get(), buttons.prev.get(), buttons.exit.get()})
            b->set_callback(type_into_field);
    }
    // The page asks for one text: a character typed while a button has
    // the focus belongs in the field (typed on Next it would be lost, and
    // Next would take the text shown before). The blank stays a key of the
    // grid.
    static int type_into_field(kwidget* w, kevent* event);

    // Called while the members are still being built, so it may use frame but nothing declared
    // after grid.
    std::unique_ptr<gridwin> vertical_grid()
    {
        auto g = std::make_unique<gridwin>(frame.window.get(), 600, Align());
        g->set_vertical(1);
        return g;
    }
};
text_widgets* widgets = nullptr;

int text_widgets::type_into_field(kwidget* w, kevent* event)
{
    const int32_t key = event->mod0;
    // Codes 33 to 126 and 128 to 255 go on to the field: "a" (97) passes, while the blank (32) and
    // F6 (417) get -1.
    if (event->type != EV_KEY || key <= 32 || key == 127 || key > 255 || widgets == nullptr)
        return -1;
    textbox* field = widgets->field.get();
    if (field->set_focus(field) != 0)
        return -1;
    // The result of this delivery is dropped, so the key counts as handled even if the field's
    // filter refuses it.
    kevent typed(EV_KEY, field, key);
    field->get_toplevel()->deliver(&typed);
    return 0;
}

bool blank(const char* text)
{
    // strspn gives the length of the leading white space: for two blanks it is 2 and text[2] is
    // the end, so blank; for " a" it is 1 and text[1] is "a", so not. An empty text is blank too.
    return text[strspn(text, " \t\n\v\f\r")] == '\0';
}

}  // namespace

text_question::text_question(const char* next, const char* prev, const char* exit, const char* prompt,
                             const char* accepted, const char* value, const char* title)
    : prompt_(prompt != nullptr ? prompt : ""), value_(value != nullptr ? value : ""),
      title_(title != nullptr ? title : "")
{
    set_button_labels(next, prev, exit);
    // Without a set accepted_ stays unset, which differs from an empty string: only then does
    // show() pass null as the filter.
    if (accepted != nullptr)
        accepted_ = accepted;
    page_widgets_of(widgets);
}

text_question::~text_question() = default;

const char* text_question::set_text(const char* text)
{
    value_ = text != nullptr ? text : "";
    return value_.c_str();
}

int text_question::set_allow_empty(int flag)
{
    allow_empty_ = flag;
    return 0;
}

int text_question::show()
{
    text_widgets* w = page_widgets_of(widgets);
    if (w == nullptr)
        return mainwinret = RESULT_EXIT;
    w->buttons.apply(*this);
    w->prompt->set_text(prompt_.c_str());
    w->field->set_text(value_.c_str(), 0);
    w->field->set_filter(accepted_ ? accepted_->c_str() : nullptr);
    w->title = title_;
    kTLW* window = w->frame.window.get();
    window->set_title(w->title.c_str());
    window->show();
    window->become_modal();

    int r;
    for (;;) {
        // Worked out again on each pass, so a Next refused below comes back here and moves the
        // focus to the field.
        const bool refuse_blank = !allow_empty_ && blank(w->field->get_edit_buffer());
        window->set_focus(refuse_blank ? static_cast<kwidget*>(w->field.get()) : w->buttons.next.get());
        wait_until_done();
        r = mainwinret;
        if (r == RESULT_NEXT && !allow_empty_ && blank(w->field->get_edit_buffer()))
            continue;
        // Prev stores even a blank text, since the test above covers Next only. A result other
        // than Next, Prev or Exit falls through and the wait starts again.
        if (r == RESULT_NEXT || r == RESULT_PREV) {
            value_ = w->field->get_edit_buffer();
            break;
        }
        if (r == RESULT_EXIT)
            break;
    }
    close_page_window(window);
    return r;
}
