// The archiver's output bytes turned into the lines the parsers take (the
// rules are in run.h).
#pragma once

#include <cstddef>
#include <string>

#include "run/run.h"

class output_lines {
public:
    // Feeds bytes; take(const char* line) is called for each line ended by
    // a newline. The first non-zero result stops the feed (the rest of the
    // bytes is dropped) and is returned; 0 otherwise.
    template <class Take>
    int feed(const char* data, size_t size, Take&& take) {
        for (size_t i = 0; i < size; ++i) {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            if (c == '\n') {
                const int result = take(finish().c_str());
                if (result != 0) return result;
            } else {
                add(c);
            }
        }
        return 0;
    }
    // The characters after the last newline, as a line.
    bool has_pending() const { return !line_.empty() || !tail_.empty(); }
    std::string take_pending() { return finish(); }

private:
    void add(unsigned char c);
    // The line collected (cut when too long); the collection starts anew.
    std::string finish();

    std::string line_;  // up to OUTPUT_LINE_MAX characters
    std::string tail_;  // what came after them, its end kept
    std::string done_;
};
