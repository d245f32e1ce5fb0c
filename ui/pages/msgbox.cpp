// The message boxes.
#include "pages/msgbox.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "pages/question.h"
#include "toolkit/display.h"
#include "toolkit/grid.h"
#include "toolkit/messages.h"
#include "toolkit/tlw.h"
#include "widgets/button.h"
#include "widgets/label.h"

namespace {

// Shows messages, busy notes and OK/Cancel questions, either in windows or, while no display is
// active, as plain lines on standard output answered from standard input. Each kind of box has one
// static widget set, filled in again at every call. The message and selection boxes wait in a loop
// until their command handler changes a file-level variable; the busy box returns at once and
// stays up until it is called with null.
constexpr size_t MESSAGE_MAX = 2000;    // bytes of a formatted message, NUL included
constexpr size_t CENTRED_MAX = 512;     // bytes of the centred text of a box
constexpr size_t ANSWER_MAX = 500;      // characters of an answer line that count

int message_done = 0;
int selection_choice = 0;  // 0 none, 1 OK, 2 CANCEL

// Takes only command 1, the number given to the OK button; -1 leaves other commands untaken.
int message_command(kwindow*, kevent* event)
{
    if (event->mod0 != 1)
        return -1;
    message_done = 1;
    return 0;
}

int status_command(kwindow*, kevent*)
{
    return 0;  // every command is taken and ignored
}

// Records which button was pressed and leaves the closing of the window to the loop in
// ask_ok_cancel. 1001 and 1002 must match the numbers given to the buttons below.
int selection_command(kwindow*, kevent* event)
{
    switch (event->mod0) {
    case 1001:
        selection_choice = 1;
        return 0;
    case 1002:
        selection_choice = 2;
        return 0;
    default:
        return -1;
    }
}

struct message_widgets {
    std::unique_ptr<kTLW> window = std::make_unique<kTLW>(message_command, KPoint(50, 9));
    KRegion* in = window->get_interior();
    std::unique_ptr<label> text =
        std::make_unique<label>(window.get(), "", 0, Align("t+1b-1lr", {in->get_ul(), in->get_lr(), in->get_ul(), in->get_lr()}));
    std::unique_ptr<button> ok =
        std::make_unique<button>(window.get(), kmsg::msg_ok_button, 1, Align("bH", {in->get_lr(), in}));
};
message_widgets* message = nullptr;

struct status_widgets {
    std::unique_ptr<kTLW> window = std::make_unique<kTLW>(status_command, KPoint(60, 5));
    KRegion* in = window->get_interior();
    std::unique_ptr<label> text =
        std::make_unique<label>(window.get(), " ", 100, Align("tHb", {in->get_ul(), in, in->get_lr()}));
    // shown tells a first call from a change of text, and saved_focus holds the widget that had
    // the focus before the box came up.
    int shown = 0;
    kwidget* saved_focus = nullptr;

    // A text wider than the box is wrapped into it, not centred over its
    // sides.
    status_widgets() { text->set_wrap(in->width(), in->height()); }
};
status_widgets* status = nullptr;

struct selection_widgets {
    std::unique_ptr<kTLW> window = std::make_unique<kTLW>(selection_command, KPoint(50, 13));
    KRegion* in = window->get_interior();
    std::unique_ptr<gridwin> grid = std::make_unique<gridwin>(window.get(), 1000, Align());
    std::unique_ptr<label> text = std::make_unique<label>(
        window.get(), kmsg::select_question, 0, Align("t+1lrb+7", {in->get_ul(), in->get_ul(), in->get_lr(), in->get_ul()}));
    std::unique_ptr<button> ok = std::make_unique<button>(grid.get(), kmsg::select_ok, 1001,
                                                          Align("l+3t+2", {in->get_ul(), text->get_region()->get_lr()}));
    std::unique_ptr<button> cancel = std::make_unique<button>(
        grid.get(), kmsg::select_cancel, 1002, Align("r-3t+2", {in->get_lr(), text->get_region()->get_lr()}));

