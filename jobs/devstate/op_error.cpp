/*
 * Keeps one bounded message and detail for an operation. The setters check the hold first, so a
 * failure's text survives the clean-up after it; joined() then puts both texts together for
 * display.
 */
#include "devstate/op_error.h"

namespace {

// A null text becomes an empty one; longer texts are cut at limit bytes.
std::string bounded(const char* text, size_t limit) {
    std::string s = text ? text : "";
    if (s.size() > limit) s.resize(limit);
    return s;
}

}  // namespace

void op_error::clear() {
    message_.clear();
    detail_.clear();
    notice_ = 0;
    code_ = 0;
}

void op_error::set_message(const char* text) {
    if (!held()) message_ = bounded(text, TEXT_MAX);
}

void op_error::prefix(const char* text) {
    if (held() || text == nullptr) return;
    // The new text goes in front, so an overlong result loses the end of the older text.
    message_ = message_.empty() ? bounded(text, TEXT_MAX)
                                : bounded((std::string(text) + ": " + message_).c_str(), JOINED_MAX);
}

void op_error::set_detail(const char* text) {
    if (!held()) detail_ = bounded(text, TEXT_MAX);
}

void op_error::set_detail_once(const char* text) {
    if (!held() && detail_.empty() && text != nullptr) detail_ = bounded(text, TEXT_MAX);
}

void op_error::prefix_detail(const char* text) {
    if (held() || text == nullptr) return;
    detail_ = detail_.empty() ? bounded(text, TEXT_MAX)
                              : bounded((std::string(text) + ", " + detail_).c_str(), JOINED_MAX);
}

void op_error::clear_detail() {
    if (!held()) detail_.clear();
}

void op_error::add_notice(int bits) {
    if (!held()) notice_ |= bits;
}

void op_error::set_code(int code) {
    if (!held()) code_ = code;
}

void op_error::set_code_once(int code) {
    // Skips the hold check on purpose, so clean-up can still supply a code if the failure gave
    // none.
    if (code_ == 0) code_ = code;
}

std::string op_error::joined() const {
    if (!message_.empty() && !detail_.empty()) return message_ + " (" + detail_ + ")";
    return !message_.empty() ? message_ : detail_;
}
