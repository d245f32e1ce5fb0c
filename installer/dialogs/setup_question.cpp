// The resource list.
#include "dialogs/setup_question.h"

#include <cstdio>

#include "base/base.h"
#include "dialogs/dialog_form.h"
#include "dialogs/resmgr_question.h"
#include "dialogs/resource_texts.h"
#include "dialogs/selection.h"
#include "pages/infoquestion.h"
#include "pages/msgbox.h"
#include "pages/page_window.h"
#include "resource/resource.h"
#include "runner/unicmd.h"
#include "toolkit/display.h"
#include "toolkit/event.h"
#include "toolkit/tlw.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/listbox.h"
#include "widgets/textbox.h"

namespace {

constexpr int HELP_TOPIC = 11;
constexpr int LABEL_ID = 1000;
constexpr int COLUMN = 27;  // right of the list
constexpr int TEXT_WIDTH = 78 - COLUMN;
// Rows right of the list, down to the buttons on row 15: the notice takes
// four, enough for a schedule's words before the overflow list's own; the
// usage six, enough with the delete hint.
constexpr int NOTICE_ROWS = 4;
// With NOTICE_ROWS at 4 the resource is on row 4, its description on 5, the machine on 6, the
// status on 8 and the usage on rows 9 to 14, just above the buttons. A taller notice pushes all of
// these down, so USAGE_ROWS would have to shrink by as much.
constexpr int RESOURCE_ROW = NOTICE_ROWS;
constexpr int MACHINE_ROW = RESOURCE_ROW + 2;
constexpr int STATUS_ROW = MACHINE_ROW + 2;
constexpr int USAGE_ROW = STATUS_ROW + 1;
constexpr int USAGE_ROWS = 6;

// One set of widgets serves all setup_question objects, so show has to load the list and texts
// anew on each run. Members are initialised in the order they are declared: form must stay first,
// because make_list, at and make_machine build on its window, frame and grid.
struct setup_widgets {
    dialog_form form{"setup_question", 80, 18, HELP_TOPIC};
    listbox* list = make_list();
    label* notice = at(0, COLUMN, "");
    label* resource_caption = at(RESOURCE_ROW, COLUMN, resmsg::resource_caption);
    label* name = at(RESOURCE_ROW, COLUMN + 11, "");
    label* machine_caption = at(MACHINE_ROW, COLUMN, resmsg::machine_caption);
    label* desc = at(RESOURCE_ROW + 1, COLUMN + 2, "");
    textbox* machine = make_machine();
    label* status = at(STATUS_ROW, COLUMN, "");
    label* usage = at(USAGE_ROW, COLUMN, "");
    std::string usage_text;
    std::string status_text;

    setup_widgets()
    {
        // Right of the list to the window's border: the notice up to the
        // resource line, the usage down to the buttons.
        notice->set_wrap(TEXT_WIDTH, NOTICE_ROWS);
        usage->set_wrap(TEXT_WIDTH, USAGE_ROWS);
        status->set_highlight(1);
        form.buttons.next->set_callback(setup_question::first_button_keys);
    }
    listbox* make_list()
    {
        auto* l = new listbox(form.window(), setup_question::LIST_ID,
                              Align("z+24+11t+1l", {form.frame.ul, form.frame.ul}));
        form.adopt(l);
        // Keeps the order of entries_, so the first item is entries_[0] and "NONE" and "[NEW]"
        // stay at the end.
        l->set_unsorted();
        l->set_callback(setup_question::list_callback);
        // The list takes no focus of its own; first_button_keys hands it the up and down keys
        // pressed on the Next button.
        k_focus_ring()->remove(l);
        return l;
    }
    label* at(int row, int column, const char* text)
    {
        const std::string layout = "t+" + std::to_string(row) + "l+" + std::to_string(column);
        auto* l = new label(form.window(), text, LABEL_ID, Align(layout.c_str(), {form.frame.ul, form.frame.ul}));
        form.adopt(l);
        return l;
    }
    textbox* make_machine()
    {
        // With MACHINE_ROW 6 and COLUMN 27 this gives "z+40+1t+6l+38", eleven columns right of the
        // caption's start.
        const std::string layout = "z+40+1t+" + std::to_string(MACHINE_ROW) + "l+" + std::to_string(COLUMN + 11);
        auto* t = new textbox(form.grid.get(), 150, setup_question::MACHINE_FIELD, nullptr,
                              Align(layout.c_str(), {form.frame.ul, form.frame.ul}));
        t->set_filter(resmsg::machine_chars);
        t->set_key_mask(15);
        t->set_callback(setup_question::machine_field_callback);
        form.adopt(t);
        return t;
    }
    void set_status(const std::string& text)
    {
        status_text = text;
        status->set_text(status_text.c_str());
        // Refreshes at once, so that the contacting and scanning texts are on the screen while the
        // call that follows them is still working.
        k_display.current->refresh();
    }
};
setup_widgets* widgets = nullptr;

struct setup_pages {
    resmgr_question editor{nullptr, 0, "Next", "Prev", "Cancel"};
    infoquestion must_select{resmsg::must_select, resmsg::ok, "", resmsg::exit};
};
setup_pages* pages = nullptr;

// The dialog whose show is running. The widget callbacks are static and reach their object through
// this pointer, so they must check it for null.
setup_question* running = nullptr;

// The result is cut at 2047 characters. A format with a single conversion ignores b.
std::string formatted(const char* format, const char* a, const char* b = "")
{
    char line[2048];
    snprintf(line, sizeof line, format, a, b);
    return line;
}

}  // namespace