    selection_widgets()
    {
        window->set_title(kmsg::select_title);
        window->set_help_topic(10);
        text->set_flags(15);
    }
};
selection_widgets* selection = nullptr;

// One answer line of standard input: false at its end with nothing read.
// Only the first ANSWER_MAX characters are kept; the rest of the line is
// read and dropped, so it never counts as the next answer.
bool read_answer(std::string* answer)
{
    answer->clear();
    // An int, since EOF must stay distinct from every character value.
    int c;
    bool any = false;
    while ((c = getchar()) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (answer->size() < ANSWER_MAX)
            answer->push_back(static_cast<char>(c));
    }
    // A blank line counts as an answer, and so does a last line without a newline; only an
    // immediate end of input gives false.
    return any;
}

// Text beyond 1999 bytes is cut off. The caller starts and ends args, which can't be read again
// after this call.
std::string format_message(const char* format, va_list args)
{
    char buffer[MESSAGE_MAX];
    vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

// The message split at its first newline.
void split_message(const std::string& text, std::string* first, std::string* rest)
{
    // Only the first newline splits: "a\nb\nc" gives "a" and "b\nc". Without one, substr takes the
    // whole text and rest is empty.
    const size_t nl = text.find('\n');
    *first = text.substr(0, nl);
    *rest = nl == std::string::npos ? "" : text.substr(nl + 1);
}

// Without a display only the part before the first newline is printed, and the call waits for one
// line or the end of input. On the display both parts are shown until OK is pressed.
int message_box(const std::string& text)
{
    std::string first, rest;
    split_message(text, &first, &rest);
    if (!k_state.display_active) {
        printf(kmsg::msg_continue, first.c_str());
        fflush(stdout);
        std::string answer;
        read_answer(&answer);
        return 0;
    }
    message_widgets* w = page_widgets_of(message);
    w->ok->set_status_text(nullptr);
    char centred[CENTRED_MAX];
    snprintf(centred, sizeof centred, kmsg::msg_centred, first.c_str(), rest.c_str());
    w->text->set_text(centred);
    w->text->set_flags(7);
    w->ok->set_help_topic(10);
    w->ok->set_help_subtopic(0);
    kTLW* window = w->window.get();
    window->child_hidden(window);
    window->show();
    window->become_modal();
    window->child_hidden(window);
    k_focus(k_focus_ring(), w->ok.get(), nullptr);
    // Cleared before the wait, or the OK of an earlier message would end this one at once.
    message_done = 0;
    while (!message_done)
        k_display.current->wait_key();
    window->end_modal();
    window->hide();
    k_display.current->repaint();
    return 0;
}

}  // namespace

int show_message(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = format_message(format, args);
    va_end(args);
    return message_box(text);
}

// Formats the caller's text, splits it and builds a second message from the parts: "Open
// failed\nno medium" keeps "Open failed" as its first part and puts "no medium" after the details
// heading.
int show_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = format_message(format, args);
    va_end(args);
    std::string first, rest;
    split_message(text, &first, &rest);
    const std::string details =
        text.find('\n') != std::string::npos ? std::string(kmsg::msg_details) + rest : kmsg::msg_no_details;
    // The parts go in as arguments, not as the format, so a percent sign in them is not taken for
    // a conversion.
    return show_message(kmsg::msg_with_details, first.c_str(), details.c_str());
}

// In the plain mode a text is printed and a line awaited, and null does nothing. On the display
// the call never waits for a key.
int show_busy_message(const char* text)
{
    if (!k_state.display_active) {
        if (text == nullptr)
            return 0;
        printf(kmsg::msg_busy_line, text);
        fflush(stdout);
        std::string answer;
        read_answer(&answer);
        return 0;
    }
    status_widgets* w = page_widgets_of(status);
    kTLW* window = w->window.get();
    if (text == nullptr) {
        window->hide();
        w->shown = 0;
        // A repeated null call finds no saved focus and leaves the current one alone.
        if (w->saved_focus != nullptr) {
            w->saved_focus->set_focus(w->saved_focus);
            w->saved_focus = nullptr;
        }
        return 0;
    }
    w->text->set_text(text);
    // The focus is saved only when the box first appears; later texts for the same box must not
    // replace the widget to return to.
    if (!w->shown) {
        w->saved_focus = k_state.focus_widget;
        window->show();
        w->shown = 1;
    }
    window->child_hidden(window);
    k_display.current->refresh();
    return 0;
}

// Fills the selection pointer without showing anything; ask_ok_cancel relies on this before it
// reads selection.
int ask_are_you_sure()
{
    page_widgets_of(selection);
    return 0;
}

// Returns 0 for OK and 1 for Cancel in both modes. Null labels fall back to the defaults and a
// null text to an empty one.
int ask_ok_cancel(const char* text, const char* ok_label, const char* cancel_label)
{
    const char* ok = ok_label != nullptr ? ok_label : kmsg::select_ok_default;
    const char* cancel = cancel_label != nullptr ? cancel_label : kmsg::select_cancel_default;
    const char* question_text = text != nullptr ? text : "";
    if (!k_state.display_active) {
        std::string answer;
        for (;;) {
            printf(kmsg::select_plain, question_text, ok, cancel);
            fflush(stdout);
            // The end of input counts as Cancel; asking again would loop forever. An empty line
            // matches neither letter and repeats the question.
            if (!read_answer(&answer))
                return 1;
            if (answer[0] == 'Y' || answer[0] == 'y')
                return 0;
            if (answer[0] == 'N' || answer[0] == 'n')
                return 1;
        }
    }
    ask_are_you_sure();
    selection_widgets* w = selection;
    w->text->set_text(question_text);
    w->ok->set_label(ok);
    w->cancel->set_label(cancel);
    // Side by side between the margins when both fit, else Cancel a row
    // lower: long labels must not stand on each other.
    const bool side_by_side =
        w->ok->get_region()->width() + w->cancel->get_region()->width() + 1 <= w->in->width() - 6;
    // With an inner width of 48 the limit is 42: buttons of 20 and 21 plus the gap of 1 just fit,
    // and one more column moves Cancel down. The alignment is set either way, since the last
    // question may have left the other one.
    if (auto* managed = dynamic_cast<KManagedRegion*>(w->cancel->get_region()))
        managed->set_align(
            Align(side_by_side ? "r-3t+2" : "r-3t+3", {w->in->get_lr(), w->text->get_region()->get_lr()}));
    k_advance_layout();
    kTLW* window = w->window.get();
    window->set_help_subtopic(0);
    window->set_caption(nullptr, 0);
    window->show();
    window->become_modal();
    window->child_hidden(window);
    k_focus(k_focus_ring(), w->grid.get(), nullptr);
    // Reset before the wait so that the choice made for an earlier question can't answer this one.
    selection_choice = 0;
    while (selection_choice == 0)
        k_display.current->wait_key();
    window->end_modal();
    window->hide();
    k_display.current->repaint();
    return selection_choice == 1 ? 0 : 1;
}
