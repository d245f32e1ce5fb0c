// ktextwin: a centred top-level window that shows a block of text above a
// "Done" button. The text scrolls one row with Up and Down while the focus
// rests on "Done" (there is no bound: a text can be scrolled out of view);
// Return on "Done", Escape, F10 and KEY_CANCEL close the window; Tab does
// nothing in it. It is the window of the TapeAlert page and the toolkit's
// hint window (toolkit/toolkit.h: ktext_view).
//
// Showing a text makes the window modal and returns at once; the owner
// waits on its done flag, which closing sets to 1. Closing gives the focus
// back to the widget that had it before and repaints the screen.
//
// Layout, against the window interior: the text panel over all but the two
// bottom rows, the text label inside it reaching 100 rows below it (a text
// of about 100 rows more than the panel shows can be scrolled into view),
// "Done" centred on the bottom row. The label wraps, takes the backslash
// codes and skips leading blanks (format flags 7); each "_" shows as a
// blank.
#pragma once

#include <memory>
#include <string>

#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"

class button;
class kpanel;
class label;

class ktextwin : public kTLW, public ktext_view {
public:
    static constexpr int PEER_ID = 11;
    static constexpr int LABEL_ID = 100, DONE_ID = 102;

    // A hidden window of 70 x 15 (or of the given size), centred on the
    // screen; the display must be active.
    ktextwin();
    explicit ktextwin(const KPoint& size);
    ~ktextwin() override;

    // Shows the text from its first line, modally, with the focus on
    // "Done"; 0 at once, 1 for a null text (nothing shown).
    int show_text(const char* text) override;
    // The file's contents as the text: 0, or 1 for a file that cannot be
    // read or is empty.
    int show_file(const char* path);
    // Ends the modal state, hides the window, repaints the screen, drops a
    // text read by show_file and sets the done flag; 0.
    int close();
    // The int that close sets to 1 (null: none); 0.
    int set_done_flag(int* flag);
    // The text label's format flags (toolkit drawing objects); 0.
    int set_label_flags(int32_t flags);
    // The button's label (null: "Done"); 0.
    int set_done_label(const char* text);

    kpanel* text_panel() const { return panel_.get(); }
    label* text_label() const { return label_.get(); }
    button* done_button() const { return done_.get(); }

private:
    void build(const KPoint& size);
    static int command(kwindow* window, kevent* event);
    static int scroll(kwidget* done, kevent* event);

    std::unique_ptr<kpanel> panel_;
    std::unique_ptr<label> label_;
    std::unique_ptr<button> done_;
    std::string file_text_;
    int* done_flag_ = nullptr;
};
