// rtype_question: the page that names a new backup resource and picks its
// type: a prompt, a name field of at most 39 characters and a one-row type
// selector stepped with Left and Right (which never leave it; Return does
// nothing there), with the Next, Prev and Exit buttons, on a 60 x 5 window
// titled " Select Resource Name And Type ". The window has three rows
// inside: the prompt, the name, and the type, whose row the buttons share
// to the right of the selector.
//
// The types are the resource type numbers: 1 "AutoChanger", 2 "Tape
// Drive", 3 "CD-ROM", 4 "Other Device", 5 "DVD". A run ended with Next or
// Prev takes the field's text (empty too: the caller decides) and the
// selected type; other endings keep both.
#pragma once

#include <optional>
#include <string>

#include "pages/question.h"

// The shown names of the resource types 0 to 5.
extern const char* const resource_type_names[6];

class rtype_question : public question {
public:
    rtype_question(const char* next, const char* prev, const char* exit, const char* prompt, const char* name,
                   int type);
    ~rtype_question() override;

    // Null when there is none.
    const char* get_name() const { return name_ ? name_->c_str() : nullptr; }
    int set_name(const char* name);
    int get_type() const { return type_; }
    // A type without an item leaves the selector as it was at the next run.
    int set_type(int type);
    int show() override;
    int store_fields() override { return 0; }

private:
    std::string prompt_;
    std::optional<std::string> name_;
    int type_ = 0;
};
