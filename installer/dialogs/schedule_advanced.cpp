// The advanced schedule properties.
#include "dialogs/schedule_advanced.h"

#include <cctype>
#include <memory>
#include <string>

#include "base/base.h"
#include "config/vorn_vars.h"
#include "dialogs/dialog_form.h"
#include "dialogs/notifier_question.h"
#include "dialogs/notifier_sel.h"
#include "dialogs/selection.h"
#include "dialogs/texts.h"
#include "notify/notifier.h"
#include "pages/infoquestion.h"
#include "pages/msgbox.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "schjob/scheduledjob.h"
#include "toolkit/display.h"
#include "toolkit/tlw.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/textbox.h"

namespace {

// Edits the job options and report targets of one scheduled job in a form. All dialog objects
// share one widget set, so the constructor or set_record call that fills it for a schedule must be
// the last such call before show, which refreshes only the name. From there show loops over the
// form until the targets pass their checks, then writes the widgets back and commits. The F4
// callback receives just a widget and finds its schedule through two file-level pointers that show
// sets and the destructor clears.
constexpr int HELP_TOPIC = 17;
constexpr int LABEL_ID = 1000;
constexpr int NAME_ROW = 2, SEQUENCE_ROW = 3, DOMAIN_ROW = 4, FIRST_OPTION_ROW = 6, FIRST_REPORT_ROW = 15;
// The notes of the bootable box start two columns right of it.
constexpr int NOTE_COLUMN = dialog_form::FIELD_COLUMN + 5;

constexpr const char* KEY_INDEX = "VJOB_INDEX";
constexpr const char* KEY_BOOTABLE = "VJOB_BOOTABLE";
constexpr const char* KEY_EXTENT_ALONE = "VJOB_EXTENT_ALONE";
constexpr const char* KEY_EJECT_VOLS = "VJOB_EJECT_VOLS";
// The index of a word is the checkbox state that stands for it, so the order must match the
// letters "B1N" given to the verify box: "LEVEL1" is state 1, shown as 1.
constexpr const char* VERIFY_WORDS[] = {"BIT-LEVEL", "LEVEL1", "NONE"};
constexpr const char* EJECT_WORDS[] = {"NEVER", "ALWAYS"};

struct report_field {
    int id;
    const char* caption;
    const char* key;
    const char* accepted;
    const char* hint;
};
// The order matters: show checks entries 1 and 3 as printer names and entries 0 and 2 as mail
// recipients, and an entry's index is also its row offset.
const report_field REPORT_FIELDS[] = {
    {scheduledjob_advanced::FIELD_MAILTO, "Mail Summary To:", vjob::KEY_MAILTO, dlgmsg::recipient_chars,
     "Select where to mail ALL summaries to, or leave blank (F4 - Choices)"},
    {scheduledjob_advanced::FIELD_PRINTTO, "Print Summary To:", vjob::KEY_PRINTTO, dlgmsg::printer_chars,
     "Enter printer names to send ALL summaries to, or leave blank (F4 - Choices)"},
    {scheduledjob_advanced::FIELD_MAILFAIL, "Mail Failures To:", vjob::KEY_MAILFAIL, dlgmsg::recipient_chars,
     "Enter where to mail ONLY failures to, or leave blank (F4 - Choices)"},
    {scheduledjob_advanced::FIELD_PRINTFAIL, "Print Failures To:", vjob::KEY_PRINTFAIL, dlgmsg::printer_chars,
     "Enter the printer to send ONLY failures to, or leave blank (F4 - Choices)"},
};
constexpr int REPORT_COUNT = 4;

int choices_callback(kwidget* widget, kevent* event);
int bootable_callback(kwidget* widget, kevent* event);

// Members are initialised in the order of declaration and later ones use earlier ones: form has to
// stand first because captions and boxes are placed through it, and options has to precede the
// boxes because option() appends to it.
struct advanced_widgets {
    dialog_form form{"scheduledjob_advanced", 80, 22, HELP_TOPIC};
    label* heading = form.heading(0, dlgmsg::advanced_heading);
    label* name_caption = form.caption(NAME_ROW, "Schedule Name:");
    label* name = form.value(NAME_ROW, dlgmsg::no_schedule_name);
    label* sequence_caption = form.caption(SEQUENCE_ROW, "Sequence:");
    label* sequence = form.value(SEQUENCE_ROW, dlgmsg::no_record_id);
    label* domain_caption = form.caption(DOMAIN_ROW, "Backup Domain:");
    label* domain = form.value(DOMAIN_ROW, dlgmsg::no_record_id);
    // The job-option widgets: captions and boxes of the option rows.
    std::vector<kwidget*> options;
    checkbox* verify = option(scheduledjob_advanced::FIELD_VERIFY, "Verify Type:", "B1N",
                              "Please Select [B]it-Level, Level-[1], or [N]one");
    checkbox* index =
        option(scheduledjob_advanced::FIELD_INDEX, "Attempt Index:", " X",
               "If checked, Vornsafe will attempt to create an FFR index");
    checkbox* bootable = option(scheduledjob_advanced::FIELD_BOOTABLE, "Attempt Bootable:", " X",
                                "If checked, Vornsafe will attempt to make a bootable backup");
    checkbox* extent = option(scheduledjob_advanced::FIELD_EXTENT, "Extent Alone:", " X",
                              "If checked, Vornsafe will NOT split files across volumes");
    checkbox* promote_ovr = option(scheduledjob_advanced::FIELD_PROMOTE_OVR, "Promote A:", " X",
                                   "If checked, promote backups that overwrite higher backups");
    checkbox* promote_nobkp = option(scheduledjob_advanced::FIELD_PROMOTE_NOBKP, "Promote B:", " X",
                                     "If checked, promote backups if higher backups don't exist");
    checkbox* eject_vols = option(scheduledjob_advanced::FIELD_EJECT_VOLS, "Eject/Vol Switch:", " X",
                                  "Eject media when prompting for next volume? ");
    checkbox* eject_done = option(scheduledjob_advanced::FIELD_EJECT_DONE, "Eject/Verify:", " X",
                                  "If checked, media will be ejected after verify.");
    textbox* reports[REPORT_COUNT] = {report(0), report(1), report(2), report(3)};
    std::unique_ptr<label> image_note = note(dlgmsg::bootable_image_note);
    std::unique_ptr<label> unsupported_note = note(dlgmsg::bootable_unsupported);
    infoquestion printer_notice{dlgmsg::printer_notice, "", "", dlgmsg::retry};
    notifier_sel notifiers{pcui_question::LIST_NEW | pcui_question::LIST_DELETE, 2, dlgmsg::select, "",
                           dlgmsg::done, 0};

