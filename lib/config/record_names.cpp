/*
 * Checks record groups and names and translates between a name and its file name. The checks and
 * the encoder share one set of safe bytes, and the decoder accepts a file name only when encoding
 * its result gives the same text again. Name and file name therefore map one to one for valid
 * names. The functions keep no state between calls; encoding expects a name that has passed the
 * name check.
 */
#include "config/record_names.h"

#include <cctype>
#include <cstring>

#include "base/utf8.h"

namespace {

constexpr char COPY_SUFFIX[] = ".tmp";

bool safe_byte(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || strchr("_-.+@,", c) != nullptr;
}

// Lower-case digits give -1, since the encoder writes upper-case ones only.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool safe_record_file_name(const std::string& name)
{
    if (name.empty() || name.size() > RECORD_NAME_MAX || name[0] == '.' || name[0] == '-')
        return false;
    for (char c : name)
        if (!safe_byte(c))
            return false;
    return true;
}

bool valid_record_group(const std::string& group)
{
    size_t start = 0;
    // The bound is <= so that a trailing '/' still yields a last, empty part: "a/" is refused just
    // like "a//b". An empty group skips the loop and is valid.
    while (start <= group.size() && !group.empty()) {
        size_t slash = group.find('/', start);
        if (slash == std::string::npos)
            slash = group.size();
        if (!safe_record_file_name(group.substr(start, slash - start)))
            return false;
        start = slash + 1;
    }
    return true;
}

bool valid_record_name(const std::string& name)
{
    if (name.empty() || name.size() > RECORD_NAME_MAX)
        return false;
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == ':')
            return false;
        uint32_t code = 0;
        const size_t length = utf8_decode(name.data(), name.size(), i, &code);
        // The control characters of the second range are no more printable
        // than those of the first.
        if (length == 0 || (code >= 0x80 && code <= 0x9F))
            return false;
        i += length;
    }
    // An escaped byte takes three, so the file name can be too long when the name is not: 85
    // blanks give 255 bytes and pass, 86 give 258 and fail.
    return record_file_name(name).size() <= RECORD_NAME_MAX;
}

std::string record_file_name(const std::string& name)
{
    static const char digits[] = "0123456789ABCDEF";
    const size_t suffix = strlen(COPY_SUFFIX);
    const bool copy_like = name.size() > suffix && name.compare(name.size() - suffix, suffix, COPY_SUFFIX) == 0;
    std::string file;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // "a.tmp" becomes "a%2Etmp". The name ".tmp" is too short to be copy_like, but its leading
        // '.' is escaped anyway.
        const bool escape = !safe_byte(c) || (i == 0 && (c == '.' || c == '-')) ||
                            (copy_like && i == name.size() - suffix);
        if (!escape) {
            file += c;
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(c);
        file += '%';
        file += digits[byte >> 4];
        file += digits[byte & 0x0F];
    }
    return file;
}

bool record_name_of_file(const std::string& file_name, std::string& name_out)
{
    std::string name;
    for (size_t i = 0; i < file_name.size(); ++i) {
        if (file_name[i] != '%') {
            name += file_name[i];
            continue;
        }
        const int high = i + 2 < file_name.size() ? hex_value(file_name[i + 1]) : -1;
        const int low = high >= 0 ? hex_value(file_name[i + 2]) : -1;
        if (low < 0)
            return false;
        name += static_cast<char>(high << 4 | low);
        i += 2;
    }
    // Encoding again refuses other spellings of a name: "%61" decodes to "a", whose file name is
    // "a". It also refuses a rewrite copy such as "a.tmp", whose name would be stored as
    // "a%2Etmp".
    if (!valid_record_name(name) || record_file_name(name) != file_name)
        return false;
    name_out = name;
    return true;
}
