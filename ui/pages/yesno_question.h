// yesno_question: a question text and two radio boxes labelled with the
// two choices ("Accept" and "Decline" by default), with the Next, Prev and
// Exit buttons, on a 45 x 18 window. While the focus rests on Next, Up
// selects the first choice and Down the second. The answer is read from
// the first box after every run, whatever ended it.
#pragma once

#include <string>

#include "pages/question.h"

class yesno_question : public question {
public:
    yesno_question(const char* text, const char* accept, const char* decline, const char* next, const char* prev,
                   const char* exit);
    ~yesno_question() override;

    // Copies; a null text is empty, null choices are "Accept" and
    // "Decline".
    int set_texts(const char* text, const char* accept, const char* decline);
    // 1 the first choice, 0 the second (1 at construction).
    int get_answer() const { return answer_; }
    // Stored as given; non-zero selects the first choice.
    int set_answer(int flag);
    int show() override;
    int store_fields() override { return 0; }

private:
    std::string text_, accept_, decline_;
    int answer_ = 1;
};
