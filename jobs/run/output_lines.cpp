#include "run/output_lines.h"

namespace {

constexpr unsigned char BACKSPACE = '\b';

bool is_spinner(char c) { return c == '/' || c == '-' || c == '\\' || c == '|'; }

}  // namespace

void output_lines::add(unsigned char c) {
    if (c == BACKSPACE) {
        std::string& last = tail_.empty() ? line_ : tail_;
        if (!last.empty() && is_spinner(last.back())) last.pop_back();
        return;
    }
    if (c == '\t') c = ' ';
    else if ((c < 32 && c != '\0') || c >= 128) return;
    if (line_.size() < OUTPUT_LINE_MAX) {
        line_.push_back(static_cast<char>(c));
        return;
    }
    tail_.push_back(static_cast<char>(c));
    // Only the end is kept: trimmed now and then, so a line of any length
    // takes bounded memory and linear time.
    if (tail_.size() >= 4 * OUTPUT_LINE_TAIL) tail_.erase(0, tail_.size() - OUTPUT_LINE_TAIL);
}

std::string output_lines::finish() {
    if (tail_.empty()) {
        done_.swap(line_);
    } else {
        const size_t head = OUTPUT_LINE_MAX - OUTPUT_LINE_TAIL;
        std::string end = line_.substr(head) + tail_;
        done_ = line_.substr(0, head) + end.substr(end.size() - OUTPUT_LINE_TAIL);
        tail_.clear();
    }
    line_.clear();
    return done_;
}
