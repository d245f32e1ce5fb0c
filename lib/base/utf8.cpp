/*
 * Decodes, steps through and measures UTF-8 text that may hold malformed bytes. utf8_decode
 * decides what is well formed; stepping in both directions and counting cells go through it and
 * fall back to a single byte when it returns 0, so their loops keep moving. Nothing is kept
 * between calls, but widths depend on the locale the program has set.
 */
#include "base/utf8.h"

#include <cwchar>

size_t utf8_lead_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could begin only overlong forms, and leads above 0xF4 only values beyond
    // U+10FFFF, so they give 0.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

size_t utf8_decode(const char* text, size_t size, size_t i, uint32_t* code)
{
    if (i >= size)
        return 0;
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = utf8_lead_length(lead);
    if (length == 0 || i + length > size)
        return 0;
    static const uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    // The shift leaves the lead's payload bits: for E2 82 AC the mask is 0x0F and value goes 0x2,
    // 0x82, 0x20AC.
    uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (next & 0x3F);
    }
    if (value < SMALLEST[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    if (code != nullptr)
        *code = value;
    return length;
}

size_t utf8_next(const char* text, size_t size, size_t i)
{
    if (i >= size)
        return size;
    const size_t length = utf8_decode(text, size, i);
    return i + (length == 0 ? 1 : length);
}

size_t utf8_prev(const char* text, size_t i)
{
    if (i == 0)
        return 0;
    // At most three continuation bytes belong to the character before;
    // a run of them that no lead byte begins is a character each.
    for (size_t back = 1; back <= 4 && back <= i; ++back) {
        const unsigned char c = static_cast<unsigned char>(text[i - back]);
        // The sequence must end exactly at i: for "A" and a stray 0x80, the lead A decodes to 1
        // byte, not 2, so the stray byte stands alone.
        if ((c & 0xC0) != 0x80)
            return utf8_decode(text, i, i - back) == back ? i - back : i - 1;
    }
    return i - 1;
}

int utf8_char_cells(uint32_t code)
{
    if (code < 0x80)
        return 1;
    const int cells = wcwidth(static_cast<wchar_t>(code));
    return cells < 0 ? 1 : cells;
}

namespace {
// The cells of the character at i and its length in bytes.
size_t char_cells_at(const char* text, size_t size, size_t i, size_t* length)
{
    uint32_t code = 0;
    const size_t n = utf8_decode(text, size, i, &code);
    *length = n == 0 ? 1 : n;
    return n == 0 ? 1 : static_cast<size_t>(utf8_char_cells(code));
}
}  // namespace

size_t utf8_cells(const char* text, size_t size)
{
    size_t cells = 0;
    for (size_t i = 0, length = 0; i < size; i += length)
        cells += char_cells_at(text, size, i, &length);
    return cells;
}

size_t utf8_fit(const char* text, size_t size, size_t i, size_t cells, size_t* taken)
{
    size_t used = 0, end = i;
    while (end < size) {
        size_t length = 0;
        const size_t c = char_cells_at(text, size, end, &length);
        // A character of width 0 still passes when the cells are used up, so combining marks stay
        // with their base.
        if (used + c > cells)
            break;
        used += c;
        end += length;
    }
    if (taken != nullptr)
        *taken = used;
    return end - i;
}
