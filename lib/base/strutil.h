// Small text utilities: a holder owning one text, unique ids, trimming and
// splitting into new texts, in-place case conversion.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Longest line strholder::read takes; the rest of a longer line stays in
// the stream for the next read.
constexpr size_t STRHOLDER_LINE_MAX = 499;
// Longest unique id.
constexpr size_t UNIQUE_ID_MAX = 199;

class strholder {
public:
    explicit strholder(const std::string& text = "") : text(text) {}
    const std::string& get() const { return text; }
    // Writes the text and a newline; 0.
    int print(FILE* out) const;
    // Takes the next line without its newline; 0, or 1 at end of input
    // (the text is then empty).
    int read(FILE* in);
    int equals(const std::string& other) const { return text == other ? 1 : 0; }
    int equals_holder(const strholder& other) const { return equals(other.text); }
    void set(const std::string& value) { text = value; }

private:
    std::string text;
};

// A new holder owning a copy of text; 0. The first argument is not used.
int make_strholder(const void* unused, const std::string& text, std::unique_ptr<strholder>& out);

// Gives the holder a new id of this process: "<local host>:" then, in
// lower-case hexadecimal, the processor time used, the process id, the
// parent's process id and a counter that grows by one per id.
void make_unique_id(strholder& holder);

// text without leading and trailing blanks, tabs and newlines.
std::string trim_copy(const std::string& text);

// The text before (head_*) or after (tail_*) the first occurrence of needle;
// nothing when it does not occur. When out is given it receives the result.
std::optional<std::string> head_before_text(std::string* out, const std::string& text, const std::string& needle);
std::optional<std::string> head_before_char(std::string* out, const std::string& text, char needle);
std::optional<std::string> tail_after_text(std::string* out, const std::string& text, const std::string& needle);
std::optional<std::string> tail_after_char(std::string* out, const std::string& text, char needle);

std::string& to_lower_in_place(std::string& text);
std::string& to_upper_in_place(std::string& text);
int count_char(const std::string& text, char ch);

// printf into a new text of any length.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The words of text split at blanks, tabs and newlines (no quoting); none
// for nullptr or a text of blanks only.
std::vector<std::string> blank_separated_words(const char* text);

// The parts of text between the separators, empty ones kept ("a;;b" gives
// "a", "", "b"); none for nullptr or an empty text.
std::vector<std::string> split_on_char(const char* text, char separator);

// Reads the next line of in into line without its newline, keeping its
// first max characters and dropping the rest of a longer line: false at
// the end of the input with nothing read.
bool read_bounded_line(FILE* in, std::string& line, size_t max);
