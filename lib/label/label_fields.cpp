/*
 * Reads and writes big-endian numbers and NUL-terminated texts inside a bounded byte block. Texts
 * have no fixed place: the position returned by one text call is meant to be passed to the next. A
 * start outside the limit reads as 0 or an empty text and writes nothing.
 */
#include "label/label_record.h"

int64_t get_be_field(const uint8_t* block, long position, int width, long limit) {
    if (position < 0 || position >= limit || width <= 0 || width > 8)
        return 0;
    uint64_t value = 0;
    for (int i = 0; i < width; i++) {
        long at = position + i;
        value = (value << 8) | (at < limit ? block[at] : 0u);
    }
    // Sign extension: with width 2 the bytes ff fe give 0xfffe, bit 15 is set, and the result is
    // -2.
    if (width < 8 && (value & (uint64_t(1) << (width * 8 - 1))))
        value |= ~uint64_t(0) << (width * 8);
    return int64_t(value);
}

long get_string_field(std::string& destination, size_t maximum, const uint8_t* block, long position,
                      long limit) {
    destination.clear();
    if (position < 0 || position >= limit)
        return position;
    long at = position;
    // An overlong text is cut but still scanned to its NUL, so the next field starts at the right
    // place.
    while (at < limit && block[at] != 0) {
        if (destination.size() + 1 < maximum)
            destination.push_back(char(block[at]));
        at++;
    }
    return at < limit ? at + 1 : limit;
}

void put_be_field(uint8_t* block, long position, int64_t value, int width, long limit) {
    if (position < 0 || width <= 0 || width > 8 || position + width >= limit)
        return;
    uint64_t v = uint64_t(value);
    for (int i = width - 1; i >= 0; i--) {
        block[position + i] = uint8_t(v & 0xff);
        v >>= 8;
    }
}

long put_string_field(uint8_t* block, long position, long limit, const std::string& text, size_t maximum) {
    if (position < 0 || position >= limit)
        return position;
    size_t n = 0;
    while (n < text.size() && text[n] != '\0' && n + 1 < maximum && position < limit - 1)
        block[position++] = uint8_t(text[n++]);
    block[position++] = 0;
    return position;
}
