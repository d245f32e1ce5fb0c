// The text entry field.
#include "widgets/textbox.h"

#include <algorithm>
#include <cstring>

#include "base/utf8.h"
#include "toolkit/display.h"
#include "toolkit/frame.h"
#include "toolkit/messages.h"
#include "toolkit/toolkit.h"
#include "widgets/events.h"
#include "widgets/peers.h"

// A null status text reaches build, which then leaves the widget's own status text as it is.
textbox::textbox(kframe* parent, int size, int id, const Align& layout)
{
    build(parent, size, id, nullptr, layout);
}

textbox::textbox(kframe* parent, int size, int id, const char* status_text, const Align& layout)
{
    build(parent, size, id, status_text, layout);
}

void textbox::build(kframe* parent, int size, int id, const char* status_text, const Align& layout)
{
    // The buffer must exist before the peer gets its address, and that address must stay good:
    // after this the vector is only overwritten in place, never resized. A size below 1 becomes 1,
    // which leaves room for the closing zero byte and no text.
    id_ = id;
    help_subtopic_ = id;
    if (status_text != nullptr)
        set_status_text(status_text);
    size_ = std::max(size, 1);
    buffer_.assign(size_, 0);
    set_peer(k_get_peer(PEER_ID));
    // A peer of another kind, or none, fails the cast and is never told of the buffer.
    if (auto* peer = dynamic_cast<textboxpeer*>(peer_.get()))
        peer->attach(buffer_.data());
    set_region(new KManagedRegion(KPoint(size_ + 2, 1), layout));
    if (peer_)
        peer_->set_region(region_.get());
    set_key_hint(kmsg::textbox_hint);
    if (parent != nullptr)
        parent->add_child(this);
    show();
}

char* textbox::get_edit_buffer()
{
    if (buffer_.empty())
        k_stop("%s", kmsg::textbox_no_buffer);
    return buffer_.data();
}

// Counts bytes, not characters, and relies on a zero byte within the buffer; set_text and edit
// both keep the last byte free for it.
int textbox::length() const
{
    return static_cast<int>(strlen(buffer_.data()));
}

// The buffer is zeroed before the copy, so text must not point into it. Copying at most size_ - 1
// bytes then leaves the last byte zero. Nothing is redrawn or marked as changed here, and without
// cursor_at_end the fresh state stays as it was.
int textbox::set_text(const char* text, int cursor_at_end)
{
    std::fill(buffer_.begin(), buffer_.end(), 0);
    if (text != nullptr)
        strncpy(buffer_.data(), text, size_ - 1);
    state_.first_visible = 0;
    if (cursor_at_end && length() > 0) {
        state_.cursor_index = length();
        fresh_ = 0;
    } else {
        state_.cursor_index = 0;
    }
    return 0;
}

int textbox::set_filter(const char* characters)
{
    // The flag tells no set (all accepted) from a set without characters, which refuses everything
    // typed.
    has_filter_ = characters != nullptr;
    filter_ = characters != nullptr ? characters : "";
    return 0;
}

int textbox::set_refused(const char* characters)
{
    refused_ = characters != nullptr ? characters : "";
    return 0;
}

int textbox::set_read_only(int flag)
{
    read_only_ = flag;
    return 0;
}

int textbox::set_key_mask(int mask)
{
    // Replaces the whole mask: passing MASK_RETURN alone turns Left and Right off.
    key_mask_ = mask;
    return 0;
}

void textbox::refuse()
{
    pending_.clear();
    if (k_display.current != nullptr)
        k_display.current->alert();
}

