// The help window and its help file.
#include "widgets/help.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/messages.h"

namespace {

// Pieces of a line as a reader with a 2000-byte buffer gets them.
constexpr size_t LINE_PIECE = 1999;

// One number of a topic line: blanks, an optional sign, decimal digits.
// False when there are no digits or the value lies outside 0 ..
// HELP_NUMBER_MAX.
bool read_number(const char*& s, int* value)
{
    while (isspace(static_cast<unsigned char>(*s)))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    if (!isdigit(static_cast<unsigned char>(*s)))
        return false;
    long v = 0;
    while (isdigit(static_cast<unsigned char>(*s))) {
        if (v <= HELP_NUMBER_MAX)
            v = v * 10 + (*s - '0');
        ++s;
    }
    if (negative && v != 0)
        return false;
    if (v > HELP_NUMBER_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// The pair a topic line names; false for a line that names none.
bool topic_pair(const std::string& line, int* topic, int* subtopic)
{
    const char* s = line.c_str() + 1;
    return read_number(s, topic) && read_number(s, subtopic);
}

// The file as the lines its reader sees: up to the end or a piece that
// starts with NUL.
std::vector<std::string> read_lines(FILE* f)
{
    std::vector<std::string> lines;
    std::string line;
    int c;
    for (;;) {
        line.clear();
        while (line.size() < LINE_PIECE && (c = getc(f)) != EOF) {
            line.push_back(static_cast<char>(c));
            if (c == '\n')
                break;
        }
        if (line.empty() || line[0] == '\0')
            break;
        // A NUL inside a piece ends its text, as it does in a C string.
        const size_t nul = line.find('\0');
        if (nul != std::string::npos)
            line.resize(nul);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

khelp::khelp() = default;

khelp::khelp(const char* path)
{
    load(path);
}

int khelp::load(const char* path)
{
    FILE* f = path != nullptr ? fopen(path, "r") : nullptr;
    if (f == nullptr)
        return 1;
    const std::vector<std::string> lines = read_lines(f);
    fclose(f);

    loaded_ = true;
    table_.clear();
    texts_.assign(1, '\0');  // offset 0 is never a text
    int highest_topic = 0, highest_sub = 0;
    bool text_before = true;
    for (const std::string& line : lines) {
        if (line[0] != '.') {
            texts_ += line;
            text_before = true;
            continue;
        }
        // Every text ends with a NUL; the next text starts after it.
        if (text_before)
            texts_.push_back('\0');
        text_before = false;
        int topic = 0, sub = 0;
        if (!topic_pair(line, &topic, &sub))
            continue;
        highest_topic = std::max(highest_topic, topic);
        highest_sub = std::max(highest_sub, sub);
        table_[{topic, sub}] = texts_.size();
    }
    texts_.push_back('\0');
    topics_ = highest_topic + 1;
    subtopics_ = highest_sub + 1;
    return 0;
}

const char* khelp::text_of(int topic, int subtopic) const
{
    if (!loaded_)
        return nullptr;
    if (topic < 0 || topic >= topics_)
        topic = 0;
    if (subtopic < 0 || subtopic >= subtopics_)
        subtopic = 0;
    const auto it = table_.find({topic, subtopic});
    if (it == table_.end())
        return nullptr;
    const char* text = texts_.c_str() + it->second;
    return text[0] != '\0' ? text : nullptr;
}

int khelp::show_topic(int topic, int subtopic)
{
    if (!loaded_ || is_shown())
        return 1;
    const char* text = text_of(topic, subtopic);
    if (text == nullptr)
        return 1;
    show_text(text);
    return 0;
}

void k_init_help(const char* path)
{
    if (k_state.help_window != nullptr) {
        fputs(kmsg::help_twice, stderr);
        exit(2);
    }
    k_push_colors(k_state.popup_colors);
    k_state.help_window = new khelp(path);
    k_state.hint_window = new ktextwin();
    k_pop_colors();
}
