// The notifier dialog.
#include "dialogs/notifier_question.h"

#include <cstring>
#include <string>

#include "base/base.h"
#include "dialogs/dialog_form.h"
#include "dialogs/texts.h"
#include "notify/notifier.h"
#include "pages/msgbox.h"
#include "toolkit/tlw.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/listbox.h"
#include "widgets/textbox.h"

namespace {

// Edits one notifier record through a form whose widgets are shared by all notifier_question
// objects. Each show loads every field from the record, runs the form until the input is
// acceptable, then writes the fields back and commits. Until Next is accepted the record is not
// touched, so leaving any other way keeps it as it was. For e-mail notifiers the command is also
// remembered separately for text and HTML, so switching the format can bring back the matching
// one.
constexpr int HELP_TOPIC = 20;
constexpr int MACHINE_ROW = 1, FIRST_FIELD_ROW = 2;
constexpr int TYPE_EMAIL = 1, TYPE_PRINTER = 2;
constexpr int FORMAT_TEXT = 1, FORMAT_HTML = 2, FORMAT_NUMERIC = 3, FORMAT_ALPHA = 4;

struct list_item {
    int id;
    const char* text;
    const char* status;
    const char* data;
};
// The last column is the word stored in the record; the ids serve only to select and compare
// entries in the list.
const list_item TYPE_ITEMS[] = {
    {TYPE_EMAIL, "E-Mail", "E-Mail one or more recipients", notifier::KIND_EMAIL},
    {TYPE_PRINTER, "Printer", "Print to one or more printers", notifier::KIND_PRINTER},
};
// A new format needs a row here and a case in format_item, or a stored record would come up as
// Text.
const list_item FORMAT_ITEMS[] = {
    {FORMAT_TEXT, "Text", "Send plain ASCII text messages", "ASCII"},
    {FORMAT_HTML, "HTML (MIME)", "Send MIME-encapsulated HTML formatted messages", "HTML"},
    {FORMAT_NUMERIC, "Numeric", "Send short numeric (pager) messages", "NUM"},
    {FORMAT_ALPHA, "Alpha-Numeric", "Send short alpha-numeric (pager) messages", "ALNUM"},
};

int row_of(int field)
{
    // Relies on the field ids running without gaps in screen order: FIELD_NAME lands on row 2, the
    // id two above it on row 4.
    return FIRST_FIELD_ROW + field - notifier_question::FIELD_NAME;
}

// The form must stay the first member, because the initialisers after it call it to create their
// widgets.
struct notifier_widgets {
    dialog_form form{"notifier_question", 80, 22, HELP_TOPIC};
    label* heading = form.heading(0, dlgmsg::notifier_heading);
    label* machine_caption = form.caption(MACHINE_ROW, dlgmsg::machine_caption);
    label* machine = form.value(MACHINE_ROW, dlgmsg::no_machine);
    textbox* name = text(notifier_question::FIELD_NAME, "Notifier Name:", dlgmsg::name_chars,
                         "Enter the name of this notifier here");
    textbox* desc = text(notifier_question::FIELD_DESC, "Description:", dlgmsg::desc_chars,
                         "Enter a short description here");
    listbox* type = list(notifier_question::FIELD_TYPE, "Notifier Type:", TYPE_ITEMS);
    listbox* format = list(notifier_question::FIELD_FORMAT, "Message Format:", FORMAT_ITEMS);
    textbox* command =
        text(notifier_question::FIELD_COMMAND, "Command:", nullptr, "Enter the notification command here");
    textbox* recipients = text(notifier_question::FIELD_RECIPIENTS, "Recipient(s):", dlgmsg::recipient_chars,
                               "Enter one or more recipients");
    checkbox* cr = choice(notifier_question::FIELD_CR, "Append CR:", "If checked, carriage returns will be included");
    checkbox* ff = choice(notifier_question::FIELD_FF, "Include FF:", "If checked, page breaks will be included");

