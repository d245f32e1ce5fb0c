// The TapeAlert page.
#include "pages/ta_question.h"

#include <unistd.h>

#include <cstdlib>

#include "base/base.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "config/vorn_vars.h"
#include "resource/resource.h"
#include "runner/unicmd.h"
#include "toolkit/display.h"
#include "toolkit/messages.h"
#include "widgets/textwin.h"

namespace {

// Fetches a resource's TapeAlert messages by running a command for its machine, and shows them in
// a text window shared by all instances. load() leaves the messages in text_, and show() displays
// and then clears them, so a later load asks the device's machine again. The run ends through a
// flag lent to the window, not through page_done.
struct tapealert_widgets {
    std::unique_ptr<ktextwin> window = std::make_unique<ktextwin>();
    std::string shown;
};
tapealert_widgets* widgets = nullptr;

// A reply value without its leading double quote; null stays null.
const char* unquoted(const char* value)
{
    return value != nullptr && value[0] == '"' ? value + 1 : value;
}

const char* machine_of(const resource* r)
{
    const char* machine = r->get_machine();
    return machine != nullptr && machine[0] != '\0' ? machine : "localhost";
}

const char* name_of(const resource* r)
{
    return r->get_name() != nullptr ? r->get_name() : "";
}

// The messages as shown: each backslash-n pair a blank and a newline, a
// closing double quote removed.
std::string message_lines(std::string text)
{
    // Two characters replace two, so the length stays the same and the search goes on behind the
    // pair: found at 5, it resumes at 7.
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 2)) {
        text[at] = ' ';
        text[at + 1] = '\n';
    }
    if (!text.empty() && text.back() == '"')
        text.pop_back();
    return text;
}

}  // namespace

ta_question::ta_question(void* owner, resource* r, int skip_when_empty, const char* label)
    : owner_(owner), label_(label != nullptr ? label : ""), skip_when_empty_(skip_when_empty)
{
    page_widgets_of(widgets);
    load(r);
}

ta_question::~ta_question() = default;

int ta_question::load(resource* r)
{
    // Refused only when neither the real nor the effective user is root; the resource and text
    // held so far stay as they are.
    if (getuid() != 0 && geteuid() != 0)
        return -1;
    if (r == nullptr) {
        resource_ = nullptr;
        return -1;
    }
    // Text belongs to one resource, compared by pointer. For the same one, text not yet shown is
    // kept and 1 is answered without running the command again.
    if (r != resource_)
        text_.reset();
    resource_ = r;
    if (text_)
        return 1;

    init_base_config(nullptr);
    const char* machine = machine_of(r);
    vorn_vars* vars = vorn_vars::get_vorn_vars(machine);
    const char* bin = vars != nullptr ? vars->get_vornbin() : nullptr;
    // Copied into a string because bin was obtained from vars, which is released just below.
    const std::string program = bin != nullptr ? std::string(bin) + "/vorn.tape" : "";
    if (vars != nullptr)
        pconfig::free_pconfig(vars);
    if (program.empty())
        return -1;
    // Machine and name are quoted as a single word: localhost and a resource dev1 give the one
    // argument localhost:dev1 after -V.
    const std::string command =
        shell_word(program) + " -terse -V " + shell_word(std::string(machine) + ":" + name_of(r));

    unicmd cmd;
    if (cmd.run(machine, command) != 0)
        return -1;
    cmd.retrieve_env();
    const char* support = unquoted(cmd.get_env("VT_TAPEALERT"));
    // A missing reply counts as 0. With the leading quote gone, atoi stops at the closing one, so
    // "1" in quotes reads as 1.
    if (atoi(support != nullptr ? support : "0") == 0) {
        text_ = kmsg::ta_unsupported;
        cmd.wait();
        return 0;
    }
    const char* value = unquoted(cmd.get_env("VT_TAPEALERT_TEXT"));
    // No messages is still a success: text_ stays unset and show() decides between skipping and a
    // notice.
    if (value == nullptr || value[0] == '\0' || value[0] == '\n') {
        cmd.wait();
        return 0;
    }
    // Copied before wait(), so nothing below depends on the pointer obtained from cmd.
    std::string text = value;
    cmd.wait();
    text = message_lines(std::move(text));
    // A reply of just two double quotes gets past the test above as one quote and becomes empty in
    // message_lines, so it is checked again.
    if (!text.empty())
        text_ = std::move(text);
    return 0;
}

int ta_question::show()
{
    tapealert_widgets* w = page_widgets_of(widgets);
    if (!text_) {
        if (skip_when_empty_)
            return RESULT_NEXT;
        text_ = resource_ != nullptr ? kmsg::ta_none_queued : kmsg::ta_no_resource;
    }
    if (w == nullptr) {
        // Without a display the text is dropped unseen, and the page counts as passed.
        text_.reset();
        return RESULT_NEXT;
    }
    if (resource_ != nullptr) {
        // Composed in the shared record, so the string passed to the window outlives this call.
        w->shown = format_text(kmsg::ta_heading, machine_of(resource_), name_of(resource_)) + *text_;
    } else {
        w->shown = *text_;
    }
    int done = 0;
    w->window->set_done_flag(&done);
    w->window->show_text(w->shown.c_str());
    while (!done)
        last_result_ = k_display.current->wait_key();
    // done is a local variable, so the window must give up its address before this function
    // returns.
    w->window->set_done_flag(nullptr);
    text_.reset();
    return RESULT_NEXT;
}
