// The page loop of the record wizards.
#include "dialogs/wizard_pages.h"

#include "dialogs/texts.h"
#include "pages/question.h"
#include "pages/yesno_question.h"

void wizard_run::set_labels(const char* next, const char* prev, const char* exit)
{
    // The common labels go on first because the two ends are then overwritten. With a single page,
    // that page gets both the wizard's Prev and its Next.
    for (question* page : pages)
        page->set_button_labels(dlgmsg::next, dlgmsg::prev, exit);
    if (!pages.empty()) {
        pages.front()->set_prev_label(prev);
        pages.back()->set_next_label(next);
    }
}

int wizard_run::run(const std::function<int()>& open_dialog, const std::function<void()>& reload,
                    const std::function<void()>& cancel, const std::function<void()>& back_out)
{
    const size_t count = pages.size();
    size_t at = 0;
    bool forwards = true;
    while (at < count) {
        question* page = pages[at];
        // A page passed over while going back at position 0 counts as Prev on the first page. If
        // page 0 is refused, Prev on page 1 moves to 0, runs back_out and returns 401 instead of
        // bouncing forwards again.
        if (enter && !enter(page)) {
            if (forwards) {
                ++at;
            } else if (at == 0) {
                back_out();
                return RESULT_PREV;
            } else {
                --at;
            }
            continue;
        }
        const int r = page->show();
        forwards = r != RESULT_PREV;
        if (r == RESULT_EXIT) {
            cancel();
            return RESULT_EXIT;
        }
        if (r == RESULT_NEXT && page == view_page && view_page->get_answer() == 1) {
            const int d = open_dialog();
            if (d == RESULT_EXIT) {
                cancel();
                return RESULT_EXIT;
            }
            // The reload precedes the decision where to go, so the pages are current even when the
            // dialog's Prev shows the yes/no page again.
            reload();
            if (d != RESULT_PREV)
                ++at;
            continue;
        }
        if (r == RESULT_PREV) {
            if (at == 0) {
                back_out();
                return RESULT_PREV;
            }
            --at;
            continue;
        }
        ++at;
    }
    return RESULT_NEXT;
}
