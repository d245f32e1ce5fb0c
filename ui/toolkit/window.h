// kwindow: a panel that receives commands. Its command callback gets every
// activation of the widgets inside it (button ids, command codes); keys no
// widget consumed become commands (Escape, function keys, Tab), offered
// first to the focus widget as EV_SPECIAL, then to the callback as
// EV_ACTIVATE, then given the window's default action.
//
// Modal windows: become_modal puts a shown window at the end of the modal
// list and moves the focus into it; every window not inside the last modal
// window refuses the focus and keys until end_modal, which gives the focus
// back to the widget that had it before. Modal windows nest.
#pragma once

#include "toolkit/panel.h"

class kwindow;
// A window's command callback: 0 when it took the command.
using kcommand_callback = int (*)(kwindow* window, kevent* event);

// The command of a key; 0 for a key without one.
int32_t k_key_command(int32_t key);

class kwindow : public kpanel {
public:
    explicit kwindow(int peer_id, kcommand_callback callback = nullptr);
    ~kwindow() override;

    kwindow* get_window() override { return this; }
    // The command callback's result; -1 without callback.
    int do_command(kevent* event) override;
    int deliver(kevent* event) override;

    virtual int is_window() { return 1; }
    // 1 when already modal; 0.
    virtual int become_modal();
    // 1 when not modal; 0.
    virtual int end_modal();
    // 1 while a modal window other than this one's (or an ancestor's) is
    // the last of the modal list.
    virtual int is_blocked();

    void set_callback(kcommand_callback callback) { command_callback_ = callback; }
    int is_modal() const { return modal_; }
    // A widget that goes away is no longer given the focus back.
    void forget_focus(kwidget* w)
    {
        if (saved_focus_ == w)
            saved_focus_ = nullptr;
    }

    // A key event nobody consumed, turned into a command; 0 when the command
    // was taken or the default action consumed it, -1 otherwise.
    int translate_key(kevent* event);

protected:
    int modal_ = 0;
    kcommand_callback command_callback_ = nullptr;
    kwidget* saved_focus_ = nullptr;
};
