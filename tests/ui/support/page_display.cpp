/*
 * Drives pages and modal loops from scripted keys: page_display notes the focus and runs the probe
 * before a key is read, then lets recording_display deliver it. Peers 5 and 11 also log direct
 * drawing. page_test resets the toolkit globals and starts the toolkit on its own display, while
 * the find functions and label_text look into the live widgets and the log. label_text depends on
 * the current pointer, which is set from SetUp to TearDown.
 */
#include "page_display.h"

#include <cstdio>
#include <deque>

#include "pages/question.h"
#include "toolkit/tlw.h"
#include "toolkit/toolkit.h"

namespace uitest {

namespace {

// A top-level window peer that also logs the drawing calls of the pages.
class drawing_peer : public recording_window_peer {
public:
    using recording_window_peer::recording_window_peer;
    int draw_text(ui_gfx*, int32_t x, int32_t y, const char* text, int32_t length) override
    {
        note("draw_text " + std::to_string(x) + " " + std::to_string(y) + " " + std::string(text, length));
        return 0;
    }
    int fill_rect(ui_gfx*, int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        note("fill_rect " + rect(x, y, w, h));
        return 0;
    }
    int draw_box(ui_gfx*, int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        note("draw_box " + rect(x, y, w, h));
        return 0;
    }

private:
    static std::string rect(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
    }
};

// Never reset, so names such as "5@1" and "11@2" stay unique across all tests of one process.
int serial = 0;
page_display* current = nullptr;

}  // namespace

int focus_id()
{
    return k_state.focus_widget != nullptr ? k_state.focus_widget->get_id() : -1;
}

int page_display::wait_key()
{
    focus_ids.push_back(focus_id());
    if (probe)
        probe();
    // Checked after the probe, since the probe may script the missing key. If none is left, the
    // base call below ends the process, so the trail has to be printed now.
    if (keys_left() == 0) {
        // Where the focus was before each key tells a test where its script
        // went astray.
        std::string seen;
        for (int id : focus_ids)
            seen += " " + std::to_string(id);
        fprintf(stderr, "page display: the focus before each key:%s\n", seen.c_str());
    }
    return recording_display::wait_key();
}

int page_display::poll_key()
{
    if (!polls_take_keys)
        return 0;
    // A poll that finds no key leaves no focus id and does not run the probe, so focus_ids keeps
    // one entry per key.
    if (keys_left() > 0) {
        focus_ids.push_back(focus_id());
        if (probe)
            probe();
    }
    return recording_display::poll_key();
}

kpeer* page_display::get_peer(int peer_id)
{
    // This path does not use next_name_: a name waiting there stays for the next peer that the
    // base class makes.
    if (peer_id == 5 || peer_id == 11)
        return new drawing_peer(this, std::to_string(peer_id) + "@" + std::to_string(++serial), true);
    return recording_display::get_peer(peer_id);
}

int page_display::drop_keys()
{
    note("display drop_keys");
    return 0;
}

void page_test::SetUp()
{
    k_state = toolkit_state();
    k_display = display_state();
    page_done = 0;
    mainwinret = 0;
    current = &display;
    k_init(0, nullptr, &display);
}

void page_test::TearDown()
{
    forget_page_widgets();
    current = nullptr;
}

kTLW* find_window(const std::string& name)
{
    // The list is null while no top-level window has been registered. Hidden windows are passed
    // over, and of several shown ones with the same name the first in the list wins.
    kwidgetlist* list = k_state.toplevels.get();
    for (int i = 0; list != nullptr && i < list->count(); ++i) {
        auto* top = static_cast<kTLW*>(list->at(i));
        if (top->is_shown() && name == top->get_name())
            return top;
    }
    return nullptr;
}

kwidget* find_widget(kframe* root, int id)
{
    std::deque<kwidget*> queue{root};
    while (!queue.empty()) {
        kwidget* w = queue.front();
        queue.pop_front();
        // The root itself never matches, even if it has the wanted id. With duplicate ids the
        // widget nearest to the root is found.
        if (w != root && w->get_id() == id)
            return w;
        if (auto* frame = dynamic_cast<kframe*>(w))
            for (int i = 0; i < frame->children()->count(); ++i)
                queue.push_back(frame->children()->at(i));
    }
    return nullptr;
}

std::string label_text(kwidget* w)
{
    // An empty answer means a label peer that has no text line in the log yet; "(no label)" means
    // a null widget, another kind of peer or no running page_test.
    auto* peer = w != nullptr ? dynamic_cast<recording_label_peer*>(w->get_peer()) : nullptr;
    return peer != nullptr && current != nullptr ? current->last(peer->name(), "text ") : "(no label)";
}

}  // namespace uitest
