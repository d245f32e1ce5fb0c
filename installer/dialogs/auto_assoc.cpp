// The changer association.
#include "dialogs/auto_assoc.h"

#include <cstdio>

#include "base/base.h"
#include "base/shellquote.h"
#include "dialogs/dialog_form.h"
#include "dialogs/resource_texts.h"
#include "dialogs/selection.h"
#include "pages/infoquestion.h"
#include "pages/msgbox.h"
#include "pages/page_window.h"
#include "resource/resource.h"
#include "resource/utility.h"
#include "toolkit/display.h"
#include "toolkit/event.h"
#include "toolkit/tlw.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/listbox.h"

namespace {

constexpr int HELP_TOPIC = 18;
constexpr int LABEL_ID = 1000;

// The window's widgets, built once and used again by later dialogs. Members are initialised in the
// order they are declared, so form has to stay first: the initialisers after it and the helpers
// list and at all use it.
struct assoc_widgets {
    dialog_form form{"auto_assoc", 80, 22, HELP_TOPIC};
    // Above the two lists, across the window.
    label* instructions = wrapped(form.caption(0, ""), resmsg::assoc_instructions, 78, 3);
    label* changer_caption = form.caption(4, resmsg::changer_list_caption);
    label* drive_caption = form.caption(4, resmsg::drive_list_caption);
    // 35 columns from column 0 and 26 from column 40, so the lists stand side by side in the
    // 80-column form.
    listbox* changers = list(5, 0, 35, auto_assoc::CHANGER_LIST);
    listbox* drives = list(5, 40, 26, auto_assoc::DRIVE_LIST);
    label* changer_label = form.caption(14, resmsg::auto_changer_caption);
    label* changer_name = at(14, 16);
    label* changer_desc = at(15, 16);
    label* drive_label = at(16, 0);
    label* drive_name = at(16, 16);
    label* drive_desc = at(17, 16);

    assoc_widgets()
    {
        form.window()->set_title(resmsg::assoc_title);
        // Moves this caption to column 40, above the drive list; the changer caption shares its
        // row.
        drive_caption->set_layout(Align("t+4l+40", {form.frame.ul, form.frame.ul}));
        drive_label->set_text(resmsg::dt_element_caption);
        changers->set_callback(auto_assoc::changer_list_callback);
        drives->set_callback(auto_assoc::drive_list_callback);
        // Entries stay in the order they are added, which is element order. Sorted as text, dt10
        // would come before dt2.
        changers->set_unsorted();
        drives->set_unsorted();
    }
    // Builds the layout text from the numbers: row 5, column 0 and width 35 give "z+35+8t+5l+0".
    listbox* list(int row, int column, int width, int id)
    {
        const std::string layout =
            "z+" + std::to_string(width) + "+8t+" + std::to_string(row) + "l+" + std::to_string(column);
        auto* l = new listbox(form.grid.get(), id, Align(layout.c_str(), {form.frame.ul, form.frame.ul}));
        form.adopt(l);
        return l;
    }
    // Returns its label, so that it can stand in a member initialiser.
    static label* wrapped(label* l, const char* text, int32_t columns, int32_t rows)
    {
        l->set_wrap(columns, rows);
        l->set_text(text);
        return l;
    }
    label* at(int row, int column)
    {
        const std::string layout = "t+" + std::to_string(row) + "l+" + std::to_string(column);
        auto* l = new label(form.window(), "", LABEL_ID, Align(layout.c_str(), {form.frame.ul, form.frame.ul}));
        form.adopt(l);
        return l;
    }
};
// One set of widgets for the dialogs of this class. The list callbacks and add_drive test it for
// null before use.
assoc_widgets* widgets = nullptr;

// The dialog whose window is up: the list callbacks act on it.
auto_assoc* running = nullptr;

// A list entry shows a placeholder text where no drive is assigned; that text and an empty name
// both mean no drive.
bool no_drive(const std::string& drive)
{
    return drive.empty() || drive == resmsg::none;
}

// The text after the first '!', else after the first ':', else all.
std::string name_part(const std::string& id)
{
    // A '!' wins even after a ':', so "a:b!c" gives "c".
    size_t at = id.find('!');
    if (at == std::string::npos)
        at = id.find(':');
    return at == std::string::npos ? id : id.substr(at + 1);
}

}  // namespace

