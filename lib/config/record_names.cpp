#include "config/record_names.h"

#include <cctype>
#include <cstring>

namespace {
constexpr size_t RECORD_NAME_MAX = 255;
}

bool valid_record_name(const std::string& name)
{
    if (name.empty() || name.size() > RECORD_NAME_MAX || name[0] == '.' || name[0] == '-')
        return false;
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && strchr("_-.+@,", c) == nullptr)
            return false;
    return true;
}

bool valid_record_group(const std::string& group)
{
    size_t start = 0;
    while (start <= group.size() && !group.empty()) {
        size_t slash = group.find('/', start);
        if (slash == std::string::npos)
            slash = group.size();
        if (!valid_record_name(group.substr(start, slash - start)))
            return false;
        start = slash + 1;
    }
    return true;
}
