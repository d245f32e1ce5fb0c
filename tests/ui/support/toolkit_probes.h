// Widgets and a fixture for tests of the toolkit, on a recording display.
//
// probe is a simple focusable widget (peer id 1, as buttons are) placed by
// an Align; it writes "<name> got <event>" for every event it handles and
// consumes the keys and commands it is told to. logged<Frame> is any frame
// class that writes "<name> deliver <event>" when an event passes it and
// "<name> returns <result>" when the result goes back up.
//
// Events are written as "key 13", "special -1", "activate 400",
// "getfocus", "losefocus", "paint", "basis", "reframe"; where a widget
// handles one, " hidden" follows when the event's visible word is 0.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "recording_display.h"
#include "toolkit/display.h"
#include "toolkit/frame.h"
#include "toolkit/toolkit.h"
#include "toolkit/widget.h"
#include "toolkit/window.h"

namespace uitest {

// The display every probe and logged frame writes to.
recording_display& current_display();
std::string describe(const kevent* event, bool with_visibility = true);

class probe : public kwidget {
public:
    // A widget of id, at layout, added to parent (when given) and shown.
    probe(kframe* parent, const std::string& name, int id, const Align& layout);

    int deliver(kevent* event) override;
    int handle_event(kevent* event) override;

    // Key codes (EV_KEY) and command codes (EV_SPECIAL) this widget
    // consumes.
    std::set<int32_t> keys, commands;
    // Refuses EV_GETFOCUS although it could take it.
    bool refuse_focus = false;
    const std::string name;
};

// Names the peer a frame is about to get (a base made before the frame).
struct peer_name_first {
    explicit peer_name_first(const std::string& name) { current_display().name_next_peer(name); }
};

template <class Frame>
class logged : private peer_name_first, public Frame {
public:
    template <class... Args>
    explicit logged(std::string name, Args&&... args)
        : peer_name_first(name), Frame(std::forward<Args>(args)...), name(std::move(name))
    {
        current_display().name_next_peer("");  // a frame without peer leaves no name behind
    }

    int deliver(kevent* event) override
    {
        current_display().note(name + " deliver " + describe(event, false));
        const int r = Frame::deliver(event);
        current_display().note(name + " returns " + std::to_string(r));
        return r;
    }

    const std::string name;
};

// Callbacks that write down what they were given, for windows and widgets:
// the activations (mod0 of EV_ACTIVATE) a window's command callback got,
// and the events (as describe writes them, without visibility) a widget's
// callback got. The window callback takes nothing (-1), so the defaults
// (Tab moving the focus) still act; the widget callback answers
// callback_answer.
extern std::vector<int32_t> noted_commands;
extern std::vector<std::string> noted_events;
extern int callback_answer;
void clear_notes();
int note_command(kwindow* window, kevent* event);
int note_event(kwidget* widget, kevent* event);

// Every test starts on a fresh toolkit over an 80 x 25 recording display.
class toolkit_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    recording_display display;
};

}  // namespace uitest
