// ta_question: shows the TapeAlert messages a tape drive has queued. It
// asks the tape utility of the resource's machine (vorn.tape -terse -V
// machine:name, every value quoted for the shell) and shows the messages in
// the shared 70 x 15 text window with its "Done" button. Only root reads
// them. The messages are shown once: a second show without a new load
// shows a notice instead (or nothing when the page skips empty runs).
//
// The reply: VT_TAPEALERT, a number (0 or missing: no TapeAlert support),
// and VT_TAPEALERT_TEXT, the queued messages with "\n" (backslash, n)
// between them; a leading double quote of either value is skipped, and one
// that ends the text is removed.
#pragma once

#include <optional>
#include <string>

#include "pages/question.h"

class resource;

class ta_question : public question {
public:
    // owner and label are kept and not used; then load(resource).
    ta_question(void* owner, resource* r, int skip_when_empty, const char* label);
    ~ta_question() override;

    // -1 when nothing could be read (not root, no resource, the command
    // could not start), 1 when messages of that resource are held already,
    // 0 when the read was done (with or without messages). Loading for
    // another resource drops the held messages first.
    int load(resource* r);
    // Shows the messages (or a notice) until the window is closed; 400. With
    // skip-when-empty and nothing held it returns 400 at once.
    int show() override;
    int store_fields() override { return 0; }

    // The messages held, or null.
    const char* get_text() const { return text_ ? text_->c_str() : nullptr; }

private:
    std::optional<std::string> text_;
    void* owner_;
    std::string label_;
    resource* resource_ = nullptr;
    int skip_when_empty_;
};