// Commit mode 2 makes edit save what was made or changed. No behaviour flags are set here, so
// editing on select has to be switched on afterwards.
setup_question::setup_question(const char* next, const char* prev, const char* exit, int allow_none,
                               int list_options)
    : pcui_question(list_options, 2, 0), allow_none_(allow_none)
{
    set_button_labels(next, prev, exit);
    page_widgets_of(widgets);
    shared_pages_of(pages);
}

setup_question::~setup_question() = default;

std::string setup_question::status_line()
{
    return widgets != nullptr ? widgets->status_text : "";
}

std::string setup_question::notice_line()
{
    return running != nullptr ? running->notice_ : "";
}

std::string setup_question::get_current_name() const
{
    // '!' is looked for first because a full id holds both marks: "host:tape!st0" gives "st0",
    // where ':' would give "tape!st0". A result with neither mark is taken whole.
    size_t at = result_.find('!');
    if (at == std::string::npos)
        at = result_.find(':');
    const std::string name = at == std::string::npos ? result_ : result_.substr(at + 1);
    return name.empty() ? resmsg::none : name;
}

// Item ids are indexes into entries_, and an id outside it gives null. The pointer holds until
// entries_ changes, so it must be fetched again after fill_list.
const setup_question::entry* setup_question::current() const
{
    const int id = widgets != nullptr ? widgets->list->get_current_id() : -1;
    return id >= 0 && static_cast<size_t>(id) < entries_.size() ? &entries_[id] : nullptr;
}

// Machine "host", type "tape" and name "st0" give "host:tape!st0". "NONE" and "[NEW]" have an
// empty type and name no resource, so callers sort them out first.
std::string setup_question::built_id(const entry& e) const
{
    return std::string(widgets->machine->get_edit_buffer()) + ":" + e.type + "!" + e.name;
}

bool setup_question::scan_machine(std::vector<std::string>& names, std::vector<std::string>& types,
                                  std::vector<std::string>& descs)
{
    widgets->set_status(resmsg::contacting);
    std::string reason;
    // A leading '-' would reach the remote shell as an option.
    const bool usable = machine_[0] != '-' && check_machine(machine_.c_str(), &reason) == 1;
    if (!usable) {
        // The reason is still empty when a leading '-' kept check_machine from being called, or
        // when the check gave none.
        if (reason.empty())
            reason = resmsg::bad_machine;
        widgets->set_status(formatted(resmsg::scan_error, reason.c_str()));
        return false;
    }
    widgets->set_status(resmsg::scanning);
    resource::list(names, types, filter_.c_str(), machine_.c_str(), &descs);
    widgets->set_status("");
    return true;
}

