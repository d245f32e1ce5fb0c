// Reading numbers and texts out of the archiver's output lines. Numbers
// take at most 18 digits (the rest of a longer run of digits is ignored),
// so no line can overflow them; 32-bit fields of the event records get the
// value clamped to their range.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace line_fields {

inline bool starts_with(const char* line, const char* prefix) {
    return strncmp(line, prefix, strlen(prefix)) == 0;
}
inline bool contains(const char* line, const char* text) { return strstr(line, text) != nullptr; }

// The decimal number at p after blanks (0 when there is none).
long long number_at(const char* p);
// The number whose last digit stands just before pos (0 when none).
long long number_before(const char* line, const char* pos);
// The first number at or after p (0 when there is none).
long long first_number(const char* p);
int32_t clamp32(long long value);

// A size text "390.6K (Kilobytes)": the number times 1,024 to the power of
// the first of K, M, G, T that follows it (none: bytes), rounded.
long long size_in_bytes(const char* p);
// The volume size of "VOL=" lines, "3Mb", "512.0K", "1.50Gb": kilobytes,
// scaled by the unit letter that ends the number (B bytes, K or none
// kilobytes, M, G, T). rest_out: the text after the first blank, or
// nullptr without one; a unit given as the word "bytes" after the blank
// is taken and skipped.
int32_t volume_kilobytes(const char* p, const char** rest_out);

// The last c in [start, end), or nullptr.
const char* last_before(const char* start, const char* end, char c);

// A member line of a long listing starts with columns: mode letters, user
// and group ids, size and a modification time of at least 17 characters,
// each followed by a blank. The name's first character after them, or
// nullptr when the line does not start with these columns.
const char* after_listing_columns(const char* line);
// A member's name ends at the comma of ", N blocks": the comma, or nullptr
// when [name, ...) holds none. Names may hold blanks, commas and the words
// of the line themselves, so the last such comma is taken, except that of a
// hard link ("..., N blocks  linked to TARGET"), whose target may hold them
// too. blocks_out: the " blocks" after that comma.
const char* member_name_end(const char* name, const char** blocks_out);

// Copies text into a fixed field of size bytes, cut and NUL-terminated.
void copy_field(char* field, size_t size, const std::string& text);

}  // namespace line_fields
