// The scheduled-job dialog: its window, the run of the editor and the
// completion of a schedule without resource or sequence. The window's
// fields and the schedule's values are converted in schedule_fields.cpp.
#include "dialogs/schedule_question.h"

#include <sys/select.h>

#include <cctype>
#include <ctime>
#include <string>

#include "base/base.h"
#include "dialogs/schedule_widgets.h"
#include "dialogs/texts.h"
#include "pages/msgbox.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "schjob/scheduledjob.h"
#include "toolkit/display.h"

namespace sjq {

// Runs one editing session on a schedule: backs the record up, loads it into the window, has a
// missing resource or sequence chosen, then reopens the window until a save succeeds or the user
// leaves. The window and its sub-pages sit behind these two shared pointers, so several dialog
// objects, such as the list's editor and the wizard's review, work on the same widgets. That is
// why show() hands over its own labels, machine and record again before the window opens. Results
// travel through mainwinret: the key loop ends, then show() reads the id there and acts on it.
schedule_widgets* widgets = nullptr;
schedule_pages* pages = nullptr;

namespace {

// Builds the position part of an Align text: place(1, 50) gives "t+1l+50".
std::string place(int row, int column)
{
    return "t+" + std::to_string(row) + "l+" + std::to_string(column);
}
// Puts the width and a height of one row in front of the position: the media field of day 0,
// sized(22, 7, 25), becomes "z+22+1t+7l+25".
std::string sized(int width, int row, int column)
{
    return "z+" + std::to_string(width) + "+1" + place(row, column);
}

}  // namespace

// Labels are made on form.window(), whereas the text and check boxes below are made on form.grid.
// The form adopts the widget; the pointer returned is for later updates.
label* schedule_widgets::at(int row, int column, const char* text)
{
    auto* l = new label(form.window(), text, LABEL_ID, Align(place(row, column).c_str(), {form.frame.ul, form.frame.ul}));
    form.adopt(l);
    return l;
}

textbox* schedule_widgets::field(int row, int column, int width, int size, int id, const char* accepted,
                                 const char* hint)
{
    auto* t = new textbox(form.grid.get(), size, id, hint,
                          Align(sized(width, row, column).c_str(), {form.frame.ul, form.frame.ul}));
    t->set_filter(accepted);
    form.adopt(t);
    return t;
}

checkbox* schedule_widgets::box(int row, int column, int id, const char* letters, const char* hint)
{
    auto* c = new checkbox(form.grid.get(), id, hint, Align(place(row, column).c_str(), {form.frame.ul, form.frame.ul}));
    c->set_state_letters(letters);
    form.adopt(c);
    return c;
}

button* schedule_widgets::change(int row, int id, const char* hint)
{
    return form.button_field(row, id, dlgmsg::change, hint);
}

schedule_widgets::schedule_widgets()
{
    form.window()->set_title(dlgmsg::schedule_title);
    at(NAME_ROW, 0, "Schedule Name:");
    name = field(NAME_ROW, dialog_form::FIELD_COLUMN, 15, 50, scheduledjob_question::FIELD_NAME, dlgmsg::name_chars,
                 dlgmsg::schedule_name_hint);
    // Occupies the same cell as the name field, so the two cannot be visible together. show()
    // therefore asks name->is_shown() before it puts the focus on the field.
    name_label = at(NAME_ROW, dialog_form::FIELD_COLUMN, dlgmsg::no_schedule_name);
    at(TIME_ROW, 9, "Time:");
    time = field(TIME_ROW, dialog_form::FIELD_COLUMN, 8, 10, scheduledjob_question::FIELD_TIME, dlgmsg::time_chars,
                 dlgmsg::time_hint);
    // The time field is 8 wide, so an offset of 10 leaves two blank columns before the clock.
    clock = at(TIME_ROW, dialog_form::FIELD_COLUMN + 10, "");
    // Clear of the clock, which ends in column 39.
    at(TIME_ROW, 41, "Enabled:");
    enabled = box(TIME_ROW, 50, scheduledjob_question::FIELD_ENABLED, " X", dlgmsg::enabled_hint);
    at(SEQUENCE_ROW, 0, "Sequence:");
    sequence_button = change(SEQUENCE_ROW, scheduledjob_question::BUTTON_SEQUENCE, dlgmsg::sequence_change_hint);
    sequence = at(SEQUENCE_ROW, VALUE_COLUMN, dlgmsg::no_record_id);
    at(DOMAIN_ROW, 0, "Backup Domain:");
    domain = at(DOMAIN_ROW, VALUE_COLUMN, dlgmsg::no_record_id);
    at(PRIMARY_ROW, 0, "Primary Resource:");
    resource_button = change(PRIMARY_ROW, scheduledjob_question::BUTTON_RESOURCE, dlgmsg::change_hint);
    primary = at(PRIMARY_ROW, VALUE_COLUMN, dlgmsg::none);
    overflow_caption = at(OVERFLOW_ROW, 0, "Overflow Resource:");
    overflow = at(OVERFLOW_ROW, dialog_form::FIELD_COLUMN, dlgmsg::none);
    at(HEADER_ROW, 0, dlgmsg::days_header);
    // Days 0 to 6 fill rows 7 to 13, which leaves row 14 blank above the advanced button. The
    // seven boxes share one id, so the index in days, not the id, tells the weekday.
    for (int day = 0; day < DAYS; ++day) {
        at(FIRST_DAY_ROW + day, 0, dlgmsg::day_names[day]);
        days[day] = box(FIRST_DAY_ROW + day, dialog_form::FIELD_COLUMN, scheduledjob_question::FIELD_DAY,
                        TYPED_LETTERS, dlgmsg::day_hint);
        media[day] = field(FIRST_DAY_ROW + day, MEDIA_COLUMN, 22, 40, LABEL_ID, nullptr, dlgmsg::media_hint);
        media[day]->set_text(("st" + std::to_string(day)).c_str(), 0);
    }
    at(ADVANCED_ROW, 0, "Notify / Advanced:");
    change(ADVANCED_ROW, scheduledjob_question::BUTTON_ADVANCED, dlgmsg::advanced_change_hint);
    const char* captions[REPORTS] = {"Mail Summary To:", "Print Summary To:", "Mail Failures To:",
                                     "Print Failures To:"};
    const char* initial[REPORTS] = {"mailto", "printto", "mailfail", "printfail"};
    // Two reports to a row: 0 and 1 on row 16, 2 and 3 on row 17. Odd ones start at column 44 with
    // their value at 64 (44 + 20).
    for (int i = 0; i < REPORTS; ++i) {
        const int row = FIRST_REPORT_ROW + i / 2;
        const int column = i % 2 == 0 ? 0 : 44;
        at(row, column, captions[i]);
        reports[i] = at(row, column + (i % 2 == 0 ? dialog_form::FIELD_COLUMN : 20), initial[i]);
    }
}

schedule_pages::schedule_pages()
{
    devices.set_notice(dlgmsg::schedule_devices_notice);
}

}  // namespace sjq

