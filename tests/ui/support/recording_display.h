// A display for tests of the toolkit: it draws nothing and writes down what
// it and its peers are asked to do, one line each, in one log:
//
//   "<peer> show" / "hide" / "raise" / "focus_gained" / "focus_lost"
//   "<peer> frame"                      redraw of border and texts
//   "<peer> clip (x1,y1)-(x2,y2) (x1,y1)-(x2,y2) <outer hidden> <interior hidden>"
//   "<peer> screen_origin <column> <row>"
//   "display <operation>"               its own entries (repaint, init, ...)
//   "key <code>"                        a scripted key handed to the focus widget
//
// A peer is named "<peer id>#<serial>" until a test names it (name_peer).
// The widgets of toolkit_probes.h add their own lines to the same log.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "toolkit/display.h"
#include "toolkit/peer.h"
#include "widgets/peers.h"

class kwidget;

namespace uitest {

class recording_display : public kdisplay_ops {
public:
    explicit recording_display(int columns = 80, int rows = 25) : columns_(columns), rows_(rows) {}

    // Keys wait_key and poll_key hand to the focus widget, in this order.
    // wait_key without a key left ends the test process with status 3 (a
    // modal loop would otherwise wait for ever).
    void script(std::initializer_list<int32_t> keys) { keys_.insert(keys_.end(), keys); }
    size_t keys_left() const { return keys_.size(); }

    void note(const std::string& line) { log_.push_back(line); }
    const std::vector<std::string>& log() const { return log_; }
    void clear_log() { log_.clear(); }
    // The lines that start with "<who> ", without that prefix.
    std::vector<std::string> lines_of(const std::string& who) const;
    // How often a whole line was written.
    int count(const std::string& line) const;
    // The last line of who that starts with "<who> <what>", without that
    // prefix; "" when there is none.
    std::string last(const std::string& who, const std::string& what) const;
    // The name the next peer made gets.
    void name_next_peer(const std::string& name) { next_name_ = name; }

    int default_gfx() override;
    // poll_key hands over one scripted key (1), or none is left (0).
    int poll_key() override;
    int wait_key() override;
    // Notes "display wait_input"; input is there while scripted keys are
    // left, and without one the test process ends with status 3 as in
    // wait_key.
    int wait_input(int milliseconds) override;
    int shutdown() override;
    int refresh() override;
    int repaint() override;
    // Notes "display alert".
    int alert() override;
    int redraw_all() override;
    ui_gfx* new_gfx() override { return nullptr; }
    ui_gfx* new_gfx(const char*, const char*) override { return nullptr; }
    ui_gfx* new_gfx(const char*, const char*, int) override { return nullptr; }
    ui_gfx* new_gfx(int32_t, int32_t) override { return nullptr; }
    ui_gfx* new_gfx(int32_t, int32_t, int) override { return nullptr; }
    kcolor* lookup_color(kcolor* record, const char* name) override;
    int init(int argc, char** argv) override;
    int force_mono() override;
    int setup_colors() override;
    kpeer* get_peer(int peer_id) override;
    void update_cursor() override;

private:
    int step_key();

    int columns_, rows_;
    std::deque<int32_t> keys_;
    std::vector<std::string> log_;
    int serial_ = 0;
    std::string next_name_;
};

// What every recording peer writes: "<name> <operation>".
template <class Base>
class logging_peer : public Base {
public:
    logging_peer(recording_display* display, std::string name) : display_(display), name_(std::move(name)) {}
    int show(const kdrawstate* state) override
    {
        note(state != nullptr && state->focused ? "show focused" : "show");
        return 0;
    }
    int hide() override { note("hide"); return 0; }
    int focus_gained() override { note("focus_gained"); return 0; }
    int focus_lost() override { note("focus_lost"); return 0; }
    int raise() override { note("raise"); return 0; }
    void set_name(const std::string& name) { name_ = name; }
    const std::string& name() const { return name_; }

protected:
    void note(const std::string& what) { display_->note(name_ + " " + what); }
    recording_display* display_;
    std::string name_;
};

// The peer of a simple widget of no class of its own.
using recording_peer = logging_peer<kpeer>;

// The peers of the simple widgets write what their widget tells them:
//   "<peer> label <text>"          a button's label
//   "<peer> attach"                a text box's buffer
//   "<peer> text <text>"           a label's text
//   "<peer> highlight <0|1>"       a label's highlight
//   "<peer> colors"                a label's colours
class recording_button_peer : public logging_peer<buttonpeer> {
public:
    using logging_peer::logging_peer;
    int set_label(const char* text) override;
};
class recording_textbox_peer : public logging_peer<textboxpeer> {
public:
    using logging_peer::logging_peer;
    int attach(const char* buffer) override;
};
using recording_checkbox_peer = logging_peer<checkboxpeer>;
class recording_label_peer : public logging_peer<labelpeer> {
public:
    using logging_peer::logging_peer;
    int set_text(const char* text) override;
    int set_colors(ui_gfx* normal, ui_gfx* focused) override;
    int set_highlight(int flag) override;
};

// The peer of a panel or window; top-level ones keep a screen origin.
class recording_window_peer : public logging_peer<kTLWpeer> {
public:
    recording_window_peer(recording_display* display, std::string name, bool top_level)
        : logging_peer(display, std::move(name)), top_level_(top_level) {}
    int to_local(const KPoint& p, int32_t* x, int32_t* y) override;
    int redraw_frame(const kdrawstate* state) override;
    int draw_box(ui_gfx*, int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int fill_rect(ui_gfx*, int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int draw_line(ui_gfx*, int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int draw_text(ui_gfx*, int32_t, int32_t, const char*, int32_t) override { return 0; }
    int text_width(ui_gfx*, const char*, int32_t length) override { return length; }
    int text_height(ui_gfx*, const char*, int32_t) override { return 1; }
    void set_clip(const KRegion* visible, const KRegion* interior, int32_t outer_hidden,
                  int32_t interior_hidden) override;
    // Stores the origin and advances the layout generation, as a real
    // top-level peer does.
    int set_screen_origin(int32_t column, int32_t row) override;

    bool top_level() const { return top_level_; }
    int32_t screen_x() const { return screen_x_; }
    int32_t screen_y() const { return screen_y_; }

private:
    bool top_level_;
    int32_t screen_x_ = 0, screen_y_ = 0;
};

// Names the peer of a widget in the log; the widget must have a recording
// peer.
void name_peer(kwidget* widget, const std::string& name);
recording_window_peer* window_peer_of(kwidget* widget);

}  // namespace uitest
