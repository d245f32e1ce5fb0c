/*
 * Picks numbers, sizes and member names out of text lines by walking character pointers, with no
 * state kept between calls. The integer readers share digits_at and the two size readers share
 * decimal_at, so the digit limit holds in both paths. For a member line, after_listing_columns
 * finds where the name starts and member_name_end where it stops. A missing number reads as 0 and
 * a missing position as nullptr, so a caller cannot tell a missing number from a real 0.
 */
#include "run/line_fields.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace line_fields {

namespace {

// The largest 18-digit number, just under 10 to the 18th, fits a 64-bit long long; 19 digits might
// not.
constexpr int DIGITS_MAX = 18;
// Units of size texts, each 1,024 times the one before (after bytes).
constexpr char SIZE_UNITS[] = "KMGT";

// The cast matters because isdigit is undefined for negative values, which a plain char above 127
// can be.
bool digit(char c) { return isdigit(static_cast<unsigned char>(c)) != 0; }

long long digits_at(const char* p) {
    long long value = 0;
    for (int n = 0; n < DIGITS_MAX && digit(*p); ++n, ++p) value = value * 10 + (*p - '0');
    return value;
}

// A decimal number with an optional fraction; end_out after it.
double decimal_at(const char* p, const char** end_out) {
    double value = 0;
    int n = 0;
    // Digits past the limit are skipped, not scaled, so the fraction is still found after a very
    // long number.
    for (; digit(*p) && n < DIGITS_MAX; ++p, ++n) value = value * 10 + (*p - '0');
    while (digit(*p)) ++p;
    if (*p == '.') {
        ++p;
        double scale = 0.1;
        for (; digit(*p); ++p, scale /= 10) value += (*p - '0') * scale;
    }
    *end_out = p;
    return value;
}

}  // namespace

long long number_at(const char* p) {
    while (*p == ' ') ++p;
    return digits_at(p);
}

// Walks back to the first digit, then reads forward: for "37 files" with pos at the blank it
// returns 37. Of a run longer than the limit, the last 18 digits count.
long long number_before(const char* line, const char* pos) {
    const char* start = pos;
    while (start > line && digit(start[-1]) && pos - start < DIGITS_MAX) --start;
    return digits_at(start);
}

long long first_number(const char* p) {
    while (*p != '\0' && !digit(*p)) ++p;
    return digits_at(p);
}