using namespace sjq;

// List options and flags start as 0; an owner that needs others sets them before show(), as the
// selection and the wizard do.
scheduledjob_question::scheduledjob_question(scheduledjob* schedule, const char* next, const char* prev,
                                             const char* exit, int commit_mode)
    : pcui_question(0, commit_mode, 0), schedule_(schedule)
{
    set_button_labels(next, prev, exit);
    page_widgets_of(widgets);
    shared_pages_of(pages);
}

scheduledjob_question::~scheduledjob_question() = default;

// The pointer is kept as given, so the schedule must stay alive through the next show(). With
// null, show() returns RESULT_EXIT at once.
void scheduledjob_question::set_record(scheduledjob* schedule)
{
    schedule_ = schedule;
}

// Asks the device selection for its present choice, unlike get_resource_name(), which reads the
// copy in resources_. After the user has picked devices the two can differ until set_resource() is
// called.
const char* scheduledjob_question::get_resource(int which)
{
    const char* name = shared_pages_of(pages).devices.get_resource(which);
    if (name == nullptr || name[0] == '\0' || std::string(name) == dlgmsg::none)
        return nullptr;
    return name;
}

// Keeps resources_, the label and the device selection in step. For example, set_resource(1,
// nullptr) stores and shows "NONE" but hands on "". An index other than 0 or 1 is ignored, as
// resources_ has two slots.
void scheduledjob_question::set_resource(int which, const char* name)
{
    if (which < 0 || which > 1)
        return;
    resources_[which] = none_if_empty(name);
    if (widgets != nullptr)
        (which == 0 ? widgets->primary : widgets->overflow)->set_text(resources_[which].c_str());
    // The device selection holds none as an empty id: it writes what it
    // holds into the jobs, where "NONE" would name a resource.
    shared_pages_of(pages).devices.set_resource(which, get_resource_name(which));
}

