/*
 * Reads shell-style assignments as plain text, one line at a time. print_assignments strips the
 * newline and gives each line to parse_assignment, which scans it once from left to right with a
 * single position and classifies it. Parsed lines are printed at once, malformed ones are reported
 * and skipped, and the rest are passed over silently, so one bad line does not stop the file.
 */
#include "assignments.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// The cast matters: a negative char other than EOF is undefined for isalpha and isalnum.
bool is_name_start(char c) { return isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Characters a backslash escapes inside double quotes.
bool escapable_in_double_quotes(char c) { return c == '\\' || c == '`' || c == '"' || c == '$'; }

line_kind fail(std::string* why, const char* text)
{
    if (why != nullptr)
        *why = text;
    return line_kind::malformed;
}

}  // namespace

line_kind parse_assignment(const std::string& line, std::string& name, std::string& value, std::string* why)
{
    size_t pos = 0;
    const size_t end = line.size();
    while (pos < end && is_blank(line[pos]))
        ++pos;
    // The blank after the word is required, so "exported=1" is still read as a variable named
    // exported.
    if (line.compare(pos, 6, "export") == 0 && pos + 6 < end && is_blank(line[pos + 6])) {
        pos += 6;
        while (pos < end && is_blank(line[pos]))
            ++pos;
    }
    if (pos >= end || !is_name_start(line[pos]))
        return line_kind::none;
    size_t name_start = pos;
    while (pos < end && is_name_char(line[pos]))
        ++pos;
    if (pos >= end || line[pos] != '=')
        return line_kind::none;
    std::string parsed_name = line.substr(name_start, pos - name_start);
    ++pos;

    std::string parsed_value;
    // Each pass takes one piece and appends it, so adjoining pieces form one value: a"b c"'d'
    // gives ab cd.
    while (pos < end && !is_blank(line[pos]) && line[pos] != ';') {
        char c = line[pos];
        if (c == '\\') {
            if (pos + 1 >= end)
                return fail(why, "backslash at end of line");
            parsed_value += line[pos + 1];
            pos += 2;
        } else if (c == '"') {
            ++pos;
            while (pos < end && line[pos] != '"') {
                if (line[pos] == '\\') {
                    if (pos + 1 >= end)
                        return fail(why, "backslash at end of line");
                    if (escapable_in_double_quotes(line[pos + 1])) {
                        parsed_value += line[pos + 1];
                        pos += 2;
                        continue;
                    }
                }
                // Reached with a backslash too when it escapes nothing here, so "\n" inside double
                // quotes stays two characters.
                parsed_value += line[pos++];
            }
            if (pos >= end)
                return fail(why, "double quote not closed");
            ++pos;
        } else if (c == '\'') {
            size_t close = line.find('\'', pos + 1);
            if (close == std::string::npos)
                return fail(why, "single quote not closed");
            parsed_value.append(line, pos + 1, close - pos - 1);
            pos = close + 1;
        } else {
            parsed_value += c;
            ++pos;
        }
    }
    while (pos < end && is_blank(line[pos]))
        ++pos;
    // A second word, as in A=b c, would make a shell run c with A set, so it is not taken as a
    // plain assignment.
    if (pos < end && line[pos] != '#' && line[pos] != ';')
        return fail(why, "more than one word after '='");
    // The outputs are set only here, so a failed parse leaves the caller's name and value as they
    // were.
    name = parsed_name;
    value = parsed_value;
    return line_kind::assignment;
}

int print_assignments(const char* path, FILE* out)
{
    FILE* in = fopen(path, "r");
    if (in == nullptr) {
        fprintf(stderr, "vorn.uci: cannot open %s: %s\n", path, strerror(errno));
        return 1;
    }
    int result = 0;
    char* buffer = nullptr;
    size_t capacity = 0;
    ssize_t length;
    long line_number = 0;
    std::string name, value, why;
    // getline reuses and may enlarge the one buffer, which is therefore freed once, after the
    // loop.
    while ((length = getline(&buffer, &capacity, in)) >= 0) {
        ++line_number;
        std::string line(buffer, static_cast<size_t>(length));
        // The last line of a file may have no newline to remove.
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        switch (parse_assignment(line, name, value, &why)) {
        case line_kind::assignment:
            fprintf(out, "%s=%s\n", name.c_str(), value.c_str());
            break;
        case line_kind::malformed:
            fprintf(stderr, "vorn.uci: %s:%ld: %s, line skipped\n", path, line_number, why.c_str());
            result = 3;
            break;
        case line_kind::none:
            break;
        }
    }
    // getline returns -1 for both end of file and an error. A read error replaces an earlier 3
    // with 1.
    if (ferror(in)) {
        fprintf(stderr, "vorn.uci: cannot read %s: %s\n", path, strerror(errno));
        result = 1;
    }
    free(buffer);
    fclose(in);
    return result;
}
