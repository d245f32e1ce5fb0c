// button: the push button. One row: its label between the widget's bracket
// characters ("[ Ok ]" for the label " Ok "), in Widget.NormText colours,
// Widget.HighText while focused. Return (or a menu's hotkey) triggers it:
// the button offers its activation (EV_ACTIVATE with its id, the button as
// source) to its callback, and when the callback passes, hands it to the
// window's command callback, where pages turn ids such as 400 (Next), 401
// (Prev) and 402 (Cancel) into results.
#pragma once

#include <string>

#include "toolkit/align.h"
#include "toolkit/widget.h"
#include "widgets/events.h"

class kframe;

class button : public kwidget {
public:
    static constexpr int PEER_ID = 1;

    // A shown button of that id whose region is the label's length plus two
    // by one row, placed by the layout; added to the parent when given. The
    // status text pointer is kept.
    button(kframe* parent, const char* label, int id, const char* status_text, const Align& layout);
    button(kframe* parent, const char* label, int id, const Align& layout);
    // An empty button with only the widget defaults.
    button() = default;

    int handle_event(kevent* event) override;

    // A new label; the region becomes its length plus two wide (the layout
    // is not redone by the button).
    virtual int set_label(const char* text);
    // The label's character n drawn in the focused colours (-1: none).
    virtual int set_hotkey_index(int n);
    const std::string& get_label() const { return label_; }

private:
    void build(kframe* parent, const char* label, int id, const char* status_text, const Align& layout);
    // Offers the activation to the callback; when it passes, to the
    // window. *result is the callback's answer when it took it (true).
    bool activate(int* result);

    std::string label_;
};
