// The recording display for tests of pages and message boxes: besides the
// log of the recording display it notes, before every key a modal loop
// reads, the id of the focus widget (-1 for none), runs a probe a test
// may set at that moment, logs what is drawn directly into top-level
// windows:
//
//   "<peer> draw_text <x> <y> <text>"
//   "<peer> fill_rect <x> <y> <w> <h>"
//   "<peer> draw_box <x> <y> <w> <h>"
//
// and "display drop_keys" when the typeahead is dropped.
//
// A page_test starts the toolkit on one and forgets every page class's
// widgets at its end.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "recording_display.h"
#include "toolkit/frame.h"
#include "toolkit_probes.h"

namespace uitest {

class page_display : public recording_display {
public:
    int wait_key() override;
    int poll_key() override;
    kpeer* get_peer(int peer_id) override;
    int drop_keys() override;

    // Focus ids noted before each key.
    std::vector<int> focus_ids;
    // Run before each key (while the page is up; it may script the key);
    // null for none.
    std::function<void()> probe;
    // false: polling finds no key; scripted keys wait for the next
    // wait_key.
    bool polls_take_keys = true;
};

class page_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    page_display display;
};

// The shown top-level window of that debug name (the page windows are
// "<class>.1"); null when there is none.
kTLW* find_window(const std::string& name);
// The first widget of that id in the window's tree (breadth first); null
// for none.
kwidget* find_widget(kframe* root, int id);
// The text a label (or any widget with a recording label peer) was given
// last.
std::string label_text(kwidget* w);
// The id of the focus widget, -1 for none.
int focus_id();

}  // namespace uitest
