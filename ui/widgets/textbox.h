// textbox: the one-line text entry field. A buffer of a fixed size (the text
// holds at most size - 1 characters) edited in place, in overwrite mode
// (the start) or insert mode (Insert toggles), scrolled sideways when the
// text is wider than the field, with an optional set of accepted characters
// and a read-only mode.
//
// Taking the focus makes the field fresh: the first key that types (or a
// Backspace) replaces the whole text, so a preset value can be overtyped at
// once; moving or toggling first keeps it. Leaving the field shows its text
// from the start again.
//
// The text is UTF-8: the buffer's size counts bytes, the cursor and the
// scroll position stand where characters begin, and moving, deleting and
// overtyping take whole characters. A character arrives as the bytes the
// terminal sends, one key each, and is typed once it is whole.
//
// Keys the field cannot use (Left at the start, Right at the end, Return
// without its mask bit, Insert) are reported as not consumed, so the window
// moves the focus. A character the field does not take (outside its set,
// read-only, a full buffer, bytes that are no UTF-8) is consumed and
// refused with the display's alert, so it never acts as a key elsewhere.
// Every event is offered to the callback last; its answer wins when it
// takes it.
#pragma once

#include <string>
#include <vector>

#include "toolkit/align.h"
#include "toolkit/widget.h"

class kframe;

class textbox : public kwidget {
public:
    static constexpr int PEER_ID = 6;
    // Key mask bits: Return activates, the field acts on Left, on Right.
    static constexpr int MASK_RETURN = 1, MASK_LEFT = 2, MASK_RIGHT = 4;

    // A shown field of that buffer size and id, size + 2 cells wide (the
    // text between the brackets), placed by the layout.
    textbox(kframe* parent, int size, int id, const Align& layout);
    textbox(kframe* parent, int size, int id, const char* status_text, const Align& layout);

    int handle_event(kevent* event) override;

    // The buffer, NUL-terminated and zero after the text.
    virtual char* get_edit_buffer();
    // The text (cut to size - 1 characters; null is empty), shown from the
    // start; with cursor_at_end and a text, the cursor after it and the
    // field no longer fresh.
    virtual int set_text(const char* text, int cursor_at_end);
    // Only characters of the set are typed; null accepts all.
    virtual int set_filter(const char* characters);
    // Characters never typed, whatever the set (what the store of the
    // value cannot hold); null refuses none.
    int set_refused(const char* characters);
    virtual int set_read_only(int flag);
    int set_key_mask(int mask);

    int get_size() const { return size_; }
    int is_fresh() const { return fresh_; }
    int is_insert_mode() const { return state_.insert; }

private:
    void build(kframe* parent, int size, int id, const char* status_text, const Align& layout);
    int length() const;
    // The key step of handle_event: the result, and whether to redraw.
    int edit(int32_t key, int32_t& cursor, int32_t& first_visible, bool& redraw);

    // A character the user refused to be given; the display's alert.
    void refuse();

    std::vector<char> buffer_;
    // The bytes of a character typed so far, when it takes several.
    std::string pending_;
    int size_ = 0;
    std::string filter_;
    bool has_filter_ = false;
    std::string refused_;
    int read_only_ = 0;
    int key_mask_ = MASK_LEFT | MASK_RIGHT;
    int fresh_ = 0;
};