// Rebuilds entries_ and the list from the machine field, an empty field standing for the local
// host. After a failed scan there are no entries at all and both special ids stay -1, so no item
// can be taken for "NONE" or "[NEW]".
bool setup_question::fill_list()
{
    new_id_ = none_id_ = -1;
    machine_ = widgets->machine->get_edit_buffer();
    if (machine_.empty()) {
        machine_ = get_local_host_name();
        widgets->machine->set_text(machine_.c_str(), 0);
    }
    // Keeps the dialog's machine in step with the field, since edit gives get_machine() to the
    // editor for a new resource.
    set_machine(machine_.c_str());
    entries_.clear();
    widgets->list->clear(1);
    std::vector<std::string> names, types, descs;
    const bool scanned = scan_machine(names, types, descs);
    // Two places stay for "NONE" and "[NEW]".
    const size_t room = TABLE_MAX - 2;
    if (names.size() > room) {
        char notice[100];
        snprintf(notice, sizeof notice, resmsg::too_many, static_cast<int>(room));
        widgets->set_status(notice);
        names.resize(room);
    }
    // Gives each name a description, empty where the scan returned fewer of them.
    descs.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        entries_.push_back({names[i], descs[i], types[i]});
    // These may point into entries_[0], so they must be used before the push_back calls below,
    // which can move the entries.
    const char* first_name = entries_.empty() ? resmsg::no_resources : entries_[0].name.c_str();
    const char* first_desc = entries_.empty() ? resmsg::no_resources : entries_[0].desc.c_str();
    widgets->name->set_text(first_name);
    widgets->desc->set_text(first_desc);
    if (scanned) {
        // The ids are the positions the entries are about to take: after three resources "NONE" is
        // 3 and "[NEW]" is 4, or "[NEW]" is 3 when none is not allowed.
        if (allow_none_) {
            none_id_ = static_cast<int>(entries_.size());
            entries_.push_back({resmsg::none, resmsg::none, ""});
        }
        if (get_list_options() != 0) {
            new_id_ = static_cast<int>(entries_.size());
            entries_.push_back({resmsg::new_entry, resmsg::new_entry_desc, ""});
        }
    }
    for (size_t i = 0; i < entries_.size(); ++i)
        widgets->list->add_item(entries_[i].name.c_str(), static_cast<int>(i));
    return scanned;
}

void setup_question::show_current()
{
    const entry* e = current();
    widgets->name->set_text(e != nullptr ? e->name.c_str() : "");
    widgets->desc->set_text(e != nullptr ? e->desc.c_str() : "");
}

int setup_question::first_button_keys(kwidget*, kevent* event)
{
    if (event->type != EV_KEY || widgets == nullptr)
        return -1;
    // The focus rests on Next while the user picks, so the arrow keys are passed on as a new event
    // addressed to the list.
    if (event->mod0 == kkey::up || event->mod0 == kkey::down) {
        kevent moved(EV_KEY, widgets->list, event->mod0);
        widgets->form.window()->deliver(&moved);
        return 0;
    }
    if (running != nullptr && running->entries_.size() > 1)
        running->show_current();
    return -1;
}

int setup_question::list_callback(kwidget*, kevent*)
{
    if (running != nullptr && running->entries_.size() > 1)
        running->show_current();
    return -1;
}

int setup_question::machine_field_callback(kwidget*, kevent* event)
{
    if (running == nullptr || (event->type != EV_LOSEFOCUS && event->type != EV_ACTIVATE))
        return -1;
    // An unchanged name is not scanned again, even on Enter. This also stops a second scan when
    // Enter has rescanned and the move to Next then makes the field lose the focus. fill_list
    // records the name before it scans, so a machine that failed counts as unchanged too.
    if (running->machine_ == widgets->machine->get_edit_buffer())
        return 0;
    const bool scanned = running->fill_list();
    widgets->list->set_current(widgets->list->item(0));
    running->show_current();
    widgets->form.window()->draw();
    // After a failed scan the focus is not moved, so the name can be corrected. On a lost focus it
    // is already on its way elsewhere.
    if (event->type == EV_ACTIVATE && scanned)
        widgets->form.window()->set_focus(widgets->form.buttons.next.get());
    return -1;
}

// Returns 402 to leave and 0 for a retry, the same meaning edit gives these values.
int setup_question::must_select()
{
    setup_pages& p = shared_pages_of(pages);
    p.must_select.set_button_labels(resmsg::retry, nullptr, get_exit_label());
    return p.must_select.show() == RESULT_EXIT ? RESULT_EXIT : 0;
}

int setup_question::edit(const entry* e, bool is_new)
{
    setup_pages& p = shared_pages_of(pages);
    resmgr_question& editor = p.editor;
    // The editor is shared, so its mode and labels are set for every run. Mode 0 leaves the saving
    // to the loop below, which goes by this dialog's own mode.
    editor.set_mode(0);
    editor.set_button_labels("Next", "Prev", "Cancel");
    resource* edited = nullptr;
    if (is_new) {
        // A new resource starts from null on the listed machine; the editor supplies the object,
        // which is fetched with get_resource after Next.
        editor.set_machine(get_machine());
        editor.set_existing(0);
        editor.set_resource(nullptr);
    } else {
        edited = resource::get_resource(built_id(*e));
        editor.set_existing(1);
        editor.set_resource(edited);
    }
    for (;;) {
        const int r = editor.show();
        if (r == RESULT_PREV) {
            k_display.current->repaint();
            return 0;
        }
        if (r != RESULT_NEXT)
            return RESULT_EXIT;
        resource* done = editor.get_resource();
        if (get_mode() == 2) {
            const int status = done->save();
            if (status != 0) {
                show_error(resmsg::save_failed, done->get_id().c_str(), status);
                // The edit stays open on what was typed.
                editor.set_resource(done);
                // Needed for a resource begun as new: after the failed save the editor is run
                // again on the object it already made, not on a fresh one.
                editor.set_existing(1);
                continue;
            }
        }
        // The id is read before the use is given back, as the object may be gone afterwards.
        result_ = done->get_id();
        done->release();
        return RESULT_NEXT;
    }
}

