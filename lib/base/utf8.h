// UTF-8 text as characters: where one begins and ends, and what it is.
// Texts from outside may hold anything; a byte that does not start a
// well-formed sequence counts as a character of its own, so a walk over
// any text always moves on.
#pragma once

#include <cstddef>
#include <cstdint>

// The well-formed sequence at text[i] of a text of size bytes: its length
// (1 for ASCII) with its code point in *code (when given); 0 when the bytes
// there are not one (a stray continuation byte, an overlong or cut-short
// sequence, a surrogate, a value beyond U+10FFFF).
size_t utf8_decode(const char* text, size_t size, size_t i, uint32_t* code = nullptr);
// The number of bytes a sequence that begins with this byte has (1 to 4);
// 0 for a byte that begins none.
size_t utf8_lead_length(unsigned char lead);
// Where the character after the one at i begins (i + 1 for a byte that is
// no sequence); size at most.
size_t utf8_next(const char* text, size_t size, size_t i);
// Where the character before the one at i begins; 0 at most.
size_t utf8_prev(const char* text, size_t i);

// The cells of a terminal the character takes, by wcwidth in the locale's
// character type: 1 or 2, 0 for a combining mark; a character that cannot
// be shown (a control, one the locale does not know) takes 1, where it
// shows as "?".
int utf8_char_cells(uint32_t code);
// The cells of a text of size bytes; a byte that is no sequence takes 1.
size_t utf8_cells(const char* text, size_t size);
// The most bytes from text[i] on (ending at a character's end) that take
// at most cells cells; *taken (when given) receives the cells they take.
size_t utf8_fit(const char* text, size_t size, size_t i, size_t cells, size_t* taken = nullptr);