    advanced_widgets() { bootable->set_callback(bootable_callback); }

    // Puts both the caption and the box into options, so that one loop in record_to_fields can
    // hide or show the whole option block for an ISO9660 schedule. report() leaves its widgets
    // out, so they stay visible.
    checkbox* option(int id, const char* caption, const char* letters, const char* hint)
    {
        // The row follows from the field id: FIELD_BOOTABLE is 4, so 6 + 4 - 2 gives row 8. The
        // ids have to stay consecutive, or rows would be left empty.
        const int row = FIRST_OPTION_ROW + id - scheduledjob_advanced::FIELD_VERIFY;
        options.push_back(form.caption(row, caption));
        checkbox* box = form.choice_field(row, id, letters, hint);
        options.push_back(box);
        return box;
    }
    textbox* report(int i)
    {
        const report_field& f = REPORT_FIELDS[i];
        form.caption(FIRST_REPORT_ROW + i, f.caption);
        textbox* t = form.text_field(FIRST_REPORT_ROW + i, f.id, f.accepted, f.hint);
        t->set_callback(choices_callback);
        return t;
    }
    std::unique_ptr<label> note(const char* text)
    {
        // The + 2 is the offset of the bootable row, giving "t+8"; it must be changed along with
        // FIELD_BOOTABLE if that id moves.
        const std::string layout = "t+" + std::to_string(FIRST_OPTION_ROW + 2) + "l+" + std::to_string(NOTE_COLUMN);
        return std::make_unique<label>(form.window(), text, LABEL_ID,
                                       Align(layout.c_str(), {form.frame.ul, form.frame.ul}));
    }
};
advanced_widgets* widgets = nullptr;

// The dialog that last ran show: the report fields' F4 works on its
// schedule.
scheduledjob_advanced* current = nullptr;
// Kept beside current because the callback cannot reach the private schedule_. It is copied in
// show, so a set_record made afterwards takes effect for F4 only at the next show.
scheduledjob* current_schedule = nullptr;

void set_shown(kwidget* w, bool shown)
{
    if (shown)
        w->show();
    else
        w->hide();
}

std::string text_of(const char* value)
{
    return value != nullptr ? value : "";
}

// Appends the notifier picked in the selection to the field in which the key was pressed. Returns
// -1 for events it does not take, and 0 once the selection has been shown, even if nothing was
// chosen there.
int choices_callback(kwidget* widget, kevent* event)
{
    if (event->type != EV_SPECIAL || event->mod0 != CMD_CHOICES || current == nullptr ||
        current_schedule == nullptr || widgets == nullptr)
        return -1;
    auto* field = static_cast<textbox*>(widget);
    if (widgets->notifiers.show() == RESULT_NEXT) {
        if (notifier* chosen = widgets->notifiers.take_selected()) {
            // Names are separated by a space. With "ops" typed, picking "night" on another machine
            // "hostb" yields "ops hostb:night"; on the schedule's own machine it yields "ops
            // night".
            std::string text = field->get_edit_buffer();
            if (!text.empty())
                text += ' ';
            const std::string machine = text_of(chosen->get_machine());
            if (!same_host(machine, text_of(current_schedule->get_machine()), get_local_host_name().c_str()))
                text += machine + ":";
            text += text_of(chosen->get_value(pconfig::KEY_NAME));
            // A name cut at the field's end would name another notifier.
            if (static_cast<int>(text.size()) < field->get_size())
                field->set_text(text.c_str(), 1);
            pconfig::free_pconfig(chosen);
        }
    }
    if (k_display.current != nullptr)
        k_display.current->redraw_all();
    page_done = 0;
    return 0;
}

int bootable_callback(kwidget* widget, kevent* event)
{
    if (event->type == EV_ACTIVATE && widgets != nullptr && widget == widgets->bootable)
        set_shown(widgets->image_note.get(), widgets->bootable->get_state() != 0);
    return -1;
}

bool is_true(const char* value)
{
    return pconfig::is_true(value) != 0;
}

}  // namespace

