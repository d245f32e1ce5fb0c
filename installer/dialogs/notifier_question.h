// notifier_question: one notifier's name, description, kind (e-mail or
// printer), message format, delivery command, recipients and print
// options. Next refuses an empty name (the form stays) and recipients that
// hold anything but address characters (letters, digits, blanks and
// @ . _ - + = : , /; a notice, then the form again): each recipient is
// handed to the delivery command. Otherwise the fields are written back
// and the notifier saved when the commit mode allows.
//
// An e-mail notifier keeps one delivery command per message kind: when the
// format changes between HTML and any other and the command was left as
// loaded, the command remembered for the new kind (NF_MIMEMAIL for HTML,
// NF_TEXTMAIL otherwise, when set) replaces it; then the command is
// remembered for the current kind. A printer notifier touches neither.
#pragma once

#include "dialogs/pcui_question.h"

class notifier;

class notifier_question : public pcui_question {
public:
    static constexpr int FIELD_NAME = 100, FIELD_DESC = 101, FIELD_TYPE = 102, FIELD_FORMAT = 103,
                         FIELD_COMMAND = 104, FIELD_RECIPIENTS = 105, FIELD_CR = 106, FIELD_FF = 107;
    static constexpr const char* KEY_TEXTMAIL = "NF_TEXTMAIL";
    static constexpr const char* KEY_MIMEMAIL = "NF_MIMEMAIL";

    notifier_question(notifier* record, const char* next, const char* prev, const char* exit, int commit_mode);
    ~notifier_question() override;

    void set_notifier(notifier* record) { notifier_ = record; }
    // 400 after writing back; else the id that ended the dialog.
    int show() override;

private:
    notifier* notifier_;
};

// 1 when every character of text is an address character.
int recipients_acceptable(const char* text);
