// Windows: command callback, key-to-command translation, modality.
#include "toolkit/window.h"

#include "toolkit/messages.h"
#include "toolkit/toolkit.h"

namespace {

// Decides which window may take an event and what becomes of a key left unused. deliver turns away
// focus and keys from a blocked window, lets the frame route the rest, and passes what comes back
// unconsumed to translate_key, which looks the key up in the table. All windows share the modal
// list in k_state, whose last entry decides who is blocked; become_modal and end_modal add and
// remove entries and move the focus.
struct key_command {
    int32_t key;
    int32_t command;
};

// Keys that no widget consumed and the commands they become.
constexpr key_command KEY_COMMANDS[] = {
    {kkey::escape, CMD_CANCEL},  {kkey::f(10), CMD_CANCEL},    {kkey::cancel, CMD_CANCEL},
    {kkey::f(2), CMD_EXIT},      {kkey::ctrl('W'), CMD_EXIT},  {kkey::exit, CMD_EXIT},
    {kkey::f(3), CMD_HINT},      {kkey::ctrl('E'), CMD_HINT},  {kkey::f(1), CMD_HELP},
    {kkey::ctrl('V'), CMD_HELP}, {kkey::help, CMD_HELP},       {kkey::f(5), CMD_F5},
    {kkey::tab, CMD_NEXT},       {kkey::f(6), CMD_DELETE},     {kkey::ctrl('X'), CMD_DELETE},
    {kkey::f(4), CMD_CHOICES},   {kkey::ctrl('T'), CMD_CHOICES},
};

// A widget counts as below itself, so a modal window is not blocked by its own entry; a null w
// gives false.
bool is_below(kwidget* w, kwidget* ancestor)
{
    for (; w != nullptr; w = w->get_parent())
        if (w == ancestor)
            return true;
    return false;
}

}  // namespace

int32_t k_key_command(int32_t key)
{
    for (const key_command& entry : KEY_COMMANDS)
        if (entry.key == key)
            return entry.command;
    return 0;
}

kwindow::kwindow(int peer_id, kcommand_callback callback) : kpanel(peer_id), command_callback_(callback)
{
    if (!k_state.modals)
        k_state.modals = std::make_unique<kwidgetlist>();
}

kwindow::~kwindow()
{
    // A window that goes away while modal would block every other one.
    if (k_state.modals)
        k_state.modals->remove(this);
}

int kwindow::do_command(kevent* event)
{
    return command_callback_ != nullptr ? command_callback_(this, event) : -1;
}

int kwindow::deliver(kevent* event)
{
    // Only these two types are refused; other events, such as painting, still reach a blocked
    // window.
    if ((event->type == EV_GETFOCUS || event->type == EV_KEY) && is_blocked())
        return -1;
    if (kframe::deliver(event) == 0)
        return 0;
    return translate_key(event);
}

int kwindow::translate_key(kevent* event)
{
    if (event->base() != EV_KEY_NF)
        return -1;
    const int32_t command = k_key_command(event->mod0);
    if (command == 0)
        return -1;

    // The focus widget may take the command first; the route reaches it
    // only when it lies inside this window.
    kwidget* focus = k_state.focus_widget;
    if (focus != nullptr && is_below(focus, this)) {
        kevent special(EV_SPECIAL, focus, command);
        if (deliver(&special) == 0)
            return 0;
    }
    kevent activate(EV_ACTIVATE, nullptr, command);
    if (do_command(&activate) == 0)
        return 0;

    // Of the default actions only CMD_NEXT counts as consuming the key; help and hint show their
    // text and still return -1.
    switch (command) {
    case CMD_NEXT:
        k_focus_next(k_focus_ring(), nullptr, nullptr);
        return 0;
    case CMD_HELP:
        if (k_state.focus_widget != nullptr)
            k_state.focus_widget->show_help();
        return -1;
    case CMD_HINT:
        if (kwidget* w = k_state.focus_widget) {
            const char* hint = w->get_hint();
            if (hint[0] != '\0' && k_state.hint_window != nullptr)
                k_state.hint_window->show_text(hint);
        }
        return -1;
    default:
        return -1;
    }
}

int kwindow::become_modal()
{
    if (modal_)
        return 1;
    modal_ = 1;
    k_state.modals->add(this);
    // Saved before k_focus_next below moves the focus, or end_modal would have the wrong widget to
    // return to.
    saved_focus_ = k_state.focus_widget;
    if (!shown_)
        k_stop("%s", kmsg::modal_hidden);
    k_focus_next(k_focus_ring(), nullptr, nullptr);
    return 0;
}

int kwindow::end_modal()
{
    if (!modal_)
        return 1;
    modal_ = 0;
    // The window must leave the list before k_focus, since is_blocked would otherwise make the
    // window of the old focus widget refuse it.
    k_state.modals->remove(this);
    if (saved_focus_ != nullptr) {
        kwidget* back = saved_focus_;
        saved_focus_ = nullptr;
        k_focus(k_focus_ring(), back, nullptr);
    }
    return 0;
}

int kwindow::is_blocked()
{
    kwidgetlist* modals = k_state.modals.get();
    if (modals == nullptr || modals->count() == 0)
        return 0;
    // With A and then B modal, B is last, so A is blocked too until B ends, unless A lies inside
    // B.
    kwidget* top_modal = modals->at(modals->count() - 1);
    return is_below(this, top_modal) ? 0 : 1;
}
