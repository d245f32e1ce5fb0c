/*
 * Supplies widgets and callbacks that write down the events they get, and the fixture that ties
 * them to a recording display. SetUp publishes the fixture's display through one pointer, which
 * probes reach by current_display(). The callbacks collect in global vectors that last from test
 * to test until clear_notes().
 */
#include "toolkit_probes.h"

#include "toolkit/region.h"

namespace uitest {

namespace {
recording_display* the_display = nullptr;
}

recording_display& current_display()
{
    if (the_display == nullptr)
        throw std::logic_error("no recording display: use the toolkit_test fixture");
    return *the_display;
}

std::string describe(const kevent* event, bool with_visibility)
{
    std::string s;
    switch (event->type) {
    case EV_KEY:
        s = "key " + std::to_string(event->mod0);
        break;
    case EV_SPECIAL:
        s = "special " + std::to_string(event->mod0);
        break;
    case EV_ACTIVATE:
        s = "activate " + std::to_string(event->mod0);
        break;
    case EV_GETFOCUS:
        s = "getfocus";
        break;
    case EV_LOSEFOCUS:
        s = "losefocus";
        break;
    case EV_PAINT:
        s = "paint";
        break;
    case EV_BASIS:
        s = "basis";
        break;
    case EV_REFRAME:
        s = "reframe";
        break;
    default:
        s = "event " + std::to_string(event->type);
    }
    if (with_visibility && !event->visible)
        s += " hidden";
    return s;
}

probe::probe(kframe* parent, const std::string& name, int id, const Align& layout) : name(name)
{
    id_ = id;
    set_peer(k_get_peer(1));
    set_region(new KManagedRegion(layout));
    if (peer_)
        peer_->set_region(region_.get());
    // Named before add_child and show, so whatever the peer logs from there on carries this name.
    name_peer(this, name);
    if (parent != nullptr)
        parent->add_child(this);
    show();
}

int probe::deliver(kevent* event)
{
    current_display().note(name + " deliver " + describe(event, false));
    const int r = kwidget::deliver(event);
    current_display().note(name + " returns " + std::to_string(r));
    return r;
}

int probe::handle_event(kevent* event)
{
    current_display().note(name + " got " + describe(event));
    // The answer 0 consumes the event. Keys and commands are matched by event type too, so a
    // number in one set does not consume the other kind.
    if (event->type == EV_KEY && keys.count(event->mod0))
        return 0;
    if (event->type == EV_SPECIAL && commands.count(event->mod0))
        return 0;
    if (event->type == EV_GETFOCUS && refuse_focus)
        return -1;
    return kwidget::handle_event(event);
}

std::vector<int32_t> noted_commands;
std::vector<std::string> noted_events;
int callback_answer = -1;

void clear_notes()
{
    noted_commands.clear();
    noted_events.clear();
    callback_answer = -1;
}

int note_command(kwindow*, kevent* event)
{
    if (event->type == EV_ACTIVATE)
        noted_commands.push_back(event->mod0);
    return -1;
}

int note_event(kwidget*, kevent* event)
{
    noted_events.push_back(describe(event, false));
    return callback_answer;
}

void toolkit_test::SetUp()
{
    // Fresh state replaces what an earlier test left. This comes before k_init, since assigning
    // afterwards would overwrite anything k_init stored there.
    k_state = toolkit_state();
    k_display = display_state();
    the_display = &display;
    k_init(0, nullptr, &display);
}

void toolkit_test::TearDown()
{
    // The display is a member of the fixture and dies with it; with the pointer cleared, a late
    // current_display() throws instead of using a dead object.
    the_display = nullptr;
}

}  // namespace uitest
