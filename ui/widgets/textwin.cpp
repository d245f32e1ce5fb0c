// The text window.
#include "widgets/textwin.h"

#include <cstdio>

#include "toolkit/display.h"
#include "toolkit/messages.h"
#include "toolkit/panel.h"
#include "widgets/button.h"
#include "widgets/label.h"

namespace {

// The screen's size for centring: a screen region not set up yet (or none)
// counts as 80 x 24.
void screen_size(int32_t* width, int32_t* height)
{
    *width = 80;
    *height = 24;
    if (const KUserRegion* s = k_state.screen_region.get()) {
        // Each axis falls back on its own.
        if (s->x2() != s->x1())
            *width = s->width();
        if (s->y2() != s->y1())
            *height = s->height();
    }
}

}  // namespace

ktextwin::ktextwin() : kTLW(PEER_ID, command)
{
    build(KPoint(70, 15));
}

ktextwin::ktextwin(const KPoint& size) : kTLW(PEER_ID, command)
{
    build(size);
}

// Defined here because the header only declares the panel, label and button, and deleting them
// needs their full types. Members go in reverse order, so the button and label are destroyed
// before the panel they refer to.
ktextwin::~ktextwin() = default;

void ktextwin::build(const KPoint& size)
{
    set_region(new KManagedRegion(size, Align()));
    build_interior(nullptr, 15);
    int32_t width = 0, height = 0;
    screen_size(&width, &height);
    // Half the spare room goes before the window: 70 x 15 on 80 x 24 gives 5 and 4.
    resize((width - size.x()) / 2, (height - size.y()) / 2);

    KRegion* in = get_interior();
    KPoint* ul = in->get_ul();
    KPoint* lr = in->get_lr();
    // Built before the label and the button, whose layouts refer to its region.
    panel_ = std::make_unique<kpanel>(this, Align("tlrb-2", {ul, ul, lr, lr}));
    KRegion* pin = panel_->get_interior();
    KPoint* pul = pin->get_ul();
    KPoint* plr = pin->get_lr();
    label_ = std::make_unique<label>(panel_.get(), "", LABEL_ID, Align("tlb+100r", {pul, pul, plr, plr}));
    label_->set_flags(7);
    label_->set_underscore(1);
    done_ = std::make_unique<button>(this, kmsg::done_label, DONE_ID, Align("Hb", {panel_->get_region(), lr}));
    // scroll casts this pointer back without a check, so it must remain a kpanel.
    done_->owner_data = panel_.get();
    done_->set_callback(scroll);
}

int ktextwin::show_text(const char* text)
{
    if (text == nullptr)
        return 1;
    label_->set_text(text);
    // Undoes the scrolling of an earlier showing.
    panel_->set_origin_xy(0, 0);
    show();
    become_modal();
    k_focus(k_focus_ring(), done_.get(), nullptr);
    child_hidden(this);
    return 0;
}

int ktextwin::show_file(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (f == nullptr)
        return 1;
    std::string text;
    char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    fclose(f);
    if (text.empty())
        return 1;
    // Replaced only once the file has given some text, so a failed call leaves the current one
    // alone. Shown as a C string, it ends at the first zero byte.
    file_text_ = std::move(text);
    show_text(file_text_.c_str());
    return 0;
}

int ktextwin::close()
{
    end_modal();
    hide();
    if (k_display.current != nullptr)
        k_display.current->repaint();
    file_text_.clear();
    file_text_.shrink_to_fit();
    // Set last, when the window is hidden and its text dropped. It is never reset here, so the
    // owner clears it before another showing, and it must outlive its use by the window.
    if (done_flag_ != nullptr)
        *done_flag_ = 1;
    return 0;
}

int ktextwin::set_done_flag(int* flag)
{
    done_flag_ = flag;
    return 0;
}

int ktextwin::set_label_flags(int32_t flags)
{
    return label_->set_flags(flags);
}

int ktextwin::set_done_label(const char* text)
{
    return done_->set_label(text != nullptr ? text : kmsg::done_label);
}

int ktextwin::command(kwindow* window, kevent* event)
{
    switch (event->mod0) {
    case CMD_NEXT:
        return 0;  // the focus stays on "Done"
    case LABEL_ID:
    case DONE_ID:
    case CMD_CANCEL:
        // The cast holds because only ktextwin's constructors install this handler.
        static_cast<ktextwin*>(window)->close();
        return 0;
    default:
        return -1;
    }
}

// Runs as the button's callback: it closes on activation, turns Up and Down into panel movement
// and answers -1 to the rest, leaving them unhandled.
int ktextwin::scroll(kwidget* done, kevent* event)
{
    if (event->type == EV_ACTIVATE && event->mod0 == DONE_ID) {
        if (auto* window = dynamic_cast<ktextwin*>(done->get_toplevel()))
            window->close();
        return 0;
    }
    if (event->type == EV_KEY && (event->mod0 == kkey::up || event->mod0 == kkey::down)) {
        auto* panel = static_cast<kpanel*>(done->owner_data);
        // The step is relative: from origin 0, two Downs bring the third row to the top.
        panel->move_origin(0, event->mod0 == kkey::up ? -1 : 1);
        panel->child_hidden(panel);
        return 0;
    }
    return -1;
}
