// The check box and the radio button.
#include "widgets/checkbox.h"

#include <cctype>
#include <cstring>

#include "toolkit/frame.h"
#include "toolkit/messages.h"
#include "toolkit/toolkit.h"
#include "widgets/events.h"

namespace {
// The drawing style in which the check object draws the state's letter.
constexpr int32_t STYLE_LETTER = 4;
}  // namespace

// Keeps the state of a check box or radio button and changes it in answer to keys, hotkeys and
// menus. Events reach handle_event, which changes the state through toggle or set_state, reports
// the activation and redraws through draw_if. Radio boxes of one group form a chain through next_,
// and each points to its first box through head_; set_state walks that chain to clear the others.
checkbox::checkbox(kframe* parent, int id, const Align& layout)
{
    build(parent, id, nullptr, layout);
}

checkbox::checkbox(kframe* parent, int id, const char* status_text, const Align& layout)
{
    build(parent, id, status_text, layout);
}

void checkbox::build(kframe* parent, int id, const char* status_text, const Align& layout)
{
    id_ = id;
    help_subtopic_ = id;
    if (status_text != nullptr)
        set_status_text(status_text);
    state_.letters = letters_;
    state_.cursor_mode = -1;
    set_peer(k_get_peer(PEER_ID));
    set_region(new KManagedRegion(KPoint(3, 1), layout));
    if (peer_)
        peer_->set_region(region_.get());
    set_key_hint(kmsg::checkbox_hint);
    if (parent != nullptr)
        parent->add_child(this);
    show();
}

int checkbox::letter_count() const
{
    return letters_ != nullptr ? static_cast<int>(strlen(letters_)) : 0;
}

int checkbox::set_state(int value)
{
    switch (mode_) {
    case MODE_CYCLE:
        // A state beyond the letters would index past their end.
        state_value_ = value >= 0 && value < letter_count() ? value : 0;
        state_.shown_value = state_value_;
        break;
    case MODE_RADIO:
        state_.shown_value = value != 0;
        if (value == 0) {
            state_value_ = 0;
        } else if (state_value_ == 0) {
            // The group is walked only when this box goes from clear to set. A box that was never
            // linked has a null head_, so the loop does nothing.
            for (checkbox* box = head_; box != nullptr; box = box->next_) {
                if (box == this)
                    continue;
                box->state_value_ = 0;
                box->state_.shown_value = 0;
                box->state_.letter_index = 0;
                // The cleared boxes get no event of their own here, so their parent is told about
                // each; this box is drawn by handle_event through draw_if.
                if (box->parent_ != nullptr)
                    box->parent_->child_shown(box);
            }
            state_value_ = 1;
        }
        break;
    default:
        return -1;
    }
    state_.letter_index = state_value_;
    return state_value_;
}

int checkbox::set_state_letters(const char* letters)
{
    letters_ = letters != nullptr ? letters : "";
    state_.letters = letters_;
    // letter_count already counts the new letters: state 3 of four letters falls back to 0 when
    // only two remain.
    if (state_value_ >= letter_count()) {
        state_value_ = 0;
        state_.letter_index = 0;
    }
    return 0;
}

int checkbox::set_mode(int mode)
{
    mode_ = mode;
    if (mode == MODE_RADIO) {
        strcpy(state_.left_bracket, "(");
        strcpy(state_.right_bracket, ")");
    }
    return 0;
}

int checkbox::link(checkbox* member)
{
    if (member == nullptr)
        return 1;
    if (member == this) {
        head_ = this;
        return 0;
    }
    // Any member will do, as its head is looked up: after A.link(A) and B.link(A), C.link(B) finds
    // A and makes the chain A, B, C. A member without a group becomes the head of a new one.
    checkbox* head = member->head_ != nullptr ? member->head_ : member;
    if (head->head_ == nullptr)
        head->head_ = head;
    checkbox* last = head;
    // Stops early at the box before this one when it is already in the chain, so linking twice
    // neither adds it again nor closes a loop.
    while (last->next_ != nullptr && last->next_ != this)
        last = last->next_;
    if (last->next_ == nullptr && last != this)
        last->next_ = this;
    head_ = head;
    return 0;
}

void checkbox::toggle()
{
    // The cycle wraps after the last letter: with " X" the states go 0, 1, 0. A radio box already
    // set stays set; only setting another box of the group clears it.
    if (mode_ == MODE_CYCLE) {
        const int next = state_value_ + 1;
        set_state(next < letter_count() ? next : 0);
        mark_changed();
    } else if (mode_ == MODE_RADIO && state_value_ == 0) {
        set_state(1);
    }
}

void checkbox::draw_if(const kevent* event)
{
    // set_state leaves a plain value in shown_value, so the letter style has to be put back before
    // each drawing.
    state_.shown_value = STYLE_LETTER;
    if (event->visible && peer_)
        peer_->show(&state_);
}

int checkbox::activate()
{
    kevent a(EV_ACTIVATE, nullptr, id_);
    int result = 0;
    if (kw::do_callback(this, &a, &result))
        return result;
    do_command(&a);
    return 0;
}

int checkbox::handle_event(kevent* event)
{
    state_.shown_value = STYLE_LETTER;
    int result = 0;
    // A callback that takes the event also skips the common widget handling below, including that
    // for the focus.
    if (kw::do_callback(this, event, &result))
        return result;
    const int common = kwidget::handle_event(event);
    if (event->type == EV_GETFOCUS && common != 0)
        return common;

    switch (event->type) {
    case EV_REDRAW_QUIET:
        return 0;
    case EV_HOTKEY:
    case EV_ACTIVATE_QUIET: {
        toggle();
        kevent a(EV_ACTIVATE, nullptr, id_);
        do_command(&a);
        draw_if(event);
        return 0;
    }
    case EV_ACTIVATE_MENU: {
        kevent a(EV_ACTIVATE, nullptr, id_);
        do_command(&a);
        // Unlike toggle this does not step: any state but 0 becomes 0, and 0 becomes 1. The window
        // was told before the change.
        set_state(state_value_ == 0);
        draw_if(event);
        return 0;
    }
    case EV_KEY:
    case EV_CHECK_KEY: {
        const int32_t key = event->type == EV_CHECK_KEY ? kkey::space : event->mod0;
        if (key == kkey::space) {
            toggle();
            result = activate();
            draw_if(event);
            return result;
        }
        // The range keeps key valid as an argument of tolower; letters mean nothing to a radio
        // box.
        if (mode_ != MODE_CYCLE || key <= 0 || key > 255 || letters_ == nullptr)
            return -1;
        const int c = tolower(key);
        // The first matching letter wins: with " X", typing x matches at i = 1 and sets state 1.
        // Typing the letter of the current state still marks a change and activates.
        for (int i = 0; letters_[i] != 0; ++i) {
            if (tolower(static_cast<unsigned char>(letters_[i])) != c)
                continue;
            set_state(i);
            mark_changed();
            result = activate();
            draw_if(event);
            return result;
        }
        return -1;
    }
    case EV_GETFOCUS:
    case EV_LOSEFOCUS:
    case EV_PAINT:
    case EV_PAINT_QUIET:
        draw_if(event);
        return 0;
    default:
        return -1;
    }
}