scheduledjob_advanced::scheduledjob_advanced(scheduledjob* schedule, const char* next, const char* prev,
                                             const char* exit, int commit_mode)
    : pcui_question(0, commit_mode, 0), schedule_(schedule)
{
    set_button_labels(next, prev, exit);
    page_widgets_of(widgets);
    if (schedule_ != nullptr)
        record_to_fields();
}

scheduledjob_advanced::~scheduledjob_advanced()
{
    // Only the dialog that last ran show clears the pointers, so destroying another one does not
    // disable F4 for it. Left set, they would outlive this dialog.
    if (current == this) {
        current = nullptr;
        current_schedule = nullptr;
    }
}

void scheduledjob_advanced::set_record(scheduledjob* schedule)
{
    schedule_ = schedule;
    if (schedule_ != nullptr)
        record_to_fields();
}

// Looks for words that begin with a dash: "-d lp1" and "lp1 -d" give 1, while "lp-1" gives 0
// because no white space precedes the dash.
int scheduledjob_advanced::check_printer_names(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return 0;
    if (text[0] == '-')
        return 1;
    // The text has at least one character here, so p[1] is at most the terminator. The cast is
    // needed because isspace is undefined for negative char values.
    for (const char* p = text; p[1] != '\0'; ++p)
        if (isspace(static_cast<unsigned char>(*p)) && p[1] == '-')
            return 1;
    return 0;
}

