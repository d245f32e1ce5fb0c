#include "schedule/crontab_text.h"

#include <vector>

#include "base/shellquote.h"

namespace {

// The lines of text, each with its newline.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "\n");
            break;
        }
        lines.push_back(text.substr(start, end + 1 - start));
        start = end + 1;
    }
    return lines;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

size_t skip_blanks(const std::string& line, size_t at)
{
    while (at < line.size() && is_blank(line[at]))
        ++at;
    return at;
}

size_t skip_word(const std::string& line, size_t at)
{
    while (at < line.size() && !is_blank(line[at]) && line[at] != '\n')
        ++at;
    return at;
}

// Where the command of a crontab line begins, or npos for a line that runs
// nothing: empty, a comment (cron takes '#' after leading blanks as one
// too), an environment setting (a name, blanks, '='; no time field holds
// '='), or a line with fewer than its time fields and a command.
size_t command_start(const std::string& line)
{
    size_t at = skip_blanks(line, 0);
    if (at >= line.size() || line[at] == '#' || line[at] == '\n')
        return std::string::npos;
    size_t name_end = at;
    while (name_end < line.size() && !is_blank(line[name_end]) && line[name_end] != '=' && line[name_end] != '\n')
        ++name_end;
    const size_t after_name = skip_blanks(line, name_end);
    if (after_name < line.size() && line[after_name] == '=')
        return std::string::npos;
    // "@daily" and its kin stand for all five time fields.
    const int fields = line[at] == '@' ? 1 : 5;
    for (int field = 0; field < fields; ++field) {
        at = skip_blanks(line, skip_word(line, at));
        if (at >= line.size() || line[at] == '\n')
            return std::string::npos;
    }
    return at;
}

// Where the action runner's words begin (after its command word and the
// blank after it), or npos for a line whose command is something else. The
// command word is the runner when its last path component is the runner's
// name: a program that only ends in that name, or a command that merely
// mentions it, is another one.
size_t runner_words(const std::string& line)
{
    const size_t command = command_start(line);
    if (command == std::string::npos)
        return std::string::npos;
    const size_t word_end = skip_word(line, command);
    const std::string word = line.substr(command, word_end - command);
    const size_t slash = word.rfind('/');
    const std::string base = slash == std::string::npos ? word : word.substr(slash + 1);
    if (base != ACTION_RUNNER || word_end >= line.size() || line[word_end] != ' ')
        return std::string::npos;
    return word_end + 1;
}

}  // namespace

bool valid_cron_field(const std::string& value)
{
    if (value.empty() || value.size() > CRON_FIELD_MAX)
        return false;
    for (char c : value) {
        if ((c < '0' || c > '9') && c != '*' && c != ',' && c != '-' && c != '/')
            return false;
    }
    return true;
}

std::string cron_word(const std::string& value)
{
    std::string out;
    for (char c : shell_word(value)) {
        if (c == '%')
            out += '\\';
        out += c;
    }
    return out;
}

bool valid_cron_bin(const std::string& vornbin)
{
    return shell_word(vornbin) == vornbin && vornbin.find('%') == std::string::npos;
}

std::string action_runner_line(const std::string& fields, const std::string& vornbin, const std::string& id,
                               const std::string& action_id)
{
    return fields + vornbin + "/" + ACTION_RUNNER + " " + cron_word(id) + " " + cron_word(action_id) + "\n";
}

std::string edit_crontab(const std::string& current, const crontab_edit& edit)
{
    const std::string wanted = edit.has_entry ? cron_word(edit.id) + " " + cron_word(edit.action_id) + "\n" : "";
    std::string out;
    bool written = false;
    for (const std::string& line : lines_of(current)) {
        const size_t words = runner_words(line);
        if (words == std::string::npos) {
            out += line;
            continue;
        }
        if (!edit.has_entry)
            continue;
        if (line.compare(words, std::string::npos, wanted) != 0) {
            out += line;
            continue;
        }
        if (edit.remove || written)
            continue;
        out += edit.line;
        written = true;
    }
    if (edit.has_entry && !edit.remove && !written)
        out += edit.line;
    return out;
}

std::string take_old_lines(const std::string& current,
                           const std::function<void(const std::string& line, const std::string& command)>& found)
{
    std::string out;
    for (const std::string& line : lines_of(current)) {
        size_t at = command_start(line);
        if (at != std::string::npos) {
            const size_t command = at;
            at = line.find("/etc/vorn.nightly ", command);
            if (at == std::string::npos)
                at = line.find("/etc/vorn.backup ", command);
        }
        if (at == std::string::npos) {
            out += line;
            continue;
        }
        const std::string bare = line.substr(0, line.size() - 1);
        found(bare, bare.substr(at));
    }
    return out;
}
