/*
 * Turns outside values into parts of a shell command line. shell_quote does the quoting;
 * shell_word calls it for values that need it, and fill_rcmd calls it for the machine name.
 * valid_machine_name only tests a name, and fill_rcmd does not call it, so a caller that wants the
 * test makes it first.
 */
#include "base/shellquote.h"

#include <cctype>

std::string shell_quote(const std::string& value)
{
    std::string out = "'";
    for (char c : value) {
        // Nothing can be escaped inside single quotes, so the quoted part is closed, an escaped
        // quote is added and a new part is opened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

std::string shell_word(const std::string& value)
{
    // An empty value must be quoted, or the word would vanish from the line.
    bool plain = !value.empty();
    for (char c : value) {
        if (!isalnum(static_cast<unsigned char>(c)) && std::string("_-./:,+=@%").find(c) == std::string::npos)
            plain = false;
    }
    return plain ? value : shell_quote(value);
}

bool valid_machine_name(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name[0] == '-')
        return false;
    for (char c : name) {
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            return false;
    }
    return true;
}

std::string fill_rcmd(const std::string& rcmd_format, const std::string& machine)
{
    const std::string& format = rcmd_format.empty() ? std::string("rcmd %s") : rcmd_format;
    std::string out;
    bool machine_given = false;
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' at the very end has no partner and is copied like an ordinary character.
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                if (!machine_given)
                    out += shell_quote(machine);
                machine_given = true;
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}
