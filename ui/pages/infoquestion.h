// infoquestion: an information text with up to three buttons (Next, Prev,
// Exit; a button without a label is hidden) on a 45 x 15 window. The focus
// starts on Next, or on Exit when the page has no Next label.
#pragma once

#include <string>

#include "pages/question.h"

class infoquestion : public question {
public:
    // The text is copied (null: empty); backslash codes at the start of a
    // line centre ("\c") or right-align it.
    infoquestion(const char* text, const char* next, const char* prev, const char* exit);
    ~infoquestion() override;

    int set_text(const char* text);
    const char* get_text() const { return text_.c_str(); }
    int show() override;
    int store_fields() override { return 0; }

private:
    std::string text_;
};
