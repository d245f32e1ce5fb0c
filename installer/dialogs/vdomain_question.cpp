// The domain dialog.
#include "dialogs/vdomain_question.h"

#include <cstring>
#include <string>

#include "base/base.h"
#include "dialogs/dialog_form.h"
#include "dialogs/selection.h"
#include "dialogs/texts.h"
#include "pages/infoquestion.h"
#include "records/vdomain.h"
#include "toolkit/tlw.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/textbox.h"

namespace {

constexpr int HELP_TOPIC = 13;

// How a key shows in its field and is saved.
enum class mapping { name, plain, squeezed, yes_no, read_lock, level };

// One row drives one form line throughout: the domain_widgets constructor builds the widget from
// it, fill() loads it and write_back() saves it. The choice flag decides which widget array is
// used, and map has to agree with it: name, plain and squeezed are for text fields, yes_no,
// read_lock and level for choices.
struct field_row {
    const char* caption;
    const char* chars_or_letters;  // a text field's set, a choice's letters
    bool choice;
    const char* hint;
    const char* key;
    mapping map;
};

// The order matters: row i gets form line i + 1 and field id 100 + i. Preserve Atime at index 16
// is therefore id 116 and Diff/Incr Level at index 17 is id 117, as the class constants say. A row
// inserted ahead of them shifts these ids, and show() would then test other fields.
const field_row FIELDS[] = {
    {"Name:", dlgmsg::name_chars, false, "Enter the name of this domain here", "PCONFIG_NAME", mapping::name},
    {"Description:", dlgmsg::desc_chars, false, "Enter a short description here", "PCONFIG_DESC", mapping::plain},
    {"Include:", dlgmsg::file_chars, false, "Enter one or more files to be included", "VDOM_INCLUDE",
     mapping::squeezed},
    {"Exclude:", dlgmsg::file_chars, false, "Enter zero or more files for exclusion", "VDOM_EXCLUDE",
     mapping::squeezed},
    {"Exclude Netmounts:", "NY", true, dlgmsg::yes_no_hint, "VDOM_NETMOUNTS", mapping::yes_no},
    {"Exclude Readmounts:", "NY", true, dlgmsg::yes_no_hint, "VDOM_READMOUNTS", mapping::yes_no},
    {"Exclude Allmounts:", "NY", true, dlgmsg::yes_no_hint, "VDOM_ALLMOUNTS", mapping::yes_no},
    {"Incl. Filelist:", dlgmsg::list_file_chars, false,
     "Optionally enter the name of a file which contains files to be included", "VDOM_INCL_F", mapping::squeezed},
    {"Excl. Filelist:", dlgmsg::list_file_chars, false,
     "Optionally enter the name of a file which contains files to be excluded", "VDOM_EXCL_F", mapping::squeezed},
    {"Virtual Filelist:", dlgmsg::list_file_chars, false,
     "Optionally enter the name of a file which lists virtual files", "VDOM_VIRTUAL_LIST", mapping::squeezed},
    {"Start/Stop Script:", dlgmsg::list_file_chars, false,
     "Optionally enter the name of a script to be run after Vorn operations", "VDOM_DOMAIN_SCRIPT",
     mapping::squeezed},
    {"Raw Dev Filelist:", dlgmsg::list_file_chars, false,
     "Optionally enter the name of a file which lists raw devices", "VDOM_RAW_LIST", mapping::squeezed},
    {"Raw Script:", dlgmsg::list_file_chars, false,
     "Optionally enter the name of a script to be run before/after raw devs", "VDOM_RAW_SCRIPT", mapping::squeezed},
    {"No-check Filelist:", dlgmsg::list_file_chars, false,
     "Optionally enter the name of a file that lists files to be excl. from verify", "VDOM_BENOCHECK",
     mapping::squeezed},
    {"Follow Symlinks", "NY", true,
     "If Yes, symbolic links will be backed up as REAL FILES (Probably Leave at No)", "VDOM_FOLLOW_SYMLINKS",
     mapping::yes_no},
    {"Read Locking", "NUE", true, "Select (N)one, (U)nenforced, or (E)nforced", "VDOM_READLOCK",
     mapping::read_lock},
    {"Preserve Atime", "NY", true, dlgmsg::yes_no_hint, "VDOM_PRESERVE_ATIME", mapping::yes_no},
    {"Diff/Incr Level", "12", true, "1 - Check mtime, 2 - Check ctime", "VDOM_INCREM1", mapping::level},
};
constexpr int FIELD_COUNT = sizeof FIELDS / sizeof FIELDS[0];
// Indexed by the choice state, so the order must follow the letters "NUE" of the Read Locking row:
// state 1 is U and gives UNENFORCED.
const char* const READ_LOCK_WORDS[] = {"NONE", "UNENFORCED", "ENFORCED"};

struct domain_widgets {
    dialog_form form{"vdomain_question", 80, 23, HELP_TOPIC};
    label* machine_caption = form.caption(0, dlgmsg::machine_caption);
    label* machine = form.value(0, dlgmsg::no_machine);
    // Both arrays use the index of FIELDS, and for each index just one of them holds a widget
    // while the other entry stays null. Look at the row's choice flag before using either.
    textbox* texts[FIELD_COUNT] = {};
    checkbox* choices[FIELD_COUNT] = {};

