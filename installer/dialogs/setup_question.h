// setup_question: the backup resources (devices) of one machine in a list:
// choose one, make one ("[NEW]", list options non-zero), open one for
// editing (behaviour flag 4) or delete one (list option 4, F6 or Ctrl-X,
// without a question). The machine field names the machine listed: Enter
// in it rescans and moves the focus to Next, leaving it with Tab rescans
// only; it takes host-name characters only, and a name starting with '-'
// is refused (it would reach the remote shell as an option).
//
// The result is an id machine:type!name, "" for the "NONE" entry (allow-
// none flag). A machine that cannot be used shows " ERROR: <reason> " and
// an empty list without "NONE" or "[NEW]"; Next on an empty list then gives
// "" when NONE is allowed and the "must select" page otherwise. NONE under
// edit-on-select is a plain choice. At most 498 resources are listed (the
// rest are left out with a notice on the status line).
//
// A resource made or edited here is saved under commit mode 2; a save that
// fails is shown as an error and the list stays up.
#pragma once

#include <string>
#include <vector>

#include "dialogs/pcui_question.h"

class setup_question : public pcui_question {
public:
    static constexpr int TABLE_MAX = 500;
    static constexpr int LIST_ID = 666, MACHINE_FIELD = 10;

    setup_question(const char* next, const char* prev, const char* exit, int allow_none, int list_options);
    ~setup_question() override;

    int show() override;
    const char* get_result() const { return result_.c_str(); }
    void set_result(const char* id) { result_ = id != nullptr ? id : ""; }
    void set_title(const char* text) { title_ = text != nullptr ? text : ""; }
    void set_filter(const char* word) { filter_ = word != nullptr ? word : ""; }
    void set_notice(const char* text) { notice_ = text != nullptr ? text : ""; }
    // The name part of the result (after '!', else ':'); "NONE" for none.
    std::string get_current_name() const;

    // The text of the status line shown last.
    static std::string status_line();
    // The notice line of the list shown last.
    static std::string notice_line();

    static int first_button_keys(kwidget* w, kevent* event);
    static int list_callback(kwidget* w, kevent* event);
    static int machine_field_callback(kwidget* w, kevent* event);

private:
    struct entry {
        std::string name, desc, type;
    };
    // False when the machine could not be scanned.
    bool fill_list();
    bool scan_machine(std::vector<std::string>& names, std::vector<std::string>& types,
                      std::vector<std::string>& descs);
    void show_current();
    const entry* current() const;
    std::string built_id(const entry& e) const;
    // 400 when done, 402 to leave, 0 to go on.
    int edit(const entry* e, bool is_new);
    int must_select();

    std::vector<entry> entries_;
    int new_id_ = -1, none_id_ = -1;
    std::string machine_;
    std::string result_, title_, filter_ = "archive", notice_;
    int allow_none_;
};
