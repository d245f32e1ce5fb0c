// sequencer: runs a list of pages as a wizard. Next on a page goes to the
// next page and on the last one finishes the wizard (400); Prev goes back
// and on the first page leaves the wizard backwards (401); Exit leaves it
// (402) and the next run starts on the first page. A page ended by any
// other id (417, a dialog's own id) makes the sequencer write "this is
// broken, mainwinret = <id>" to standard output and return 1.
//
// The current page is kept between runs: after a finished wizard (400) the
// next run starts on the last page. Each page gets the sequencer's two
// context words before it runs. The pages stay the caller's.
#pragma once

#include <vector>

#include "pages/question.h"

class sequencer : public question {
public:
    sequencer();
    ~sequencer() override;

    // Appends a page (as many as wanted).
    int add(question* page);
    // Kept; not read.
    int set_flag(long flag);
    // 400, 401, 402, or 1 (a page ended otherwise, or there is no page).
    int show() override;
    int store_fields() override { return 0; }

    int count() const { return static_cast<int>(pages_.size()); }
    int current() const { return current_; }

private:
    std::vector<question*> pages_;
    long flag_ = 0;
    int current_ = 0;
};