    textbox* text(int field, const char* caption, const char* chars, const char* hint)
    {
        form.caption(row_of(field), caption);
        return form.text_field(row_of(field), field, chars, hint);
    }
    checkbox* choice(int field, const char* caption, const char* hint)
    {
        form.caption(row_of(field), caption);
        return form.choice_field(row_of(field), field, " X", hint);
    }
    // Taking the table by reference lets the compiler supply its length, so a table can grow
    // without a count to adjust.
    template <size_t N>
    listbox* list(int field, const char* caption, const list_item (&items)[N])
    {
        form.caption(row_of(field), caption);
        listbox* l = form.list_field(row_of(field), field);
        l->set_help_topic(HELP_TOPIC);
        // The list keeps the data as a non-const pointer, but current_data reads it back as const,
        // so the constant words are not written to.
        for (const list_item& item : items)
            l->add_item(item.text, item.id, item.status, const_cast<char*>(item.data));
        return l;
    }
};
notifier_widgets* widgets = nullptr;

std::string value_of(const notifier& record, const char* key)
{
    // A missing value becomes an empty string, as a std::string must not be built from null.
    const char* v = record.get_value(key);
    return v != nullptr ? v : "";
}

int format_item(const char* word)
{
    // Codes without a case show as Text, and since Next writes the list's word back, such a record
    // is then stored as "ASCII".
    switch (nf_format_code(word)) {
    case 1:
        return FORMAT_HTML;
    case 4:
        return FORMAT_NUMERIC;
    case 5:
        return FORMAT_ALPHA;
    default:
        return FORMAT_TEXT;
    }
}

const char* current_data(listbox* list)
{
    const char* data = static_cast<const char*>(list->get_current_data());
    // With no current entry this is an empty word, so the strcmp in show never sees null.
    return data != nullptr ? data : "";
}

}  // namespace

int recipients_acceptable(const char* text)
{
    if (text == nullptr)
        return 1;
    // strspn counts the leading accepted characters, and the text passes if that count reaches its
    // end. If the third of five characters is not accepted, the count is 2 and text[2] is not the
    // terminator, so the result is 0. An empty text passes.
    return text[strspn(text, dlgmsg::recipient_chars)] == '\0';
}

// Only the pointer is kept, so the record must outlive the dialog. A null record is tolerated:
// show then ends with Exit.
notifier_question::notifier_question(notifier* record, const char* next, const char* prev, const char* exit,
                                     int commit_mode)
    : pcui_question(0, commit_mode, 0), notifier_(record)
{
    set_button_labels(next, prev, exit);
    page_widgets_of(widgets);
}

notifier_question::~notifier_question() = default;