    domain_widgets()
    {
        form.window()->set_title(dlgmsg::domain_title);
        for (int i = 0; i < FIELD_COUNT; ++i) {
            const field_row& f = FIELDS[i];
            form.caption(i + 1, f.caption);
            if (f.choice)
                choices[i] = form.choice_field(i + 1, 100 + i, f.chars_or_letters, f.hint);
            else
                texts[i] = form.text_field(i + 1, 100 + i, f.chars_or_letters, f.hint);
        }
    }
};
domain_widgets* widgets = nullptr;

struct domain_pages {
    // The one label stands in the exit position. show() ignores the result of this page, so the
    // form comes back however the page ends.
    infoquestion atime_message{dlgmsg::atime_conflict, nullptr, nullptr, dlgmsg::next};
};
domain_pages* pages = nullptr;

const char* value_or_empty(const vdomain& domain, const char* key)
{
    const char* v = domain.get_value(key);
    return v != nullptr ? v : "";
}

// Returns the position of the shown letter in the row's chars_or_letters, so 2 in "NUE" shows E.
// It is meant for choice rows; saved_word() maps the state back to a word.
int shown_state(const vdomain& domain, const field_row& f)
{
    const char* v = domain.get_value(f.key);
    switch (f.map) {
    case mapping::yes_no:
        return pconfig::is_true(v) ? 1 : 0;
    case mapping::read_lock:
        // The comparison minds case: a stored "enforced" shows as N, and Next then replaces it
        // with NONE.
        if (v != nullptr && strcmp(v, "UNENFORCED") == 0)
            return 1;
        return v != nullptr && strcmp(v, "ENFORCED") == 0 ? 2 : 0;
    case mapping::level:
        // Runs opposite to yes_no: with the letters "12", a true value gives state 0 and so level
        // 1.
        return pconfig::is_true(v) ? 0 : 1;
    default:
        return 0;
    }
}

const char* saved_word(const field_row& f, int state)
{
    switch (f.map) {
    case mapping::yes_no:
        return state == 1 ? "YES" : "NO";
    case mapping::read_lock:
        // A state outside 0 to 2 falls back to NONE, which keeps the index inside the table.
        return READ_LOCK_WORDS[state >= 0 && state <= 2 ? state : 0];
    default:  // the level: "YES" for level 1
        return state == 0 ? "YES" : "NO";
    }
}

// Sets every field, even when the domain has no value for it, because the widgets are reused and
// would otherwise still show the domain edited before.
void fill(domain_widgets& w, vdomain& domain)
{
    const char* machine = domain.get_machine();
    w.machine->set_text(machine != nullptr ? machine : "");
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const field_row& f = FIELDS[i];
        // An unnamed domain shows a blank name instead of its stored one, so show() refuses Next
        // until a name is typed.
        if (f.choice)
            w.choices[i]->set_state(shown_state(domain, f));
        else if (f.map == mapping::name)
            w.texts[i]->set_text(domain.is_unnamed() ? "" : value_or_empty(domain, f.key), 0);
        else
            w.texts[i]->set_text(value_or_empty(domain, f.key), 0);
    }
}

// Stores every row, changed or not, so a key that was unset has a value afterwards: an unset
// VDOM_READLOCK shows N and is saved as NONE.
void write_back(domain_widgets& w, vdomain& domain)
{
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const field_row& f = FIELDS[i];
        if (f.choice) {
            domain.set_value(f.key, saved_word(f, w.choices[i]->get_state()), 0);
            continue;
        }
        domain.set_value(f.key, w.texts[i]->get_edit_buffer(), 0);
        // Squeezing works on the value already in the record, so it has to follow set_value().
        // Name and description keep their blanks as typed.
        if (f.map == mapping::squeezed)
            domain.squeeze_value(f.key);
    }
}

}  // namespace

vdomain_question::vdomain_question(vdomain* domain, const char* next, const char* prev, const char* exit,
                                   int commit_mode)
    : pcui_question(0, commit_mode, 0), domain_(domain)
{
    set_button_labels(next, prev, exit);
    page_widgets_of(widgets);
    shared_pages_of(pages);
}

vdomain_question::~vdomain_question() = default;

int vdomain_question::show()
{
    vtrace(TRACE_ALWAYS, "%s", dlgmsg::domain_entering);
    domain_widgets* w = page_widgets_of(widgets);
    // Both checks must come before the window and the domain are used below.
    if (domain_ == nullptr || w == nullptr)
        return mainwinret = RESULT_EXIT;
    kTLW* window = w->form.window();
    window->resize(static_cast<int32_t>(get_context0()), static_cast<int32_t>(get_context1()));
    w->form.buttons.apply(*this);
    vtrace(TRACE_ALWAYS, dlgmsg::domain_copying, reinterpret_cast<unsigned long>(domain_));
    fill(*w, *domain_);
    vtrace(TRACE_ALWAYS, "%s", dlgmsg::domain_showing);
    // Field ids start at 100, so subtracting 100 gives the index into the widget arrays.
    textbox* name = w->texts[FIELD_NAME - 100];
    bool name_focus = domain_->is_unnamed() != 0;

    // fill() runs once, before the loop, so a refused Next brings the form back with everything
    // the user typed.
    for (;;) {
        kwidget* focus = w->form.buttons.next.get();
        if (name_focus || name->get_edit_buffer()[0] == '\0')
            focus = name;
        name_focus = false;
        const int r = run_form(w->form, focus);
        // Leaves before write_back(), so the edits are dropped and the domain keeps its values.
        if (r != RESULT_NEXT)
            return r;
        if (name->get_edit_buffer()[0] == '\0')
            continue;
        // State 1 is "Y" in the first choice and "2" in the second. Y with level 1 passes, and so
        // does N with level 2.
        if (w->choices[FIELD_PRESERVE_ATIME - 100]->get_state() == 1 && w->choices[FIELD_LEVEL - 100]->get_state() == 1) {
            shared_pages_of(pages).atime_message.show();
            continue;
        }
        // The record must hold the new values before commit() sees it. They stay in the domain
        // even when the commit mode does not save.
        write_back(*w, *domain_);
        commit(domain_);
        return mainwinret = RESULT_NEXT;
    }
}