// The pointer leads into resources_ and holds until that slot is set again.
const char* scheduledjob_question::get_resource_name(int which) const
{
    return resources_[which] == dlgmsg::none ? "" : resources_[which].c_str();
}

// Returns the caller's own pointer when there is text, without a copy, so the result lives no
// longer than the argument.
const char* scheduledjob_question::none_if_empty(const char* text)
{
    return text != nullptr && text[0] != '\0' ? text : dlgmsg::none;
}

// "24:00" fails at its second digit, as 24 exceeds 23; "1:2:3" fails because the second colon
// lands in the minute part, where it is no digit. Leading zeros pass, so "007:5" is accepted.
int scheduledjob_question::check_time(const char* text)
{
    if (text == nullptr)
        return 1;
    const std::string t = text;
    const size_t colon = t.find(':');
    if (colon == std::string::npos)
        return 1;
    const int limits[2] = {23, 59};
    const std::string parts[2] = {t.substr(0, colon), t.substr(colon + 1)};
    for (int i = 0; i < 2; ++i) {
        long value = 0;
        for (char c : parts[i]) {
            // The cast matters: isdigit is undefined for a negative char, which a byte above 127
            // can be.
            if (!isdigit(static_cast<unsigned char>(c)))
                return 1;
            value = value * 10 + (c - '0');
            // Tested after each digit, so a long run of digits stops here before value can
            // overflow.
            if (value > limits[i])
                return 1;
        }
    }
    return 0;
}

// Remembers the id and shows it with its domain. An id whose record cannot be loaded is still kept
// and shown as given, with the text for a missing domain, so complete_schedule() counts it as a
// sequence.
void scheduledjob_question::set_sequence(const char* id)
{
    schedule_widgets* w = widgets;
    if (id == nullptr || id[0] == '\0') {
        sequence_id_.clear();
        if (w != nullptr) {
            w->sequence->set_text("");
            w->domain->set_text("");
        }
        return;
    }
    vsequence* sequence = vsequence::get_vsequence(id);
    sequence_id_ = id;
    if (w != nullptr) {
        const char* sid = sequence != nullptr ? sequence->get_id() : nullptr;
        w->sequence->set_text(sid != nullptr ? sid : id);
        vdomain* domain = sequence != nullptr ? sequence->get_vdomain() : nullptr;
        const char* did = domain != nullptr ? domain->get_id() : nullptr;
        w->domain->set_text(did != nullptr ? did : dlgmsg::no_sequence_domain);
    }
    // Released last, because sid and did may point into the record.
    pconfig::free_pconfig(sequence);
}

// Folds every result but Prev and Exit into RESULT_NEXT, after bringing the window up to date with
// the new devices.
int scheduledjob_question::choose_resources()
{
    const int r = shared_pages_of(pages).devices.show();
    if (r == RESULT_PREV || r == RESULT_EXIT)
        return r;
    update_view();
    return RESULT_NEXT;
}