int32_t clamp32(long long value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

long long size_in_bytes(const char* p) {
    while (*p == ' ') ++p;
    const char* end = p;
    double value = decimal_at(p, &end);
    for (const char* u = end; *u != '\0'; ++u) {
        const char* unit = strchr(SIZE_UNITS, *u);
        if (unit != nullptr) {
            // K is at index 0, hence the + 1: "390.6K" becomes 390.6 * 1024 = 399974.4, returned
            // as 399974.
            value *= std::pow(1024.0, static_cast<double>(unit - SIZE_UNITS + 1));
            break;
        }
    }
    // The bound lies a little below INT64_MAX because llround has no defined result for a value
    // out of range.
    return value >= 9.0e18 ? INT64_MAX : std::llround(value);
}

// "1.50Gb" gives 1.5 * 1048576 = 1572864. The result is cut, not rounded, so "512 bytes" gives 0,
// and "2T" exceeds the range and returns INT32_MAX.
int32_t volume_kilobytes(const char* p, const char** rest_out) {
    const char* end = p;
    double kb = decimal_at(p, &end);
    const char* blank = strchr(p, ' ');
    *rest_out = blank != nullptr ? blank + 1 : nullptr;
    char unit = 'K';
    for (const char* u = end; *u != '\0' && *u != ' '; ++u)
        if (strchr("BKMTG", *u) != nullptr) {
            unit = *u;
            break;
        }
    // Applies only when the blank directly follows the number; with a unit letter in between, as
    // in "3M bytes", the letter decides.
    if (blank != nullptr && blank == end && starts_with(blank + 1, "bytes")) {
        unit = 'B';
        const char* after = blank + 1 + strlen("bytes");
        *rest_out = *after == ' ' ? after + 1 : nullptr;
    }
    switch (unit) {
    case 'B': kb /= 1024; break;
    case 'M': kb *= 1024; break;
    case 'G': kb *= 1048576.0; break;
    case 'T': kb *= 1073741824.0; break;
    default: break;
    }
    return kb >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(kb);
}

const char* last_before(const char* start, const char* end, char c) {
    // Steps back before reading, so the character at end itself is not looked at.
    for (const char* p = end; p > start;)
        if (*--p == c) return p;
    return nullptr;
}

namespace {

constexpr size_t MODE_LETTERS = 9;
constexpr size_t TIME_COLUMN = 17;
constexpr char BLOCKS_AFTER_COUNT[] = " blocks";
constexpr char LINK_AFTER_BLOCKS[] = "linked to ";

const char* skip_digits(const char* p) {
    while (digit(*p)) ++p;
    return p;
}

// The " blocks" of ", N blocks" at comma (followed by a blank, a tab, the
// "..." a backup's compression starts with or the line's end), or nullptr.
const char* count_then_blocks(const char* comma) {
    // The tests run left to right, so a comma at the end of the line stops at its terminator and
    // comma[2] is not read.
    if (comma[1] != ' ' || !digit(comma[2])) return nullptr;
    const char* after = skip_digits(comma + 2);
    if (!starts_with(after, BLOCKS_AFTER_COUNT)) return nullptr;
    const char* end = after + strlen(BLOCKS_AFTER_COUNT);
    // The check of the next character keeps a longer word such as ", 3 blocksize" from passing as
    // a count.
    return *end == '\0' || *end == ' ' || *end == '\t' || *end == '\n' || starts_with(end, "...") ? after : nullptr;
}

}  // namespace

// Accepts a line like "rw-r--r-- 0/1 120 Jan 01 12:00 2024 name" and returns the start of "name".
// Ids may be negative. Only one blank is skipped after the time, so a name that starts with blanks
// keeps them.
const char* after_listing_columns(const char* line) {
    const char* p = line;
    for (size_t n = 0; n < MODE_LETTERS; ++n, ++p)
        if (*p == '\0' || strchr("-rwxsStT", *p) == nullptr) return nullptr;
    if (*p != ' ') return nullptr;
    while (*p == ' ') ++p;
    if (*p == '-') ++p;
    const char* ids = p;
    p = skip_digits(p);
    if (p == ids || *p++ != '/') return nullptr;
    if (*p == '-') ++p;
    ids = p;
    p = skip_digits(p);
    if (p == ids || *p != ' ') return nullptr;
    while (*p == ' ') ++p;
    const char* size = p;
    p = skip_digits(p);
    if (p == size || *p++ != ' ') return nullptr;
    // The time is padded to its column; a longer one (a bare number) runs on.
    for (size_t n = 0; n < TIME_COLUMN; ++n, ++p)
        if (*p == '\0') return nullptr;
    while (*p != '\0' && *p != ' ') ++p;
    return *p == ' ' ? p + 1 : nullptr;
}

// In "a, 2 blocks x, 5 blocks" both commas fit and the last wins, so the name is "a, 2 blocks x".
// In "f, 3 blocks linked to g, 4 blocks" the search stops at the first. blocks_out is left
// untouched when nullptr is returned.
const char* member_name_end(const char* name, const char** blocks_out) {
    const char* end = nullptr;
    for (const char* comma = strchr(name, ','); comma != nullptr; comma = strchr(comma + 1, ',')) {
        const char* blocks = count_then_blocks(comma);
        if (blocks == nullptr) continue;
        end = comma;
        *blocks_out = blocks;
        const char* tail = blocks + strlen(BLOCKS_AFTER_COUNT);
        while (*tail == ' ') ++tail;
        if (starts_with(tail, LINK_AFTER_BLOCKS)) break;
    }
    return end;
}

// size includes the terminator and must be at least 1, as size - 1 would wrap at 0. A field of 8
// holds up to 7 characters.
void copy_field(char* field, size_t size, const std::string& text) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(field, text.data(), n);
    field[n] = '\0';
}

}  // namespace line_fields