auto_assoc::auto_assoc() : pcui_question(0, 2, 0)
{
    // The middle label is null: there is only Next and Exit.
    set_button_labels("Next", nullptr, resmsg::exit);
    page_widgets_of(widgets);
}

auto_assoc::~auto_assoc() = default;

// Removes the part up to the first ':' and then, from what is left, the part up to the first '!':
// "host:x!tape0" gives "tape0". Unlike name_part, it strips both marks in turn.
std::string auto_assoc::bare_name(const std::string& name)
{
    std::string bare = name;
    size_t at = bare.find(':');
    if (at != std::string::npos)
        bare.erase(0, at + 1);
    at = bare.find('!');
    if (at != std::string::npos)
        bare.erase(0, at + 1);
    return bare;
}

// Takes apart a changer list entry of the form changer:element:drive, so "chg:dt0:tape0" gives
// "chg", "dt0" and "tape0". Further colons stay in the drive. The placeholder for no drive comes
// back as an empty string.
void auto_assoc::split_entry(const std::string& text, std::string& changer, std::string& element, std::string& drive)
{
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
    changer = text.substr(0, first);
    // With only one colon, second is npos and the computed length is larger than the text; substr
    // then stops at its end.
    element = first == std::string::npos ? "" : text.substr(first + 1, second - first - 1);
    drive = second == std::string::npos ? "" : text.substr(second + 1);
    if (drive == resmsg::none)
        drive.clear();
}

// Puts a drive into the list of free drives. A name already in the table keeps its index, so a
// detached drive comes back with its old description; an unknown name is appended with the name as
// its description.
void auto_assoc::add_drive(const std::string& name)
{
    if (widgets == nullptr)
        return;
    size_t k = 0;
    while (k < drive_names_.size() && drive_names_[k] != name)
        ++k;
    if (k == drive_names_.size()) {
        drive_names_.push_back(name);
        drive_descs_.push_back(name);
    }
    // The item id is the table index plus 2; show_drive_labels subtracts the 2 again, so both have
    // to change together.
    widgets->drives->add_item(name.c_str(), static_cast<int>(k) + 2);
}

void auto_assoc::show_changer_labels()
{
    const char* text = widgets->changers->get_current_text();
    std::string changer = resmsg::none, desc = resmsg::none;
    if (text != nullptr) {
        std::string element, drive;
        split_entry(text, changer, element, drive);
        // Entries show bare names while the table may hold names with a machine, so the table name
        // is stripped before comparing.
        for (size_t i = 0; i < changer_names_.size(); ++i)
            if (bare_name(changer_names_[i]) == changer)
                desc = changer_descs_[i].empty() ? resmsg::none : changer_descs_[i];
    }
    widgets->changer_name->set_text(changer.c_str());
    widgets->changer_desc->set_text(desc.c_str());
}

void auto_assoc::show_drive_labels()
{
    const int id = widgets->drives->get_current_id();
    // Id 5 stands for index 3. An id below 2 or beyond the table shows the placeholder in both
    // labels.
    const bool known = id >= 2 && static_cast<size_t>(id - 2) < drive_names_.size();
    widgets->drive_name->set_text(known ? drive_names_[id - 2].c_str() : resmsg::none);
    widgets->drive_desc->set_text(known && !drive_descs_[id - 2].empty() ? drive_descs_[id - 2].c_str()
                                                                           : resmsg::none);
}

// The list is only hidden, not emptied: its items are still the free drives that store goes
// through.
void auto_assoc::hide_drive_list()
{
    widgets->drives->hide();
    widgets->drive_caption->hide();
    widgets->drive_label->hide();
    widgets->drive_name->hide();
    widgets->drive_desc->hide();
}

