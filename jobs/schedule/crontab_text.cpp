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

// Where the action runner's words begin (after "vorn.action "), or npos
// for a line that is not one of its lines.
size_t runner_words(const std::string& line)
{
    if (!line.empty() && line[0] == '#')
        return std::string::npos;
    const std::string name = ACTION_RUNNER;
    const size_t at = line.find(name);
    if (at == std::string::npos || at + name.size() >= line.size() || line[at + name.size()] != ' ')
        return std::string::npos;
    return at + name.size() + 1;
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
        size_t at = std::string::npos;
        if (line[0] != '#') {
            at = line.find("/etc/vorn.nightly ");
            if (at == std::string::npos)
                at = line.find("/etc/vorn.backup ");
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