// Fills the shared widgets and settles which of them are visible. Bootable support is asked of a
// machine, so the machine has to be worked out first, by way of the sequence and its domain.
void scheduledjob_advanced::record_to_fields()
{
    advanced_widgets* w = page_widgets_of(widgets);
    if (w == nullptr || schedule_ == nullptr)
        return;
    scheduledjob& s = *schedule_;
    // Kept in the object, so fields_to_record writes the option rows by the same decision that
    // showed or hid them here, even if the schedule's flag changes in between.
    iso9660_ = is_true(s.get_value(scheduledjob::KEY_ISO9660));
    w->name->set_text(text_of(s.get_value(pconfig::KEY_NAME)).c_str());

    // Starts as the schedule's machine; a domain that names a machine overrides it below. The
    // string holds its own copy, so it does not depend on domain, which is freed further down.
    std::string machine = text_of(s.get_machine());
    vsequence* sequence = nullptr;
    vdomain* domain = nullptr;
    if (const char* id = s.get_job_value(vjob::KEY_VSEQUENCE); id != nullptr && id[0] != '\0')
        sequence = vsequence::get_vsequence(id);
    if (sequence != nullptr) {
        const char* sid = sequence->get_id();
        w->sequence->set_text(sid != nullptr ? sid : dlgmsg::no_record_id);
        if (auto ref = sequence->get_ref_value(vsequence::KEY_VDOMAIN); ref && !ref->empty())
            domain = vdomain::get_vdomain(ref->c_str());
    } else {
        w->sequence->set_text(dlgmsg::no_record_id);
    }
    if (domain != nullptr) {
        const char* did = domain->get_id();
        w->domain->set_text(did != nullptr ? did : dlgmsg::no_record_id);
        if (domain->get_machine() != nullptr)
            machine = domain->get_machine();
    } else {
        w->domain->set_text(dlgmsg::no_record_id);
    }
    vorn_vars* vars = vorn_vars::get_vorn_vars(machine.empty() ? nullptr : machine.c_str());
    const bool bootable = vars != nullptr && vars->has_bootable_support() != 0;
    if (!iso9660_) {
        set_shown(w->bootable, bootable);
        set_shown(w->unsupported_note.get(), !bootable);
    } else {
        w->unsupported_note->hide();
    }
    pconfig::free_pconfig(vars);
    pconfig::free_pconfig(domain);
    pconfig::free_pconfig(sequence);

    if (!iso9660_) {
        for (kwidget* o : w->options)
            o->show();
        // Needed again: the loop above has just shown all the option widgets, the bootable box
        // included.
        set_shown(w->bootable, bootable);
        const std::string verify = s.get_job_value(vjob::KEY_VERIFY) != nullptr ? s.get_job_value(vjob::KEY_VERIFY)
                                                                                : VERIFY_WORDS[0];
        for (int state = 0; state < 3; ++state)
            if (verify == VERIFY_WORDS[state])
                w->verify->set_state(state);
        w->index->set_state(is_true(s.get_job_value(KEY_INDEX)));
        w->bootable->set_state(is_true(s.get_job_value(KEY_BOOTABLE)));
        w->extent->set_state(is_true(s.get_job_value(KEY_EXTENT_ALONE)));
        w->eject_vols->set_state(is_true(s.get_job_value(KEY_EJECT_VOLS)));
        set_shown(w->image_note.get(), w->bootable->get_state() != 0);
        w->promote_ovr->set_state(is_true(s.get_value(scheduledjob::KEY_PROMOTE_OVR)));
        w->promote_nobkp->set_state(is_true(s.get_value(scheduledjob::KEY_PROMOTE_NOBKP)));
        const std::string eject =
            s.get_job_value(vjob::KEY_EJECT_DONE) != nullptr ? s.get_job_value(vjob::KEY_EJECT_DONE) : EJECT_WORDS[0];
        for (int state = 0; state < 2; ++state)
            if (eject == EJECT_WORDS[state])
                w->eject_done->set_state(state);
    } else {
        for (kwidget* o : w->options)
            o->hide();
        w->image_note->hide();
    }
    for (int i = 0; i < REPORT_COUNT; ++i)
        w->reports[i]->set_text(text_of(s.get_job_value(REPORT_FIELDS[i].key)).c_str(), 0);
}

