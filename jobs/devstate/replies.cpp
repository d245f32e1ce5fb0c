/*
 * Turns the replies a command runner collected into text or numbers, with an empty optional for
 * anything unusable.
 */
#include "devstate/replies.h"

#include <cerrno>
#include <cstdlib>

#include "runner/unicmd.h"

std::optional<std::string> reply_text(const unicmd& runner, const char* name)
{
    const char* value = runner.get_env(name);
    if (value == nullptr)
        return std::nullopt;
    // The value "512" in quotes gives 512, and so does an unquoted one.
    std::string text = value[0] == '"' ? value + 1 : value;
    const size_t quote = text.find('"');
    if (quote != std::string::npos)
        text.resize(quote);
    return text;
}

std::optional<long> reply_number(const unicmd& runner, const char* name)
{
    const std::optional<std::string> text = reply_text(runner, name);
    if (!text || text->empty())
        return std::nullopt;
    // strtol reports overflow only through errno and never resets it.
    errno = 0;
    char* end = nullptr;
    const long n = strtol(text->c_str(), &end, 10);
    if (errno != 0 || end == text->c_str() || *end != '\0')
        return std::nullopt;
    return n;
}
