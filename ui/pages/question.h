// The page protocol of the full-screen program. Every wizard page and every
// configuration dialog is a question: it owns three button labels (Next,
// Prev, Exit) and two context words, and its show runs the page modally on
// its window and returns the id of the button or command that ended it.
//
// Results: 400 Next / OK, 401 Prev, 402 Exit / Cancel, 417 the delete
// command (F6 or Ctrl-X); the configuration dialogs add ids of their own
// (403, 408 to 412, 416). The window callback every page window (and every
// dialog window) installs ends a page for every id from 400 to 413 and from
// 416 to 420; 414 and 415 never end a page through it.
//
// The toolkit is single-threaded and synchronous: a page's run loop clears
// page_done, then reads and dispatches one key at a time
// (kdisplay_ops::wait_key) until the window callback sets page_done; the
// ending id is left in mainwinret. Nested runs share both words, so after an
// inner page page_done is set and mainwinret holds the inner result.
//
// Every key translation the window callback sees: F2 (also Ctrl-W,
// KEY_EXIT) restores the terminal and ends the program with status 0 at
// once, nothing saved; F6 ends the page with 417; Escape does nothing on a
// page; Tab, F1 (help of the focused widget) and F3 (its key hint) keep the
// window's defaults.
//
// Page windows: a page class builds its top-level window and widgets once,
// with its first constructor while the display is active, in the "Popup."
// colours, and shares them among its instances for the life of the process.
// A page fills its widgets before a run and reads them back after a run
// ended with 400 or 401. A page shown while the display is not active ends
// at once with 402.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/toolkit.h"

class button;
class kTLW;
class kwidget;
class khelp;
class kwindow;
struct kevent;

enum question_result : int {
    RESULT_NEXT = 400,
    RESULT_PREV = 401,
    RESULT_EXIT = 402,
    RESULT_DELETE = 417,
};

// 1 for the ids that end a page through the window callback.
int is_page_ending_id(int id);

// Set to 1 only by the page window callback; every run loop clears it
// before waiting.
extern int page_done;
// The id that ended the last page.
extern int mainwinret;

class question {
public:
    // The int is not used. Labels "Next", "Prev", "Exit"; the library
    // start-up; the pages' help window over help/question.hlp below VORNSYS
    // when it does not exist yet, VORNSYS is not empty and the display is
    // active.
    explicit question(int unused = 0);
    virtual ~question();
    question(const question&) = delete;
    question& operator=(const question&) = delete;

    // Runs the page; the result id (also left in mainwinret).
    virtual int show() = 0;
    // Stores both words; the pages here do not read them.
    virtual int set_context(intptr_t context0, intptr_t context1);
    // Called by some pages after their run loop; the resource dialogs fill
    // their record there.
    virtual int store_fields() = 0;

    // Copies; null or "" means no label (the page hides that button).
    int set_next_label(const char* text);
    int set_prev_label(const char* text);
    int set_exit_label(const char* text);
    int set_button_labels(const char* next, const char* prev, const char* exit);
    // The label, or null.
    const char* get_next_label() const;
    const char* get_prev_label() const;
    const char* get_exit_label() const;
    // For each button given: the page's label and shown, or hidden when the
    // page has no label for it; 0.
    int apply_button_labels(button* next, button* prev, button* exit);

    intptr_t get_context0() const { return context0_; }
    intptr_t get_context1() const { return context1_; }

    // The command callback of every page and dialog window: 0 when it took
    // the command, -1 otherwise.
    static int window_callback(kwindow* window, kevent* event);
    // The pages' shared help window; null when there is none.
    static khelp* help_window();

protected:
    // page_done cleared, then one key at a time until it is set; each
    // result kept as the last event result.
    void wait_until_done();
    // The run of a page window: a repaint request, shown, modal, the focus
    // to the widget given; keys until done; the modal state ended, hidden.
    // mainwinret.
    int run_modal(kTLW* window, kwidget* first_focus);

    int last_result_ = 0;

private:
    struct label_text {
        bool set = false;
        std::string text;
        void assign(const char* t);
        const char* get() const { return set ? text.c_str() : nullptr; }
    };
    intptr_t context0_ = 0, context1_ = 0;
    label_text next_, prev_, exit_;
};

// Page classes keep their widgets in a record of their own, built once.
// page_widgets_of builds it on first use (in the "Popup." colours, when the
// display is active) and answers it; null while the display is not
// active.
void on_forget_page_widgets(std::function<void()> forget);
template <class Widgets>
Widgets* page_widgets_of(Widgets*& slot)
{
    if (slot == nullptr && k_state.display_active) {
        k_push_colors(k_state.popup_colors);
        slot = new Widgets();
        k_pop_colors();
        on_forget_page_widgets([&slot] {
            delete slot;
            slot = nullptr;
        });
    }
    return slot;
}
// Deletes every page class's widgets and the pages' help window, the
// latest first (for tests, which start the toolkit afresh).
void forget_page_widgets();
