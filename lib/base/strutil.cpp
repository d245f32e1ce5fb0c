/*
 * Text helpers for trimming, splitting, searching, changing case and reading lines, along with
 * strholder and its unique ids. The head and tail searches for a character go through those for a
 * text, and both deliver their result through give. The splitters accept a null pointer and return
 * an empty list for it.
 */
#include "base/strutil.h"

#include "base/base.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>

int strholder::print(FILE* out) const
{
    fprintf(out, "%s\n", text.c_str());
    return 0;
}

// Gives 1 with an empty text at end of input, else 0. A line longer than STRHOLDER_LINE_MAX is not
// skipped: the next call continues with its rest.
int strholder::read(FILE* in)
{
    char buffer[STRHOLDER_LINE_MAX + 1];
    if (fgets(buffer, sizeof buffer, in) == nullptr) {
        text.clear();
        return 1;
    }
    text = buffer;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return 0;
}

int make_strholder(const void*, const std::string& text, std::unique_ptr<strholder>& out)
{
    out = std::make_unique<strholder>(text);
    return 0;
}

void make_unique_id(strholder& holder)
{
    static unsigned counter = 0;
    char numbers[80];
    // Clock, process ids and counter are written in hexadecimal. The counter tells apart ids made
    // within the same clock tick of one process.
    snprintf(numbers, sizeof numbers, "%lx%x%x%x", static_cast<unsigned long>(clock()),
             static_cast<unsigned>(getpid()), static_cast<unsigned>(getppid()), counter++);
    std::string id = get_local_host_name() + ":" + numbers;
    if (id.size() > UNIQUE_ID_MAX)
        id.resize(UNIQUE_ID_MAX);
    holder.set(id);
}

std::string trim_copy(const std::string& text)
{
    static const char TRIMMED[] = " \t\n";
    size_t first = text.find_first_not_of(TRIMMED);
    // Nothing but blanks, or nothing at all; the positions below need at least one character to
    // keep.
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(TRIMMED);
    return text.substr(first, last - first + 1);
}

namespace {

// Delivers the result twice, as the return value and in *out, which may be null.
std::optional<std::string> give(std::string* out, std::string result)
{
    if (out != nullptr)
        *out = result;
    return result;
}

}  // namespace

// Searches for the first occurrence: "a=b=c" with "=" has the head "a", and tail_after_text gives
// "b=c". Without a match the result is nullopt and *out stays untouched, which differs from a
// match at the start, where the head is an empty text.
std::optional<std::string> head_before_text(std::string* out, const std::string& text, const std::string& needle)
{
    size_t at = text.find(needle);
    if (at == std::string::npos)
        return std::nullopt;
    return give(out, text.substr(0, at));
}

std::optional<std::string> head_before_char(std::string* out, const std::string& text, char needle)
{
    return head_before_text(out, text, std::string(1, needle));
}

std::optional<std::string> tail_after_text(std::string* out, const std::string& text, const std::string& needle)
{
    size_t at = text.find(needle);
    if (at == std::string::npos)
        return std::nullopt;
    return give(out, text.substr(at + needle.size()));
}

std::optional<std::string> tail_after_char(std::string* out, const std::string& text, char needle)
{
    return tail_after_text(out, text, std::string(1, needle));
}

std::string& to_lower_in_place(std::string& text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and a plain char may be negative.
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string& to_upper_in_place(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

int count_char(const std::string& text, char ch)
{
    return static_cast<int>(std::count(text.begin(), text.end(), ch));
}

// A run of blanks counts as one separator, so no word is empty: "  a \t b " gives "a" and "b".
std::vector<std::string> blank_separated_words(const char* text)
{
    std::vector<std::string> words;
    if (text == nullptr)
        return words;
    const std::string all = text;
    const char* blanks = " \t\n\r\f\v";
    for (size_t at = all.find_first_not_of(blanks); at != std::string::npos;) {
        const size_t end = all.find_first_of(blanks, at);
        words.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : all.find_first_not_of(blanks, end);
    }
    return words;
}

// Unlike blank_separated_words it keeps empty parts: "a,,b," at ',' gives "a", "", "b" and "". An
// empty text gives no part at all.
std::vector<std::string> split_on_char(const char* text, char separator)
{
    std::vector<std::string> parts;
    if (text == nullptr || *text == '\0')
        return parts;
    const std::string all = text;
    for (size_t at = 0;;) {
        const size_t end = all.find(separator, at);
        parts.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return parts;
        at = end + 1;
    }
}

// Gives false only when input ended before any character, so an empty line (true, line empty)
// differs from the end. A last line without a newline still counts.
bool read_bounded_line(FILE* in, std::string& line, size_t max)
{
    line.clear();
    int c;
    bool got = false;
    while ((c = getc(in)) != EOF) {
        got = true;
        if (c == '\n')
            break;
        // Characters beyond max are read and dropped, so the next call starts at the next line:
        // with max 3, "abcdef" gives "abc".
        if (line.size() < max)
            line.push_back(static_cast<char>(c));
    }
    return got;
}