// Refreshes the labels on each event, then acts only on activation or Enter: an empty element gets
// a drive, a filled one gives its drive back. Returns 0 when it has acted, else -1. Being static,
// it finds its dialog through running.
int auto_assoc::changer_list_callback(kwidget*, kevent* event)
{
    auto_assoc* self = running;
    if (self == nullptr || widgets == nullptr)
        return -1;
    self->show_changer_labels();
    if (event->type != EV_ACTIVATE && !(event->type == EV_KEY && event->mod0 == kkey::ret))
        return -1;
    const char* text = widgets->changers->get_current_text();
    if (text == nullptr)
        return -1;
    std::string changer, element, drive;
    split_entry(text, changer, element, drive);
    const std::string empty_element = changer + ":" + element + ":" + resmsg::none;
    if (no_drive(drive)) {
        // The drive list opens unless the dialog was started for one drive that is still to be
        // placed; that drive goes into the element directly, without a choice.
        if (self->drive_ == nullptr || self->single_ == 0) {
            widgets->drives->show();
            widgets->drive_caption->show();
            widgets->drive_label->show();
            widgets->drive_name->show();
            widgets->drive_desc->show();
            self->show_drive_labels();
            widgets->form.window()->set_focus(widgets->drives);
            widgets->form.window()->draw();
            return 0;
        }
        const char* current = widgets->drives->get_current_text();
        if (current != nullptr) {
            // Copied first, because the item this text comes from is removed two lines on.
            const std::string name = current;
            widgets->changers->set_current_text((changer + ":" + element + ":" + name).c_str());
            widgets->drives->remove_item_by_text(name.c_str(), 1);
        }
        widgets->form.window()->set_focus(widgets->form.buttons.next.get());
    } else {
        // The element is emptied and its drive returns to the free drives, so it can be put
        // elsewhere or have its association cleared by store.
        widgets->changers->set_current_text(empty_element.c_str());
        self->add_drive(drive);
        // Detaching the drive the dialog was opened for may be all that was wanted, so the focus
        // moves on to Next.
        if (self->drive_ != nullptr && drive == name_part(self->drive_->get_id()))
            widgets->form.window()->set_focus(widgets->form.buttons.next.get());
    }
    // From here on the given drive is no longer placed automatically; the next empty element opens
    // the drive list.
    self->single_ = 0;
    widgets->form.window()->draw();
    return 0;
}

// Puts the chosen drive into the current element of the changer list. The list is shown only while
// a drive is being picked, so events that arrive while it is hidden are ignored.
int auto_assoc::drive_list_callback(kwidget*, kevent* event)
{
    auto_assoc* self = running;
    if (self == nullptr || widgets == nullptr || !widgets->drives->is_shown())
        return -1;
    self->show_drive_labels();
    kTLW* window = widgets->form.window();
    if (event->type == EV_LOSEFOCUS) {
        // Hiding the list and moving the focus can themselves make it lose the focus and lead back
        // here; the flag keeps that nested call from doing the work again.
        if (self->moving_focus_)
            return -1;
        self->moving_focus_ = true;
        // Leaving the list without a choice closes it and changes no element.
        self->hide_drive_list();
        window->set_focus(widgets->changers);
        self->moving_focus_ = false;
        return 0;
    }
    if (event->type != EV_ACTIVATE && !(event->type == EV_KEY && event->mod0 == kkey::ret))
        return -1;
    const char* current = widgets->drives->get_current_text();
    const char* element_text = widgets->changers->get_current_text();
    self->moving_focus_ = true;
    if (current != nullptr && !no_drive(current) && element_text != nullptr) {
        std::string changer, element, drive;
        split_entry(element_text, changer, element, drive);
        const std::string name = current;
        widgets->changers->set_current_text((changer + ":" + element + ":" + name).c_str());
        // An assigned drive leaves the free list, so that it cannot be put into a second element.
        widgets->drives->remove_item_by_text(name.c_str(), 1);
        self->hide_drive_list();
        window->set_focus(widgets->form.buttons.next.get());
    } else {
        // With no usable drive chosen, the element keeps its text and the focus goes back to the
        // changers.
        self->hide_drive_list();
        window->set_focus(widgets->changers);
    }
    self->moving_focus_ = false;
    window->draw();
    return 0;
}