// Works on the caller's copies of cursor and scroll position, which handle_event clamps and stores
// afterwards. 0 means consumed, -1 not consumed. redraw comes in true and is lowered for keys that
// change nothing on show.
int textbox::edit(int32_t key, int32_t& cursor, int32_t& first_visible, bool& redraw)
{
    char* text = buffer_.data();
    const int n = length();
    const auto next_of = [&](int32_t i) { return static_cast<int32_t>(utf8_next(text, n, i)); };
    const auto prev_of = [&](int32_t i) { return static_cast<int32_t>(utf8_prev(text, i)); };
    // A character typed in several bytes goes on only with its next byte.
    const bool continues = key >= 0x80 && key <= 0xBF && !pending_.empty();
    if (!continues)
        pending_.clear();
    switch (key) {
    case kkey::home:
        fresh_ = 0;
        // first_visible needs no change: handle_event never leaves it beyond the cursor.
        cursor = 0;
        return 0;
    case kkey::end:
        fresh_ = 0;
        // Lands on the last character, not after it: in "abc" the cursor goes to 2.
        cursor = n > 0 ? prev_of(n) : 0;
        return 0;
    case kkey::left:
        if (!(key_mask_ & MASK_LEFT))
            return -1;
        fresh_ = 0;
        if (cursor <= 0)
            return -1;
        cursor = prev_of(cursor);
        first_visible = std::min(first_visible, cursor);
        return 0;
    case kkey::right:
        if (!(key_mask_ & MASK_RIGHT))
            return -1;
        fresh_ = 0;
        if (cursor >= n)
            return -1;
        cursor = next_of(cursor);
        if (cursor > state_.last_visible)
            first_visible = next_of(first_visible);
        return 0;
    case kkey::insert_char:
    case kkey::insert_line:
        // Reported as not consumed, yet redraw stays true, so the field is still shown again.
        state_.insert = !state_.insert;
        fresh_ = 0;
        return -1;
    case kkey::del:
    case kkey::delete_char:
    case kkey::delete_line:
        if (read_only_ || cursor >= n)
            return -1;
        // The + 1 takes the closing zero byte along. In "abcd" with the cursor at 1, three bytes
        // move from 2 to 1, giving "acd".
        memmove(text + cursor, text + next_of(cursor), n - next_of(cursor) + 1);
        mark_changed();
        fresh_ = 0;
        return 0;
    case kkey::backspace_ctl:
    case kkey::backspace:
        if (read_only_)
            return -1;
        // Tested before the cursor check, because a field that has just taken the focus has its
        // cursor at 0 and would otherwise report the key as unused.
        if (fresh_) {
            std::fill(buffer_.begin(), buffer_.end(), 0);
            cursor = first_visible = 0;
            mark_changed();
            fresh_ = 0;
            return 0;
        }
        if (cursor <= 0)
            return -1;
        {
            const int32_t start = prev_of(cursor);
            memmove(text + start, text + cursor, n - cursor + 1);
            cursor = start;
        }
        mark_changed();
        return 0;
    default:
        break;
    }
    // Not a character at all (a function key, a control): another widget's.
    if (key < 32 || key == 127 || key > 255) {
        redraw = false;
        return -1;
    }
    // A character the field does not take is refused here, aloud: passed
    // on, a blank would move the focus and a letter choose a button.
    redraw = false;
    if (read_only_) {
        refuse();
        return 0;
    }
    pending_.push_back(static_cast<char>(key));
    const size_t needed = utf8_lead_length(static_cast<unsigned char>(pending_[0]));
    if (needed == 0) {
        refuse();
        return 0;
    }
    // Consumed but not yet shown: of a two-byte character the first key only waits in pending_,
    // and the second completes it.
    if (pending_.size() < needed)
        return 0;
    std::string typed;
    // Empties pending_ now, so the next key starts a new character whether this one is accepted or
    // refused.
    typed.swap(pending_);
    uint32_t code = 0;
    // Refuses malformed bytes and the control codes 0x80 to 0x9F. Both sets are compared by single
    // bytes, so with a filter every multi-byte character is refused, while refused_ applies to
    // one-byte characters only.
    if (utf8_decode(typed.data(), typed.size(), 0, &code) != typed.size() || (code >= 0x80 && code < 0xA0) ||
        (has_filter_ && (typed.size() > 1 || filter_.find(typed[0]) == std::string::npos)) ||
        (typed.size() == 1 && refused_.find(typed[0]) != std::string::npos)) {
        refuse();
        return 0;
    }
    redraw = true;
    int result = 0;
    int len = n;
    // Clearing comes before the room check, so a full preset value does not block the key that
    // replaces it. From here len counts, as n still holds the old length.
    if (fresh_) {
        std::fill(buffer_.begin(), buffer_.end(), 0);
        len = 0;
        cursor = first_visible = 0;
        fresh_ = 0;
    }
    // Overwriting replaces the whole character under the cursor.
    const int32_t replaced = !state_.insert && cursor < len ? static_cast<int32_t>(utf8_next(text, len, cursor)) - cursor : 0;
    const auto added = static_cast<int32_t>(typed.size());
    // The limit is on the resulting bytes. Overtyping the two-byte character in "aéb" with "x" at
    // size 6 gives 4 - 2 + 1 = 3, within 5; the tail then moves one byte left and the cursor ends
    // at 2.
    if (len - replaced + added > size_ - 1) {
        refuse();
        return result;
    }
    memmove(text + cursor + added, text + cursor + replaced, len - cursor - replaced + 1);
    memcpy(text + cursor, typed.data(), typed.size());
    cursor += added;
    mark_changed();
    return result;
}

int textbox::handle_event(kevent* event)
{
    const int common = kwidget::handle_event(event);
    // When the base class answers the focus event with non-zero, the field does not become fresh
    // and the callback is not asked.
    if (event->type == EV_GETFOCUS && common != 0)
        return common;

    int32_t cursor = state_.cursor_index, first_visible = state_.first_visible;
    int result = 0;
    bool redraw = false;
    kevent* offered = event;
    kevent activation(EV_ACTIVATE, nullptr, id_);
    switch (event->type) {
    case EV_GETFOCUS:
        cursor = first_visible = 0;
        fresh_ = 1;
        redraw = true;
        break;
    case EV_LOSEFOCUS:
        cursor = first_visible = 0;
        redraw = true;
        break;
    case EV_PAINT:
    case EV_ACTIVATE_MENU:
    case EV_REDRAW_QUIET:
    case EV_PAINT_QUIET:
        break;
    case EV_REFRESH:
        redraw = true;
        break;
    case EV_KEY:
        if (event->mod0 == kkey::ret) {
            // Return activates (with its mask bit) and is still reported as
            // not consumed; the activation takes the key's place below.
            result = -1;
            if (key_mask_ & MASK_RETURN) {
                int answer = 0;
                // The callback is asked before the command. If it takes the activation, its answer
                // is returned at once: no command runs and nothing is redrawn.
                if (kw::do_callback(this, &activation, &answer))
                    return answer;
                do_command(&activation);
                offered = &activation;
            }
            break;
        }
        redraw = true;
        result = edit(event->mod0, cursor, first_visible, redraw);
        break;
    default:
        result = -1;
        break;
    }

    // The buffer stays zero after the text.
    const int n = length();
    // Removing a multi-byte character can leave old bytes behind the new end: "éab" becomes "ab",
    // a zero and a stray "b". The cursor is clamped too, since holders of the edit buffer may have
    // shortened the text.
    std::fill(buffer_.begin() + n, buffer_.end(), 0);
    cursor = std::min(cursor, n);
    state_.first_visible = std::min(first_visible, cursor);
    state_.cursor_index = cursor;
    if (event->visible && redraw && peer_)
        peer_->show(&state_);

    int answer = 0;
    // Comes after the state is stored, so the callback finds the finished text and cursor.
    if (kw::do_callback(this, offered, &answer))
        return answer;
    return result;
}