int notifier_question::show()
{
    vtrace(TRACE_ALWAYS, "%s", dlgmsg::notifier_entering);
    notifier_widgets* w = page_widgets_of(widgets);
    if (notifier_ == nullptr || w == nullptr)
        return mainwinret = RESULT_EXIT;
    notifier& record = *notifier_;
    kTLW* window = w->form.window();
    window->resize(static_cast<int32_t>(get_context0()), static_cast<int32_t>(get_context1()));
    w->form.buttons.apply(*this);
    vtrace(TRACE_ALWAYS, dlgmsg::notifier_copying, reinterpret_cast<unsigned long>(notifier_));

    const char* machine = record.get_machine();
    // Each widget is set even when the record has no value, because the shared form may still hold
    // the previous record's text.
    w->machine->set_text(machine != nullptr ? machine : "");
    // An unnamed record shows an empty field instead of whatever name it carries, so the user has
    // to enter one.
    w->name->set_text(record.is_unnamed() ? "" : value_of(record, pconfig::KEY_NAME).c_str(), 0);
    w->desc->set_text(value_of(record, pconfig::KEY_DESC).c_str(), 0);
    // Kept to tell, after the form has run, whether the user edited the command.
    const std::string loaded_command = value_of(record, notifier::KEY_PROGRAM);
    w->command->set_text(loaded_command.c_str(), 0);
    w->recipients->set_text(value_of(record, notifier::KEY_RECIPIENTS).c_str(), 0);
    w->cr->set_state(pconfig::is_true(record.get_value(notifier::KEY_CR)) ? 1 : 0);
    w->ff->set_state(pconfig::is_true(record.get_value(notifier::KEY_FF)) ? 1 : 0);
    // Any stored type other than the printer word, a missing one included, comes up as E-Mail.
    w->type->select_id(value_of(record, notifier::KEY_TYPE) == notifier::KIND_PRINTER ? TYPE_PRINTER : TYPE_EMAIL);
    const int loaded_format = format_item(record.get_value(notifier::KEY_FORMAT));
    w->format->select_id(loaded_format);
    const bool loaded_html = loaded_format == FORMAT_HTML;
    vtrace(TRACE_ALWAYS, "%s", dlgmsg::notifier_showing);
    // Puts the first focus on the name of an unnamed record; later passes go there only while the
    // field is empty.
    bool name_focus = record.is_unnamed() != 0;

    for (;;) {
        kwidget* focus = w->form.buttons.next.get();
        if (name_focus || w->name->get_edit_buffer()[0] == '\0')
            focus = w->name;
        name_focus = false;
        const int r = run_form(w->form, focus);
        if (r != RESULT_NEXT)
            return r;
        // Runs the form again without a message; the focus moves to the empty name field.
        if (w->name->get_edit_buffer()[0] == '\0')
            continue;
        // The field filters by the same character set, but this looks at the whole buffer,
        // including text loaded from the record. Going round again keeps what was typed, since the
        // fields are loaded only before the loop.
        if (!recipients_acceptable(w->recipients->get_edit_buffer())) {
            show_message("%s", dlgmsg::bad_recipients);
            continue;
        }
        break;
    }

    const bool now_html = w->format->get_current_id() == FORMAT_HTML;
    if (strcmp(current_data(w->type), notifier::KIND_EMAIL) == 0) {
        // The key follows the format chosen now, not the one loaded. With Printer chosen, both
        // remembered commands stay untouched.
        const char* kept_key = now_html ? KEY_MIMEMAIL : KEY_TEXTMAIL;
        // Swaps the command only if the format crossed between HTML and the others and the command
        // was not edited. Example: loaded as HTML, changed to Text, command untouched: the command
        // kept under KEY_TEXTMAIL replaces it if there is one. An edited command stays and is
        // itself remembered below.
        if (loaded_html != now_html && loaded_command == w->command->get_edit_buffer())
            if (const char* kept = record.get_value(kept_key))
                w->command->set_text(kept, 0);
        record.set_value(kept_key, w->command->get_edit_buffer(), 0);
    }
    record.set_value(pconfig::KEY_NAME, w->name->get_edit_buffer(), 0);
    record.set_value(pconfig::KEY_DESC, w->desc->get_edit_buffer(), 0);
    // Reads the buffer after the possible swap above, so the program and the remembered command
    // agree.
    record.set_value(notifier::KEY_PROGRAM, w->command->get_edit_buffer(), 0);
    record.set_value(notifier::KEY_RECIPIENTS, w->recipients->get_edit_buffer(), 0);
    // Works on the stored value, so it has to follow the set_value before it.
    record.squeeze_value(notifier::KEY_RECIPIENTS);
    // Only state 1 counts as checked; any other state is stored as "NO".
    record.set_value(notifier::KEY_CR, w->cr->get_state() == 1 ? "YES" : "NO", 0);
    record.set_value(notifier::KEY_FF, w->ff->get_state() == 1 ? "YES" : "NO", 0);
    record.set_value(notifier::KEY_TYPE, current_data(w->type), 0);
    record.set_value(notifier::KEY_FORMAT, current_data(w->format), 0);
    // Comes after the last set_value, so that the commit covers every field.
    commit(notifier_);
    return mainwinret = RESULT_NEXT;
}
