// The resource dialog.
#include "dialogs/resmgr_question.h"

#include <cstdio>
#include <cstring>

#include "dialogs/auto_assoc.h"
#include "dialogs/dialog_form.h"
#include "dialogs/resource_pages.h"
#include "dialogs/resource_texts.h"
#include "dialogs/selection.h"
#include "pages/ffr_question.h"
#include "pages/infoquestion.h"
#include "pages/msgbox.h"
#include "pages/page_window.h"
#include "pages/rtype_question.h"
#include "resource/resource.h"
#include "toolkit/event.h"
#include "toolkit/tlw.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/textbox.h"

namespace {

// Edits one resource, or a new one when none was given, in a window whose fields are split among
// three page objects. show() loads the pages from the record, and on Next writes them back,
// validates the record and saves it if the mode says so; a problem or a failed save leads back to
// the window. The device test and the association dialog are side trips that return to the same
// loop. Window and pages are shared by all instances, so each run loads them anew.
constexpr size_t MESSAGE_WIDTH = 500;
constexpr int RESULT_ASSOC = 411;

struct resource_dialog_pages {
    rtype_question name_and_type{nullptr, nullptr, nullptr, resmsg::new_prompt, "", 0};
    resource_question1 page1;
    resource_question2 page2;
    resource_question3 page3;
    ffr_question test{"", 0};
    auto_assoc assoc;
};
resource_dialog_pages* pages = nullptr;

bool empty(const char* text)
{
    return text == nullptr || *text == '\0';
}

// The volume size field's hint of CD and DVD sizes while it has the focus.
int volume_hint_callback(kwidget*, kevent* event)
{
    // When the field gains focus without a hint to offer, the message line is left as it is.
    if (event->type == EV_LOSEFOCUS)
        resmgr_question::set_message("");
    else if (event->type == EV_GETFOCUS)
        if (const char* hint = resource_question3::volume_hint())
            resmgr_question::set_message(hint);
    return -1;
}

}  // namespace

resmgr_question::resmgr_question(resource* r, int commit_mode, const char* next, const char* prev, const char* exit)
    : pcui_question(0, commit_mode, 0), resource_(r)
{
    set_button_labels(next, prev, exit);
    if (resource_form* w = the_resource_form())
        w->volsz->set_callback(volume_hint_callback);
    shared_pages_of(pages);
}

resmgr_question::~resmgr_question() = default;

void resmgr_question::set_message(const char* text)
{
    resource_form* w = the_resource_form();
    if (w == nullptr)
        return;
    std::string line = text != nullptr ? text : "";
    // Blanks fill the line to 500 characters, so a short text also covers a longer one shown
    // before: a 40-character hint gets 460 blanks. Longer texts are not cut.
    if (line.size() < MESSAGE_WIDTH)
        line.append(MESSAGE_WIDTH - line.size(), ' ');
    w->message->set_text(line.c_str());
    w->message->draw();
}

// Gathers every problem instead of stopping at the first, so one notice shows them all; an empty
// result means the record is acceptable. It reads the record, not the fields, so the pages must
// have been written back first.
std::string resmgr_question::validate(resource* r)
{
    const int type = r->get_rtype();
    // Relies on the numeric order of the type constants: each type from RTYPE_TAPE to RTYPE_DVD
    // counts as a drive, so a type added between them gets the drive checks.
    const bool drive = type >= RTYPE_TAPE && type <= RTYPE_DVD;
    const bool disc = type == RTYPE_CDROM || type == RTYPE_DVD;
    std::string text;
    if (drive && empty(r->get_dnode()))
        text += resmsg::no_dnode;
    if (drive && r->get_eblk() == 0)
        text += resmsg::no_eblk;
    if (type == RTYPE_CHANGER && empty(r->get_cnode()))
        text += resmsg::no_cnode;
    if (type == RTYPE_TAPE && r->get_appendable() == 1 && empty(r->get_nrnode()))
        text += resmsg::no_nrnode;
    if (disc && empty(r->get_mnode()))
        text += resmsg::no_mnode;
    // "/mnt" and "/mnt/cdrom" are refused, while "/mntcd" passes because the slash is part of the
    // second comparison.
    if (disc && !empty(r->get_mnode()) &&
        (strcmp(r->get_mnode(), "/mnt") == 0 || strncmp(r->get_mnode(), "/mnt/", 5) == 0))
        text += resmsg::mnode_directory;
    if (empty(r->get_desc()))
        text += resmsg::no_desc;
    return text;
}

