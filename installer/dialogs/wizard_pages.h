// The page loop of the record wizards: pages shown in order with Next,
// Prev and Cancel, and a yes/no page that offers the record's full dialog.
#pragma once

#include <functional>
#include <vector>

class question;
class yesno_question;

struct wizard_run {
    // The wizard's pages in order; the yes/no page among them.
    std::vector<question*> pages;
    yesno_question* view_page = nullptr;
    // Asked before each page runs: false passes the page over in the
    // direction the user was going. Unset: every page runs.
    std::function<bool(question*)> enter;

    // Every page "Next", "Prev" and the wizard's Exit label; the first
    // page's Prev and the last page's Next the wizard's own.
    void set_labels(const char* next, const char* prev, const char* exit);

    // Runs the pages from the first: Next goes on, Prev goes back, Cancel
    // ends with 402 (after cancel), Prev on the first page with 401 (after
    // back_out), Next on the last page with 400. Accept and Next on the
    // yes/no page calls open_dialog: its 402 ends the run as Cancel does,
    // its 401 stays on the yes/no page, any other result goes on; reload
    // runs after it either way.
    int run(const std::function<int()>& open_dialog, const std::function<void()>& reload,
            const std::function<void()>& cancel, const std::function<void()>& back_out);
};