// Writes the two lists back to the resources in two passes: the free drives first, then the
// assigned ones. Resources that do not exist are left alone, and save is called only in mode 2.
void auto_assoc::store()
{
    show_busy_message(resmsg::saving_text);
    const std::string machine = get_machine();
    std::vector<std::string> shown;
    for (const std::string& c : changer_names_)
        shown.push_back(bare_name(c));
    // True when the given changer is one this dialog lists; both sides are reduced to bare names,
    // so a machine prefix makes no difference.
    auto shown_changer = [&](const char* chgresc) {
        if (chgresc == nullptr || *chgresc == '\0')
            return false;
        const std::string bare = bare_name(chgresc);
        for (const std::string& s : shown)
            if (s == bare)
                return true;
        return false;
    };
    // Free drives: cleared only when tied to a changer shown here (so also
    // every drive detached here); others keep their changer.
    for (int i = 0; i < widgets->drives->get_count(); ++i) {
        const std::string name = widgets->drives->get_item_text(i);
        if (no_drive(name))
            continue;
        resource* r = resource::get_resource(machine + ":" + name);
        if (r->exists() && shown_changer(r->get_chgresc())) {
            r->set_assoc(nullptr, nullptr);
            if (get_mode() == 2)
                r->save();
        }
        r->release();
    }
    for (int i = 0; i < widgets->changers->get_count(); ++i) {
        std::string changer, element, drive;
        split_entry(widgets->changers->get_item_text(i), changer, element, drive);
        // An element without a drive needs no write: a drive taken out of it is in the free list
        // and was handled in the first pass.
        if (no_drive(drive))
            continue;
        resource* r = resource::get_resource(machine + ":" + drive);
        if (r->exists()) {
            // The entry "chg:dt0:tape0" ties tape0 to changer "chg" and element "dt0".
            r->set_assoc(changer.c_str(), element.c_str());
            if (get_mode() == 2)
                r->save();
        }
        r->release();
    }
    show_busy_message(nullptr);
}

