// The page base, the page window callback and the pages' help window.
#include "pages/question.h"

#include <cstdlib>
#include <vector>

#include "base/base.h"
#include "pages/page_window.h"
#include "toolkit/display.h"
#include "toolkit/window.h"
#include "widgets/button.h"
#include "widgets/help.h"

// Holds what all pages share: the two result words, the run loop, the labels and the help window.
// run_modal opens a window and wait_until_done feeds it keys; window_callback, reached while a key
// is dispatched, sets mainwinret and page_done, which stops the loop and supplies the result.
// Shared widgets register a deleter when they are built, and forget_page_widgets runs these.
int page_done = 0;
int mainwinret = 0;

namespace {

khelp* pages_help = nullptr;

std::vector<std::function<void()>>& forgetters()
{
    // Inside the function the list exists by the first registration, even one made while another
    // file's globals are still being constructed.
    static std::vector<std::function<void()>> list;
    return list;
}

}  // namespace

int is_page_ending_id(int id)
{
    return (id >= 400 && id <= 413) || (id >= 416 && id <= 420);
}

void on_forget_page_widgets(std::function<void()> forget)
{
    forgetters().push_back(std::move(forget));
}

void forget_page_widgets()
{
    auto& list = forgetters();
    while (!list.empty()) {
        // Moved out and popped before the call, so the list is consistent if the callback
        // registers another entry; that one would run next.
        std::function<void()> forget = std::move(list.back());
        list.pop_back();
        forget();
    }
}

void question::label_text::assign(const char* t)
{
    set = t != nullptr && t[0] != '\0';
    text = set ? t : "";
}

question::question(int)
{
    set_button_labels("Next", "Prev", "Exit");
    init_base_config(nullptr);
    // Tested at each construction, so a page made before the display is active leaves the help
    // window to a later one. As this is the base constructor, it runs before a derived constructor
    // builds its widgets, whose frame asks for the help window just once.
    if (pages_help == nullptr && !base_cfg.VORNSYS.empty() && k_state.display_active) {
        const std::string path = base_cfg.VORNSYS + "/help/question.hlp";
        k_push_colors(k_state.popup_colors);
        pages_help = new khelp(path.c_str());
        k_pop_colors();
        on_forget_page_widgets([] {
            delete pages_help;
            pages_help = nullptr;
        });
    }
}

question::~question() = default;

int question::set_context(intptr_t context0, intptr_t context1)
{
    context0_ = context0;
    context1_ = context1;
    return 0;
}

int question::set_next_label(const char* text)
{
    next_.assign(text);
    return 0;
}

int question::set_prev_label(const char* text)
{
    prev_.assign(text);
    return 0;
}

int question::set_exit_label(const char* text)
{
    exit_.assign(text);
    return 0;
}

int question::set_button_labels(const char* next, const char* prev, const char* exit)
{
    next_.assign(next);
    prev_.assign(prev);
    exit_.assign(exit);
    return 0;
}

const char* question::get_next_label() const
{
    return next_.get();
}

const char* question::get_prev_label() const
{
    return prev_.get();
}

const char* question::get_exit_label() const
{
    return exit_.get();
}

int question::apply_button_labels(button* next, button* prev, button* exit)
{
    const std::pair<button*, const label_text*> buttons[] = {{next, &next_}, {prev, &prev_}, {exit, &exit_}};
    for (const auto& [b, text] : buttons) {
        if (b == nullptr)
            continue;
        if (text->set) {
            b->set_label(text->text.c_str());
            b->show();
        } else {
            b->hide();
        }
    }
    return 0;
}

void question::wait_until_done()
{
    // A value left at 1 by an earlier run would end the loop before a key is read.
    page_done = 0;
    while (!page_done)
        last_result_ = k_display.current->wait_key();
}

int question::run_modal(kTLW* window, kwidget* first_focus)
{
    open_page_window(window);
    window->set_focus(first_focus);
    wait_until_done();
    close_page_window(window);
    return mainwinret;
}

khelp* question::help_window()
{
    return pages_help;
}

int question::window_callback(kwindow*, kevent* event)
{
    const int c = event->mod0;
    // The end of the page is signalled through page_done, not through the return value: the answer
    // is -1, as for a command not known here.
    if (is_page_ending_id(c)) {
        page_done = 1;
        mainwinret = c;
        return -1;
    }
    // The command is turned into 417, so callers see one result whether the command or that id
    // ended the page.
    if (c == CMD_DELETE) {
        page_done = 1;
        mainwinret = RESULT_DELETE;
        return 0;
    }
    if (c == CMD_EXIT) {
        if (k_display.current != nullptr)
            k_display.current->shutdown();
        // exit() does not unwind the run loops on the stack, so the display has to be shut down
        // before it.
        exit(0);
    }
    return -1;
}
