// hostname_page: the window of the host name page, a 50 x 7 page that asks
// for the fully qualified host name. Its field takes only the characters
// of a host name (hostname_question::NAME_CHARACTERS, hyphen included);
// the focus starts in the field. The logic around it (proposing, checking,
// completing and storing the name) is hostname_question's.
#pragma once

#include <string>

#include "pages/question.h"

class hostname_page : public question {
public:
    // Empty labels hide their buttons.
    hostname_page(const char* next, const char* prev, const char* exit);
    ~hostname_page() override;

    // The text the field starts with.
    void set_name(const std::string& name) { name_ = name; }
    // What the user left in the field, whatever ended the page.
    const std::string& get_name() const { return name_; }
    // The result id; 402 when the display is not active.
    int show() override;
    int store_fields() override { return 0; }

private:
    std::string name_;
};