// Fills the lists, lets the user change them and stores the result unless Exit was chosen. The
// outcome is returned and also left in mainwinret.
int auto_assoc::show()
{
    assoc_widgets* w = page_widgets_of(widgets);
    if (w == nullptr)
        return mainwinret = RESULT_EXIT;
    // The widgets outlive a dialog, so entries of an earlier one have to go first.
    w->changers->clear(1);
    w->drives->clear(1);
    w->form.buttons.apply(*this);
    // The changer's machine comes before the drive's; without either, the machine set earlier
    // stays.
    if (changer_ != nullptr && changer_->get_machine() != nullptr)
        set_machine(changer_->get_machine());
    else if (drive_ != nullptr && drive_->get_machine() != nullptr)
        set_machine(drive_->get_machine());
    const std::string machine = get_machine();

    // The changer has to be saved before its elements are asked for below by name. Refusing to
    // save ends the dialog.
    if (changer_ != nullptr && !changer_->exists()) {
        infoquestion page(resmsg::unsaved_changer, "Save", nullptr, get_exit_label());
        if (page.show() != RESULT_NEXT)
            return mainwinret = RESULT_EXIT;
        changer_->save();
    }

    bool cut = false;
    drive_names_.clear();
    drive_descs_.clear();
    changer_names_.clear();
    changer_descs_.clear();
    std::vector<std::string> types;
    if (drive_ == nullptr) {
        resource::list(drive_names_, types, "archive", machine.c_str(), &drive_descs_);
        single_ = 0;
    } else {
        // Only the given drive is offered, and single_ lets the first empty element take it at
        // once.
        drive_names_.push_back(name_part(drive_->get_id()));
        drive_descs_.push_back(drive_->get_desc() != nullptr ? drive_->get_desc() : "");
        single_ = 1;
    }
    if (drive_names_.size() > TABLE_MAX) {
        drive_names_.resize(TABLE_MAX);
        cut = true;
    }
    // Names and descriptions are read by the same index, so both tables need the same length.
    drive_descs_.resize(drive_names_.size());
    // Goes through a copy because add_drive may append to drive_names_, which would invalidate a
    // loop over the vector itself.
    for (const std::string& name : std::vector<std::string>(drive_names_))
        add_drive(name);

    if (changer_ == nullptr) {
        resource::list(changer_names_, types, "changer", machine.c_str(), &changer_descs_);
    } else {
        changer_names_.push_back(changer_->get_id());
        changer_descs_.push_back(changer_->get_desc() != nullptr ? changer_->get_desc() : "");
    }
    if (changer_names_.size() > TABLE_MAX) {
        changer_names_.resize(TABLE_MAX);
        cut = true;
    }
    changer_descs_.resize(changer_names_.size());

    std::string bin;
    const bool have_bin = machine_vornbin(machine.c_str(), bin);
    int unassigned = 0, element_id = 0;
    for (const std::string& name : changer_names_) {
        const std::string bare = bare_name(name);
        int count = 0;
        utility_reply elements, drives;
        // Two queries for each changer: the first reply gives the number of drive elements, the
        // second the drive resource of each. Without the program directory neither runs and the
        // changer adds no entries.
        if (have_bin) {
            char line[2048];
            snprintf(line, sizeof line, resmsg::changer_show, shell_word(bin).c_str(), shell_word(bare).c_str());
            elements = run_utility(machine.c_str(), line, true);
            snprintf(line, sizeof line, resmsg::resmgr_terse, shell_word(bin).c_str(), shell_word(bare).c_str());
            drives = run_utility(machine.c_str(), line, true);
        }
        std::string value;
        // No VC_DT in the reply leaves the count at 0.
        if (elements.get("VC_DT", value))
            count = atoi(value.c_str());
        // With VC_DT at 2 and only the first element tied to tape0, changer "chg" adds
        // "chg:dt0:tape0" and a dt1 entry with the placeholder, which counts as unassigned.
        for (int i = 0; i < count && i < TABLE_MAX; ++i) {
            std::string drive;
            drives.get("VM_DT" + std::to_string(i) + "RESOURCE", drive);
            std::string text = bare + ":dt" + std::to_string(i) + ":";
            if (drive.empty()) {
                text += resmsg::none;
                ++unassigned;
            } else {
                text += drive;
                // A drive that already sits in an element is not free, so it leaves the drive
                // list.
                w->drives->remove_item_by_text(drive.c_str(), 1);
            }
            // Ids run from 1 on across all changers, so an element_id still at 0 after the loop
            // means that no element was found.
            w->changers->add_item(text.c_str(), ++element_id);
        }
    }
    if (cut)
        show_message(resmsg::too_many_drives, TABLE_MAX, machine.c_str());
    // With flag bit 1 set, a general run that has nothing left to assign goes on without opening
    // the window. That includes finding no elements, so the message below does not appear then.
    if (changer_ == nullptr && drive_ == nullptr && unassigned == 0 && (get_flags() & 1))
        return mainwinret = RESULT_NEXT;
    if (element_id == 0) {
        infoquestion page(resmsg::no_elements, nullptr, nullptr, "Ok");
        page.show();
        return mainwinret = RESULT_NEXT;
    }

    // Set before the window opens, because the list callbacks do nothing while running is null; it
    // is cleared again once the window is closed.
    running = this;
    w->changers->set_current(w->changers->item(0));
    // The drive list appears only after an empty element has been picked.
    hide_drive_list();
    show_changer_labels();
    open_page_window(w->form.window());
    w->form.window()->set_focus(w->changers);
    wait_until_done();
    // Kept aside and written back at the end, so that whatever closing and storing do to
    // mainwinret does not change the answer.
    const int result = mainwinret;
    close_page_window(w->form.window());
    w->form.show_buttons();
    running = nullptr;
    if (result != RESULT_EXIT)
        store();
    return mainwinret = result;
}
