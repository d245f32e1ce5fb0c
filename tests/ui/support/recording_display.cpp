/*
 * Takes the place of a real display: calls from the toolkit become text lines in log_, and key
 * codes queued in keys_ go back to it through k_deliver_key. get_peer makes peers that log under
 * names of their own, and lines_of, count and last search the log by those names or by whole
 * lines. A blocking wait with no scripted key left ends the process.
 */
#include "recording_display.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "toolkit/region.h"
#include "toolkit/toolkit.h"
#include "toolkit/widget.h"

namespace uitest {

std::vector<std::string> recording_display::lines_of(const std::string& who) const
{
    std::vector<std::string> out;
    // The space ends the name, so "5#1" does not pick up lines of "5#10". The line "5#1 frame"
    // comes back as "frame".
    const std::string prefix = who + " ";
    for (const std::string& line : log_)
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line.substr(prefix.size()));
    return out;
}

int recording_display::count(const std::string& line) const
{
    int n = 0;
    // Whole lines are compared, name included: "display refresh" counts, "refresh" alone does not.
    for (const std::string& l : log_)
        n += l == line;
    return n;
}

std::string recording_display::last(const std::string& who, const std::string& what) const
{
    const std::string prefix = who + " " + what;
    // Searched from the newest line back; what follows the prefix is returned. An empty result can
    // mean no such line or one with nothing after the prefix.
    for (auto it = log_.rbegin(); it != log_.rend(); ++it)
        if (it->compare(0, prefix.size(), prefix) == 0)
            return it->substr(prefix.size());
    return "";
}

int recording_display::default_gfx()
{
    note("display default_gfx");
    return 0;
}

int recording_display::step_key()
{
    const int32_t key = keys_.front();
    // Removed before delivery, so code that runs inside k_deliver_key and reads keys itself gets
    // the next key and not this one again. The log line also comes before whatever the key causes.
    keys_.pop_front();
    note("key " + std::to_string(key));
    k_deliver_key(key);
    return 0;
}

int recording_display::poll_key()
{
    // An empty queue is normal for a poll: it answers 0 and logs nothing, where wait_key would end
    // the process.
    if (keys_.empty())
        return 0;
    step_key();
    return 1;
}

int recording_display::wait_input(int)
{
    note("display wait_input");
    // Only reports that input is there; the key stays queued for the next poll_key or wait_key.
    if (keys_.empty()) {
        fprintf(stderr, "recording display: wait_input with no scripted key left\n");
        fflush(nullptr);
        _Exit(3);
    }
    return 1;
}

int recording_display::wait_key()
{
    if (keys_.empty()) {
        fprintf(stderr, "recording display: wait_key with no scripted key left\n");
        // _Exit does not flush stdio, so all streams are flushed first. Ending here keeps a modal
        // loop from waiting forever for a key that no script will send.
        fflush(nullptr);
        _Exit(3);
    }
    return step_key();
}

int recording_display::shutdown()
{
    note("display shutdown");
    return 0;
}

int recording_display::refresh()
{
    note("display refresh");
    return 0;
}

int recording_display::alert()
{
    note("display alert");
    return 0;
}

int recording_display::repaint()
{
    note("display repaint");
    k_repaint_toplevels();
    return 0;
}

int recording_display::redraw_all()
{
    note("display redraw_all");
    // Logs a line of its own, so one call leaves "display redraw_all" followed by "display
    // repaint".
    repaint();
    return 0;
}

kcolor* recording_display::lookup_color(kcolor* record, const char* name)
{
    // A record passed in is reused; a new one is made only for null. Every colour gets the value
    // 0, so records differ by name alone.
    if (record == nullptr)
        record = new kcolor;
    record->name = name;
    record->value = 0;
    return record;
}

int recording_display::init(int argc, char** argv)
{
    note("display init");
    // The bounds are the last column and row, not the size: 80 x 25 gives 0 0 79 24.
    k_state.screen_region->set_bounds(0, 0, columns_ - 1, rows_ - 1);
    return 0;
}

int recording_display::force_mono()
{
    note("display force_mono");
    return 0;
}

int recording_display::setup_colors()
{
    note("display setup_colors");
    repaint();
    return 0;
}

