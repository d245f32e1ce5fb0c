// What the page classes build their windows from: a top-level window of
// the page's size, centred, with the page window callback, and the points
// of its interior the layouts anchor to.
#pragma once

#include <memory>

#include "toolkit/grid.h"
#include "toolkit/tlw.h"

class button;
class question;

struct page_frame {
    // A window of that size named "<unit>.1" for debugging; with a help
    // topic (not -1) it takes the pages' help window.
    page_frame(const char* unit, int32_t width, int32_t height, int help_topic = -1);

    std::unique_ptr<kTLW> window;
    KRegion* in = nullptr;  // the interior
    KPoint* ul = nullptr;   // its upper-left and lower-right points
    KPoint* lr = nullptr;
};

// The Next ("lb"), Prev ("bH") and Exit ("rb") buttons of a page, in its
// grid, with the given first labels.
struct page_buttons {
    page_buttons(gridwin* grid, const page_frame& frame, const char* next, const char* prev, const char* exit);
    ~page_buttons();
    // The page's labels (question::apply_button_labels); 0.
    int apply(question& page);
    // Next, or Exit when the page has no Next label.
    button* first_focus(const question& page) const;
    std::unique_ptr<button> next, prev, exit;
};

// The run of a page window: repaint request, shown, modal.
void open_page_window(kTLW* window);
// The end of a run: modal state ended, hidden.
void close_page_window(kTLW* window);
