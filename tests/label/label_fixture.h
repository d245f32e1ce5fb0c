// Builds label blocks byte by byte from the published layout, independent
// of the library's own layout tables, so a test compares the code with the
// format rather than with itself.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct block_writer {
    std::vector<uint8_t> bytes;
    explicit block_writer(size_t size) : bytes(size, 0) {}
    void be(size_t at, uint64_t v, int width) {
        for (int i = width - 1; i >= 0; i--, v >>= 8)
            bytes[at + size_t(i)] = uint8_t(v);
    }
    void le(size_t at, uint64_t v, int width) {
        for (int i = 0; i < width; i++, v >>= 8)
            bytes[at + size_t(i)] = uint8_t(v);
    }
    // A NUL-terminated text at at; returns the position after the NUL.
    size_t text(size_t at, const std::string& s) {
        std::memcpy(&bytes[at], s.data(), s.size());
        bytes[at + s.size()] = 0;
        return at + s.size() + 1;
    }
    const uint8_t* data() const { return bytes.data(); }
};