int setup_question::show()
{
    setup_widgets* w = page_widgets_of(widgets);
    if (w == nullptr)
        return mainwinret = RESULT_EXIT;
    // Kept so that a dialog already running gets its callbacks back when this one ends.
    setup_question* outer = running;
    running = this;
    w->form.buttons.apply(*this);
    entries_.clear();
    w->list->clear(1);
    std::string machine = get_machine();
    if (machine.empty() || machine == resmsg::none)
        machine = get_local_host_name();
    w->machine->set_text(machine.c_str(), 0);
    machine_.clear();
    fill_list();
    kTLW* window = w->form.window();
    window->set_title(title_.c_str());
    const bool may_delete = (get_list_options() & LIST_DELETE) != 0;
    w->usage_text = formatted(resmsg::usage, get_next_label() != nullptr ? get_next_label() : "",
                              may_delete ? resmsg::delete_usage : "");
    w->usage->set_text(w->usage_text.c_str());
    w->notice->set_text(notice_.c_str());
    // Puts the cursor on the earlier result: "host:tape!st0" looks for "st0", and an empty result
    // looks for "NONE". The first item is the fallback. Names alone are compared, so the first
    // entry of that name is taken whatever its type.
    const std::string wanted = get_current_name();
    w->list->set_current(w->list->item(0));
    for (int i = 0; i < w->list->get_count(); ++i)
        if (wanted == w->list->get_item_text(i)) {
            w->list->set_current(w->list->item(i));
            break;
        }
    w->list->set_extra_hint(may_delete ? resmsg::delete_hint : nullptr);
    show_current();

    bool edited = false;
    int result;
    for (;;) {
        open_page_window(window);
        // Set on each round, because the list is driven through the Next button's callback.
        window->set_focus(w->form.buttons.next.get());
        wait_until_done();
        // Copied at once, because the pages opened further down report through mainwinret as well.
        result = mainwinret;
        close_page_window(window);
        const int id = w->list->get_current_id();
        const entry* e = current();
        const bool is_new = e != nullptr && id == new_id_;
        const bool listed = e != nullptr && id != new_id_ && id != none_id_;
        // "[NEW]" opens the editor with or without the edit flag, a listed resource only with it.
        // "NONE" is neither, so it drops through and becomes an empty result.
        if (result == RESULT_NEXT && (is_new || (listed && (get_flags() & FLAG_EDIT_MENU)))) {
            const int r = edit(e, is_new);
            if (r == 0)
                continue;
            result = r;
            // edit has already stored the id in result_. Without this mark the block after the
            // loop would replace it with one built from the current entry, which may be "[NEW]".
            edited = r == RESULT_NEXT;
            break;
        }
        if (result == RESULT_DELETE) {
            if (may_delete && listed) {
                // e points into entries_, so the id is built before fill_list empties them. When
                // deleting is not allowed, or the entry is "NONE" or "[NEW]", the request just
                // goes back to the list.
                resource* doomed = resource::get_resource(built_id(*e));
                doomed->destroy();
                doomed->release();
                fill_list();
                w->list->set_current(w->list->item(0));
                show_current();
                k_display.current->repaint();
            }
            continue;
        }
        // With no entry and none not allowed, 402 is the way out. A retry returns to the list,
        // where another machine can be named.
        if (e == nullptr && !allow_none_ && result != RESULT_EXIT) {
            if (must_select() == RESULT_EXIT) {
                result = RESULT_EXIT;
                break;
            }
            continue;
        }
        break;
    }
    if (result == RESULT_NEXT && !edited) {
        const entry* e = current();
        // A null entry gets this far with 400 only when none is allowed, so it counts as "NONE".
        if (e == nullptr || (none_id_ >= 0 && w->list->get_current_id() == none_id_)) {
            result_.clear();
        } else {
            result_ = built_id(*e);
            resource* r = resource::get_resource(result_);
            // A stored resource's own id replaces the one put together from the field and the
            // entry; otherwise the built id stands.
            if (r->exists())
                result_ = r->get_id();
            r->release();
        }
    }
    // Comes after the result is worked out, since current() and built_id read the shared list and
    // machine field.
    w->list->clear(1);
    w->form.show_buttons();
    k_display.current->repaint();
    running = outer;
    return mainwinret = result;
}
