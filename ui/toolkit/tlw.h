// kTLW: a window without parent, the root of a widget tree and the entry of
// every event. It is placed on the screen by itself and kept in the list of
// top-level windows (k_state.toplevels), whose head is the front-most
// window; the display's repaint walks that list.
#pragma once

#include "toolkit/window.h"

class kTLWpeer;

class kTLW : public kwindow {
public:
    static constexpr int PEER_ID = 5;

    // A window the size of the screen, centred on it.
    explicit kTLW(kcommand_callback callback);
    // A window of the given size centred on the screen.
    kTLW(kcommand_callback callback, const KPoint& size);
    // A window of that peer id; region and interior are the subclass's.
    kTLW(int peer_id, kcommand_callback callback);
    ~kTLW() override;

    kTLW* get_toplevel() override { return this; }
    // The event's visible word becomes the window's shown flag, then the
    // window's routing.
    int deliver(kevent* event) override;
    // A top-level window is never a child: ends the program (status 44).
    int attached(kframe* parent) override;

    // Hidden, then every top-level window repaints, so that what this one
    // covered shows again; 1 when it was hidden already.
    int hide() override;
    // To the front of the list, drawn, and painted when shown.
    virtual int raise();
    // Places the window's upper-left corner at a screen position, keeping
    // its size; 0.
    virtual int resize(int32_t column, int32_t row);

    kTLWpeer* toplevel_peer();

private:
    void join_toplevels();
};
