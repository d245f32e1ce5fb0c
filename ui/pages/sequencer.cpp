// The wizard stepper.
#include "pages/sequencer.h"

#include <cstdio>

#include "toolkit/messages.h"

// Steps through a list of borrowed pages, running one at a time until a result ends the wizard.
// The outcome of a page is read from mainwinret, and current_ carries the position from one run to
// the next.
sequencer::sequencer() = default;
sequencer::~sequencer() = default;

int sequencer::add(question* page)
{
    pages_.push_back(page);
    return 0;
}

int sequencer::set_flag(long flag)
{
    flag_ = flag;
    return 0;
}

int sequencer::show()
{
    page_done = 0;
    if (pages_.empty())
        return 1;
    if (current_ < 0 || current_ >= count())
        current_ = 0;
    for (;;) {
        question* page = pages_[static_cast<size_t>(current_)];
        page->set_context(get_context0(), get_context1());
        page->show();
        const int r = mainwinret;
        switch (r) {
        case RESULT_PREV:
            if (current_ == 0)
                return RESULT_PREV;
            --current_;
            page_done = 0;
            break;
        case RESULT_NEXT:
            if (current_ == count() - 1)
                return RESULT_NEXT;
            ++current_;
            page_done = 0;
            break;
        case RESULT_EXIT:
            current_ = 0;
            return RESULT_EXIT;
        default:
            printf(kmsg::sequencer_broken, r);
            break;
        }
        // Moving to another page cleared the flag above, so it is still set only after an id the
        // switch does not know, such as 417.
        if (page_done)
            return 1;
    }
}
