// The shared window and pages of the scheduled-job dialog, for its two
// source files.
#pragma once

#include "dialogs/devices_sel.h"
#include "dialogs/dialog_form.h"
#include "dialogs/schedule_advanced.h"
#include "dialogs/schedule_question.h"
#include "dialogs/selection.h"
#include "dialogs/texts.h"
#include "dialogs/vsequence_sel.h"
#include "pages/infoquestion.h"
#include "pages/yesno_question.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/textbox.h"

namespace sjq {

// Declares the single window and the set of sub-pages on which the scheduled-job dialogs work,
// with the layout constants that place the widgets. The window's constructor creates the widgets
// and keeps pointers to those that change later; the dialog then reads and writes through them.
// Both objects are reached through the two pointers at the end, which are null at program start.
constexpr int HELP_TOPIC = 16;
// Shared by the labels and the media fields, so it does not identify a single widget.
constexpr int LABEL_ID = 1000;
constexpr int DAYS = 7, REPORTS = 4;
// Rows of the window's interior.
constexpr int NAME_ROW = 0, TIME_ROW = 1, SEQUENCE_ROW = 2, DOMAIN_ROW = 3, PRIMARY_ROW = 4, OVERFLOW_ROW = 5,
              HEADER_ROW = 6, FIRST_DAY_ROW = 7, ADVANCED_ROW = 15, FIRST_REPORT_ROW = 16;
// The labels right of the Change buttons, and the media fields.
constexpr int VALUE_COLUMN = 28, MEDIA_COLUMN = 25;
// Day box letters: blank, master, differential, incremental; or blank and
// a master backup.
constexpr const char* TYPED_LETTERS = " MDI";
constexpr const char* MASTER_LETTERS = " X";

// form is declared first because the constructor body builds the widgets on it; the pointers start
// null and are filled there.
struct schedule_widgets {
    dialog_form form{"scheduledjob_question", 80, 22, HELP_TOPIC};
    textbox* name = nullptr;
    label* name_label = nullptr;
    textbox* time = nullptr;
    label* clock = nullptr;
    checkbox* enabled = nullptr;
    button* sequence_button = nullptr;
    label* sequence = nullptr;
    label* domain = nullptr;
    button* resource_button = nullptr;
    label* primary = nullptr;
    label* overflow_caption = nullptr;
    label* overflow = nullptr;
    checkbox* days[DAYS] = {};
    textbox* media[DAYS] = {};
    // In the order mail summary, print summary, mail failures, print failures.
    label* reports[REPORTS] = {};

    schedule_widgets();

private:
    label* at(int row, int column, const char* text);
    textbox* field(int row, int column, int width, int size, int id, const char* accepted, const char* hint);
    checkbox* box(int row, int column, int id, const char* letters, const char* hint);
    button* change(int row, int id, const char* hint);
};

// Built without a schedule or machine. show() supplies both, and choose_sequence() replaces the
// sequence list's options before it opens.
struct schedule_pages {
    devices_sel devices{pcui_question::LIST_NEW | pcui_question::LIST_WIZARD, 2, dlgmsg::next, dlgmsg::prev,
                        dlgmsg::cancel};
    vsequence_sel sequences{0, 0, dlgmsg::next, dlgmsg::prev, dlgmsg::cancel, 0};
    scheduledjob_advanced advanced{nullptr, dlgmsg::next, "", dlgmsg::cancel, 0};
    yesno_question notification{dlgmsg::notification_question, dlgmsg::add_notification, dlgmsg::no_notification,
                                dlgmsg::next, "", ""};
    infoquestion name_notice{dlgmsg::name_notice, "", "", dlgmsg::retry};
    infoquestion time_notice{dlgmsg::time_notice, "", "", dlgmsg::retry};
    schedule_pages();
};

// Code that can run before the window exists tests this for null, as set_sequence() does.
extern schedule_widgets* widgets;
extern schedule_pages* pages;

}  // namespace sjq
