// text_question: the wizard page that asks for one line of text: a prompt,
// one field of at most 499 characters that takes only the accepted
// characters (all printable ones without a set), and the Next, Prev and
// Exit buttons, on an 80 x 10 window titled by the page.
//
// Next on a blank field (empty or white space only) is refused silently
// when empty values are not allowed: the page stays and the field gets the
// focus. Next and Prev end the page with the field's text as the value;
// Exit leaves the value as it was before the run. F6 (417) does not end
// this page. A character typed while a button has the focus goes into the
// field, which takes the focus (a fresh field starts anew with it).
#pragma once

#include <optional>
#include <string>

#include "pages/question.h"

class text_question : public question {
public:
    // Texts are copied; a null value or title is empty; null accepted
    // characters accept every printable character.
    text_question(const char* next, const char* prev, const char* exit, const char* prompt, const char* accepted,
                  const char* value, const char* title);
    ~text_question() override;

    const char* get_text() const { return value_.c_str(); }
    // A copy (null: empty); answers it.
    const char* set_text(const char* text);
    // 0: Next refuses a blank field (1 at construction).
    int set_allow_empty(int flag);
    int show() override;
    int store_fields() override { return 0; }

private:
    std::string prompt_, value_, title_;
    std::optional<std::string> accepted_;
    int allow_empty_ = 1;
};