kpeer* recording_display::get_peer(int peer_id)
{
    // The serial number grows even when next_name_ replaces the name: if the second peer was named
    // by a test, a label made third is still "9#3". A preset name serves for one peer only.
    std::string name = std::to_string(peer_id) + "#" + std::to_string(++serial_);
    if (!next_name_.empty()) {
        name = next_name_;
        next_name_.clear();
    }
    switch (peer_id) {
    case 5:
    case 11:
        return new recording_window_peer(this, name, true);
    case 3:
    case 4:
    case 7:
    case 8:
    case 12:
        return new recording_window_peer(this, name, false);
    case 1:
        return new recording_button_peer(this, name);
    case 6:
        return new recording_textbox_peer(this, name);
    case 9:
        return new recording_label_peer(this, name);
    case 10:
        return new recording_checkbox_peer(this, name);
    default:
        // An id without a recording peer stops the test here, so a new kind of peer needs its own
        // case above.
        throw std::logic_error("no peer of id " + std::to_string(peer_id));
    }
}

void recording_display::update_cursor()
{
    note("display cursor " + std::to_string(k_display.cursor_mode) + " " + std::to_string(k_display.cursor_column) +
         " " + std::to_string(k_display.cursor_row));
}

// Subtracts both the offset and the origin: x = 12 with offset 3 and origin 2 becomes 7.
int recording_window_peer::to_local(const KPoint& p, int32_t* x, int32_t* y)
{
    *x = p.x() - offset_x_ - origin_x_;
    *y = p.y() - offset_y_ - origin_y_;
    return 0;
}

int recording_window_peer::redraw_frame(const kdrawstate* state)
{
    note("frame");
    return 0;
}

void recording_window_peer::set_clip(const KRegion* visible, const KRegion* interior, int32_t outer_hidden,
                                     int32_t interior_hidden)
{
    // The base class still does its own clipping work; the log line is an addition to it.
    kTLWpeer::set_clip(visible, interior, outer_hidden, interior_hidden);
    std::string line = std::string("clip ") + visible->text();
    line += std::string(" ") + interior->text();
    line += " " + std::to_string(outer_hidden) + " " + std::to_string(interior_hidden);
    note(line);
}

int recording_window_peer::set_screen_origin(int32_t column, int32_t row)
{
    screen_x_ = column;
    screen_y_ = row;
    // Runs after the new origin is stored, so that whatever it triggers already sees the new
    // position.
    k_advance_layout();
    note("screen_origin " + std::to_string(column) + " " + std::to_string(row));
    return 0;
}

int recording_button_peer::set_label(const char* text)
{
    note(std::string("label ") + text);
    return 0;
}

int recording_textbox_peer::attach(const char* buffer)
{
    // Only the call is logged, not the contents of the buffer.
    note("attach");
    return 0;
}

int recording_label_peer::set_text(const char* text)
{
    note(std::string("text ") + text);
    return 0;
}

int recording_label_peer::set_colors(ui_gfx* normal, ui_gfx* focused)
{
    note("colors");
    return 0;
}

int recording_label_peer::set_highlight(int flag)
{
    note("highlight " + std::to_string(flag));
    return 0;
}

namespace {
template <class Peer>
bool rename(kpeer* peer, const std::string& name)
{
    // The cast doubles as the type test: a peer of another class gives null, is left unnamed, and
    // the caller goes on to the next class.
    auto* p = dynamic_cast<Peer*>(peer);
    if (p != nullptr)
        p->set_name(name);
    return p != nullptr;
}
}  // namespace

void name_peer(kwidget* widget, const std::string& name)
{
    kpeer* peer = widget->get_peer();
    // The chain stops at the first class that fits; classes derived from one of these, such as a
    // window peer with extra logging, fit as well. Lines already in the log keep the old name, so
    // a peer should be named before the calls a test looks for.
    if (!rename<recording_peer>(peer, name) && !rename<recording_window_peer>(peer, name) &&
        !rename<recording_button_peer>(peer, name) && !rename<recording_textbox_peer>(peer, name) &&
        !rename<recording_checkbox_peer>(peer, name) && !rename<recording_label_peer>(peer, name))
        throw std::logic_error("widget without recording peer");
}

recording_window_peer* window_peer_of(kwidget* widget)
{
    // Null when the widget's peer is of another kind, so callers can also use it as a test.
    return dynamic_cast<recording_window_peer*>(widget->get_peer());
}

}  // namespace uitest