// Does nothing without widgets or a schedule. For an ISO9660 schedule the hidden boxes were not
// loaded and may still hold another schedule's states, so they are left out and the stored options
// stay as they are.
void scheduledjob_advanced::fields_to_record()
{
    advanced_widgets* w = widgets;
    if (w == nullptr || schedule_ == nullptr)
        return;
    scheduledjob& s = *schedule_;
    if (!iso9660_) {
        const int verify = w->verify->get_state();
        // A state outside 0 to 2 is written as BIT-LEVEL instead of indexing past the table.
        s.set_job_value(vjob::KEY_VERIFY, VERIFY_WORDS[verify >= 0 && verify < 3 ? verify : 0]);
        const auto yes_no = [](checkbox* box) { return box->get_state() != 0 ? "YES" : "NO"; };
        s.set_job_value(KEY_INDEX, yes_no(w->index));
        s.set_job_value(KEY_BOOTABLE, yes_no(w->bootable));
        s.set_job_value(KEY_EXTENT_ALONE, yes_no(w->extent));
        s.set_job_value(KEY_EJECT_VOLS, yes_no(w->eject_vols));
        s.set_value(scheduledjob::KEY_PROMOTE_OVR, yes_no(w->promote_ovr), 0);
        s.set_value(scheduledjob::KEY_PROMOTE_NOBKP, yes_no(w->promote_nobkp), 0);
        s.set_job_value(vjob::KEY_EJECT_DONE, EJECT_WORDS[w->eject_done->get_state() != 0 ? 1 : 0]);
    }
    for (int i = 0; i < REPORT_COUNT; ++i)
        s.set_job_value(REPORT_FIELDS[i].key, w->reports[i]->get_edit_buffer());
}

int scheduledjob_advanced::show()
{
    vtrace(TRACE_ALWAYS, "%s", dlgmsg::advanced_entering);
    advanced_widgets* w = page_widgets_of(widgets);
    if (w == nullptr)
        return mainwinret = RESULT_EXIT;
    // Both are set before run_form, because an F4 press during it reaches choices_callback, which
    // ignores the key while either is null.
    current = this;
    current_schedule = schedule_;
    w->form.buttons.apply(*this);
    // The name is set anew on each show, replacing what record_to_fields put there, so that an
    // unnamed schedule appears under a fixed text.
    if (schedule_ != nullptr && schedule_->is_unnamed())
        w->name->set_text(dlgmsg::unnamed_schedule);
    else if (schedule_ != nullptr)
        w->name->set_text(text_of(schedule_->get_value(pconfig::KEY_NAME)).c_str());
    vtrace(TRACE_ALWAYS, "%s", dlgmsg::advanced_showing);

    for (;;) {
        const int r = run_form(w->form, w->form.buttons.next.get());
        if (r == RESULT_PREV || r == RESULT_EXIT)
            return mainwinret = r;
        if (r != RESULT_NEXT)
            continue;
        // The checks come before fields_to_record, so a refused target leaves the schedule
        // untouched. A failure goes back to the form without refilling it from the schedule, which
        // would overwrite what was typed.
        if (check_printer_names(w->reports[1]->get_edit_buffer()) ||
            check_printer_names(w->reports[3]->get_edit_buffer())) {
            w->printer_notice.show();
            continue;
        }
        if (!recipients_acceptable(w->reports[0]->get_edit_buffer()) ||
            !recipients_acceptable(w->reports[2]->get_edit_buffer())) {
            show_message("%s", dlgmsg::bad_mail_targets);
            continue;
        }
        fields_to_record();
        commit(schedule_);
        return mainwinret = RESULT_NEXT;
    }
}