int resmgr_question::manual_check()
{
    resource_dialog_pages& p = shared_pages_of(pages);
    const char* device = p.page2.get_dnode();
    p.test.set_device(device != nullptr ? device : "");
    // Page 3 counts 512-byte blocks, the test kilobytes.
    p.test.set_block_size(p.page3.get_block_size() / 2);
    if (p.test.show() == RESULT_NEXT) {
        p.page2.set_locth(p.test.get_threshold());
        p.page3.set_block_size(p.test.get_block_size() * 2);
    }
    return 0;
}

int resmgr_question::show()
{
    resource_dialog_pages& p = shared_pages_of(pages);
    resource_form* w = the_resource_form();
    if (w == nullptr)
        return mainwinret = RESULT_EXIT;
    created_ = 0;
    if (resource_ == nullptr) {
        resource* fresh = resource::create_new_resource(get_machine(), RTYPE_TAPE);
        if (fresh == nullptr)
            return mainwinret = RESULT_EXIT;
        p.name_and_type.set_name(fresh->get_name());
        p.name_and_type.set_type(RTYPE_TAPE);
        p.name_and_type.set_button_labels(get_next_label(), get_prev_label(), get_exit_label());
        const int r = p.name_and_type.show();
        if (r != RESULT_NEXT)
            return mainwinret = r;
        fresh->set_name(p.name_and_type.get_name() != nullptr ? p.name_and_type.get_name() : "");
        // set_rtype applies the defaults of the type.
        fresh->set_rtype(p.name_and_type.get_type());
        // Set after the type, whose defaults could otherwise replace it.
        fresh->set_iface(IFACE_OTHER);
        resource_ = fresh;
        created_ = 1;
    }
    resource* r = resource_;
    // A changer has no page 3. Loading and saving go by this one flag, so the page never writes
    // values of an earlier resource into a changer.
    const bool changer = r->get_rtype() == RTYPE_CHANGER;
    p.page1.load(r);
    p.page2.load(r);
    if (!changer)
        p.page3.load(r);
    set_message("");
    w->form->buttons.apply(*this);

    kTLW* window = w->window();
    kwidget* first_focus = existing_ ? static_cast<kwidget*>(w->form->buttons.next.get()) : w->name;
    // Tells whether the window is still on screen: after the device test it only has to become
    // modal again, after any other result it is opened anew.
    bool shown = false;
    int result;
    for (;;) {
        if (!shown)
            open_page_window(window);
        else
            window->become_modal();
        shown = true;
        if (first_focus != nullptr)
            window->set_focus(first_focus);
        // Only the first pass places the focus; later passes leave it alone.
        first_focus = nullptr;
        wait_until_done();
        // The pages opened below run their own waits and may change mainwinret, so the result is
        // held here and put back at the end.
        result = mainwinret;
        // The test page runs over the window, which stays visible.
        if (result == resource_form::MANUAL_CHECK) {
            window->end_modal();
        } else {
            close_page_window(window);
            shown = false;
        }
        if (result == RESULT_NEXT) {
            p.page1.save_to(r);
            p.page2.save_to(r);
            if (!changer)
                p.page3.save_to(r);
            // The values are already in the record object at this point. If they are refused they
            // stay there unsaved, and the window comes up again for correction.
            const std::string problems = validate(r);
            if (!problems.empty()) {
                infoquestion page(problems.c_str(), nullptr, nullptr, resmsg::correct_problems);
                page.show();
                continue;
            }
            if (get_mode() == 2) {
                const int status = r->save();
                // A failed save is reported with the record's id and status, and the loop
                // continues, so the user can try again or leave.
                if (status != 0) {
                    show_error(resmsg::save_failed, r->get_id().c_str(), status);
                    continue;
                }
            }
            break;
        }
        // Leaves without writing the pages back, so fields changed since the last Next are
        // dropped.
        if (result == RESULT_PREV || result == RESULT_EXIT)
            break;
        if (result == resource_form::MANUAL_CHECK) {
            manual_check();
        } else if (result == RESULT_ASSOC) {
            p.assoc.set_machine(get_machine());
            // The association dialog is shared, so the unused role is set to null; otherwise it
            // could keep the resource of an earlier run.
            if (changer) {
                p.assoc.set_changer(r);
                p.assoc.set_drive(nullptr);
            } else {
                p.assoc.set_drive(r);
                p.assoc.set_changer(nullptr);
            }
            if (p.assoc.show() == RESULT_NEXT)
                p.page1.load(r);
        }
    }
    w->form->show_buttons();
    // Gives back only the use of a resource made in this run; one handed in by the caller is not
    // released here.
    if (created_)
        r->release();
    return mainwinret = result;
}
