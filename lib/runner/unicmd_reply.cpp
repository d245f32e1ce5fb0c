// Replies of NAME=value lines on a command's output.
#include "runner/unicmd.h"

#include <fcntl.h>

#include <cstdlib>
#include <cstring>

#include "base/base.h"

namespace {

bool is_name_delimiter(char c)
{
    return c == ' ' || c == '\t' || c == '=';
}

// One reply line (without its newline): the name is the first token
// delimited by blank, tab or '='; the value the rest after that delimiter,
// up to a carriage return or newline. Returns false for a line without name.
bool parse_reply_line(const std::string& line, std::string& name, std::string& value)
{
    size_t start = 0;
    while (start < line.size() && is_name_delimiter(line[start]))
        ++start;
    size_t end = start;
    while (end < line.size() && !is_name_delimiter(line[end]) && line[end] != '\r' && line[end] != '\n')
        ++end;
    if (end == start)
        return false;
    name = line.substr(start, end - start);
    value.clear();
    if (end < line.size() && is_name_delimiter(line[end])) {
        size_t stop = line.find_first_of("\r\n", end + 1);
        value = line.substr(end + 1, stop == std::string::npos ? std::string::npos : stop - end - 1);
    }
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        value = value.substr(1, value.size() - 2);
    return true;
}

}  // namespace

int unicmd::retrieve_env(const char* stop_name)
{
    if (machine_unusable_)
        return 1;
    env_.clear();
    if (handed_fd_ >= 0) {
        char what[64];
        snprintf(what, sizeof what, "out==%d", handed_fd_);
        ixerr("unicmd::retrieve_env()", what);
    }
    if (from_command_ == nullptr)
        return 1;
    int flags = fcntl(fileno(from_command_), F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0)
        fcntl(fileno(from_command_), F_SETFL, flags & ~O_NONBLOCK);

    char* buffer = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&buffer, &capacity, from_command_)) > 0) {
        std::string line(buffer, static_cast<size_t>(length));
        if (line.back() == '\n')
            line.pop_back();
        std::string name, value;
        if (!parse_reply_line(line, name, value))
            continue;
        env_.emplace_back(name, value);
        if (stop_name != nullptr && name == stop_name)
            break;
    }
    free(buffer);
    return 0;
}

const char* unicmd::get_env(const std::string& name) const
{
    if (machine_unusable_)
        return nullptr;
    for (const auto& entry : env_)
        if (entry.first == name)
            return entry.second.c_str();
    return nullptr;
}