int scheduledjob_question::choose_sequence()
{
    vsequence_sel& sequences = shared_pages_of(pages).sequences;
    sequences.set_list_options(get_list_options());
    sequences.set_mode(handed_mode(schedule_));
    const int r = sequences.show();
    if (r != RESULT_NEXT)
        return r;
    // Next with nothing held leaves the former sequence in place and still counts as RESULT_NEXT.
    // The id is read before the record is released.
    if (vsequence* chosen = sequences.take_selected()) {
        set_sequence(chosen->get_id());
        pconfig::free_pconfig(chosen);
    }
    return RESULT_NEXT;
}

int scheduledjob_question::end(int result, bool save_failed, bool stored_before)
{
    // A save that failed may have written part of the schedule's records:
    // a new schedule's are taken out again, a stored one is written back
    // as it was when the editor opened.
    if (save_failed && !stored_before)
        schedule_->destroy();
    // Comes between the two repairs on purpose: destroy() runs first, and the commit below needs
    // the old values back in the schedule to write them.
    schedule_->restore(BACKUP_SLOT);
    if (save_failed && stored_before)
        commit(schedule_);
    return mainwinret = result;
}

// With both missing, devices are asked first, then the sequence. With a resource already set the
// device step is skipped, and Prev in the sequence list then leaves the dialog, as there is no
// earlier step to return to.
int scheduledjob_question::complete_schedule()
{
    bool devices_ran = false;
    bool choose_devices = get_resource(0) == nullptr;
    for (;;) {
        if (choose_devices) {
            const int r = choose_resources();
            if (r == RESULT_PREV || r == RESULT_EXIT)
                return r;
            devices_ran = true;
        }
        if (!sequence_id_.empty())
            return RESULT_NEXT;
        const int r = choose_sequence();
        // Prev goes back one step by setting choose_devices, which stays set, so the device
        // selection opens again although a resource is now held.
        if (r == RESULT_PREV && devices_ran) {
            choose_devices = true;
            continue;
        }
        if (r == RESULT_PREV || r == RESULT_EXIT)
            return r;
        return RESULT_NEXT;
    }
}

// Repaints at most once per second, however often the key loop calls it. The caller owns
// *shown_second; starting it at -1 makes the first call paint.
void scheduledjob_question::tick_clock(long* shown_second)
{
    const time_t now = ::time(nullptr);
    if (static_cast<long>(now) == *shown_second || widgets == nullptr)
        return;
    *shown_second = static_cast<long>(now);
    struct tm local {};
    localtime_r(&now, &local);
    char text[32];
    // The expanded format has to fit 31 characters plus the terminator.
    strftime(text, sizeof text, dlgmsg::clock_format, &local);
    widgets->clock->set_text(text);
    widgets->form.window()->post_paint(widgets->clock);
    if (k_display.current != nullptr)
        k_display.current->refresh();
}

// Clears page_done itself, so a mark left by an earlier page cannot end this one. The loop then
// runs until handling a key sets it; the clock is looked at before each key and after each wait.
void scheduledjob_question::run_editor_keys()
{
    long shown_second = -1;
    page_done = 0;
    while (!page_done) {
        tick_clock(&shown_second);
        // Every key the display holds is handled now: the curses layer may
        // have read ahead keys that select would not report on the input.
        if (k_display.current->poll_key() > 0) {
            last_result_ = 0;
            continue;
        }
        k_display.current->wait_input(2000);
    }
}

