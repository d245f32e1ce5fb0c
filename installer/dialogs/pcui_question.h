// The base of every configuration dialog of the installer: a question page
// with four more words that every dialog reads the same way.
//
//   commit mode    0 never save; 1 save only a record that is already
//                  stored; 2 always save
//   list options   handed to the selection lists a dialog opens: 1 the list
//                  offers "[New]", 2 "[New From Wizard]", 4 the delete key
//   behaviour      bits each dialog gives a meaning; the selections read 4
//   flags          (editing menu: a chosen record is opened at once) and
//                  the record list 2 (the only record chosen without
//                  showing the list)
//   machine name   whose records the dialog works on; the local host at
//                  first
//
// Conventions of the dialogs built on it:
//  - Each dialog class builds its window, widgets and sub-dialogs once per
//    process and shares them among its instances.
//  - Only the outermost dialog's commit mode decides whether a record is
//    saved: a dialog hands the dialogs it opens on its record commit mode 2
//    when its own may_commit allows it, else 0.
//  - A wizard copies its record into backup slot 3 when it starts and puts
//    it back when it ends with Cancel, so a cancelled wizard leaves the
//    record (and its file) as it was.
//  - Trace lines go to the trace stream whatever the trace mask.
#pragma once

#include <string>

#include "pages/question.h"

class pconfig;
class kwidget;
struct dialog_form;

class pcui_question : public question {
public:
    // Ids of the record list's requests (never ending a page through the
    // window callback) and of the sequence dialog's Domain button.
    static constexpr int RESULT_NEW = 414, RESULT_WIZARD = 415, RESULT_DOMAIN = 412;
    // List option and behaviour flag bits.
    static constexpr int LIST_NEW = 1, LIST_WIZARD = 2, LIST_DELETE = 4;
    static constexpr int FLAG_AUTO_CHOICE = 2, FLAG_EDIT_MENU = 4;
    // The backup slot of the wizards.
    static constexpr int WIZARD_BACKUP = 3;

    pcui_question(int list_options, int commit_mode, int flags);

    int set_mode(int mode) { return commit_mode_ = mode; }
    int get_mode() const { return commit_mode_; }
    int set_list_options(int options) { return list_options_ = options; }
    int get_list_options() const { return list_options_; }
    int set_flags(int flags) { return flags_ = flags; }
    int get_flags() const { return flags_; }
    // A copy of name (null: empty); answers it.
    const char* set_machine(const char* name);
    const char* get_machine() const { return machine_.c_str(); }

    // Mode 1: whether the record is stored; mode 2: 1; else 0.
    int may_commit(const pconfig* record) const;
    // The record's save when may_commit allows it, its result; else 0 and
    // nothing saved.
    int commit(pconfig* record) const;
    // The commit mode a dialog opened on record gets: 2 or 0.
    int handed_mode(const pconfig* record) const { return may_commit(record) ? 2 : 0; }

    int store_fields() override { return 0; }

protected:
    // One modal run of a dialog window: shown, modal, the focus to
    // first_focus, keys until a page-ending id; the modal state ended,
    // hidden, the three buttons visible again, store_fields. mainwinret.
    int run_form(dialog_form& form, kwidget* first_focus);

private:
    int list_options_;
    int commit_mode_;
    int flags_;
    std::string machine_;
};

namespace pcinstance {
// The shared record object of an id machine:group/name, of the class the
// group names (compared in lower case): "defaults", "incoming" and
// "original" plain records, "vdomain", "vsequence", "vjob", "schent",
// "action", "schj", "asyncn", "notifier", "checklist" their classes. An id
// without a group, or a group outside that table, is an internal error
// (exit 44). The caller owns one use.
pconfig* instantiate(const char* id);
}  // namespace pcinstance