int scheduledjob_question::show()
{
    vtrace(TRACE_ALWAYS, "%s", dlgmsg::schedule_entering);
    schedule_widgets* w = page_widgets_of(widgets);
    if (schedule_ == nullptr || w == nullptr)
        return mainwinret = RESULT_EXIT;
    schedule_pages& p = shared_pages_of(pages);
    // The window is shared, so the labels of whichever dialog object ran last would otherwise
    // remain on its buttons.
    w->form.buttons.apply(*this);
    p.sequences.set_machine(get_machine());
    p.devices.set_machine(get_machine());
    p.devices.set_list_options(get_list_options());
    p.devices.set_mode(2);
    // Worked out at every show(), because the owner may have set other flags or another record
    // since the last one.
    simple_view_ = (get_flags() & FLAG_SIMPLE) != 0 && !pconfig::is_true(schedule_->get_value(scheduledjob::KEY_ADVANCED));
    // Taken before the fields are loaded or a sub-page runs, so each later restore from this slot
    // returns to the state at opening.
    schedule_->backup(BACKUP_SLOT);
    p.advanced.set_record(schedule_);
    record_to_fields();
    vtrace(TRACE_ALWAYS, "%s", dlgmsg::schedule_showing);

    // Leaving here needs no end(): nothing has been committed yet, so restoring the values is
    // enough.
    if (const int r = complete_schedule(); r != RESULT_NEXT) {
        schedule_->restore(BACKUP_SLOT);
        return mainwinret = r;
    }
    bool name_focus = schedule_->is_unnamed() != 0;
    bool time_focus = false;
    // Read before the first commit, which may itself make the schedule persistent. end() needs to
    // know whether records existed before this session.
    const bool stored_before = schedule_->is_persistent() != 0;
    bool save_failed = false;
    for (;;) {
        kwidget* focus = w->form.buttons.next.get();
        // Name comes before time, and the Next button is the default. Both focus flags are cleared
        // below, so each steers one opening of the window.
        if (w->name->is_shown() && (name_focus || w->name->get_edit_buffer()[0] == '\0'))
            focus = w->name;
        else if (time_focus)
            focus = w->time;
        name_focus = time_focus = false;
        open_page_window(w->form.window());
        w->form.window()->set_focus(focus);
        run_editor_keys();
        close_page_window(w->form.window());
        w->form.show_buttons();
        store_fields();

        int r = mainwinret;
        if (r == RESULT_NEXT) {
            // Name and time are checked before fields_to_record(), so a window rejected here is
            // not written into the schedule on this pass.
            if (!name_given()) {
                p.name_notice.show();
                continue;
            }
            if (check_time(w->time->get_edit_buffer()) != 0) {
                p.time_notice.show();
                time_focus = true;
                continue;
            }
            fields_to_record();
            // Without report targets the user is asked whether to add one. Answer 1, which is
            // preset, turns Next into the advanced button, so nothing is saved this round and the
            // question can come again at the next Next.
            if (!schedule_->has_report_targets()) {
                p.notification.set_answer(1);
                p.notification.show();
                if (p.notification.get_answer() == 1)
                    r = BUTTON_ADVANCED;
            }
            if (r == RESULT_NEXT) {
                // A save that failed is not a saved schedule: told, and the
                // editor stays open to mend it or to cancel.
                if (const int status = commit(schedule_); status != 0) {
                    show_message(dlgmsg::schedule_save_failed, w->name->get_edit_buffer(), status);
                    // Stays true for the rest of the session: a later Prev or Cancel must still
                    // undo what this attempt may have written, even after further edits.
                    save_failed = true;
                    continue;
                }
                return mainwinret = RESULT_NEXT;
            }
        }
        if (r == RESULT_PREV || r == RESULT_EXIT)
            return end(r, save_failed, stored_before);
        if (r == BUTTON_SEQUENCE || r == BUTTON_RESOURCE) {
            // Exit inside a selection ends the whole editor, while Prev there merely returns to
            // the window.
            if ((r == BUTTON_SEQUENCE ? choose_sequence() : choose_resources()) == RESULT_EXIT)
                return end(RESULT_EXIT, save_failed, stored_before);
            continue;
        }
        if (r != BUTTON_ADVANCED)
            continue;
        if (!name_given()) {
            p.name_notice.show();
            continue;
        }
        // The window goes into the schedule first so the advanced page starts from the current
        // entries; record_to_fields() then brings its changes back. The page's own result is not
        // looked at, so the editor reopens either way.
        fields_to_record();
        p.advanced.set_record(schedule_);
        p.advanced.show();
        record_to_fields();
    }
}

bool scheduledjob_question::name_given() const
{
    return widgets != nullptr && widgets->name->get_edit_buffer()[0] != '\0';
}
