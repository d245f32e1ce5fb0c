/*
 * Collects the requested names from arguments and a names file, can extend that list with
 * symbolic-link targets, and rewrites single names as text. The functions keep no state between
 * calls, so the caller decides which edits apply and in what order. Slashes are the only
 * separators looked for, except in dos_name, which first turns backslashes into them.
 */
#include "restore_names.h"

#include <unistd.h>

#include <cctype>

namespace vorn {

std::vector<std::string> build_name_list(std::FILE* names_file, const std::vector<std::string>& argument_names) {
    std::vector<std::string> names;
    // Arguments are cut to the same length as file lines.
    for (const std::string& n : argument_names) names.push_back(n.substr(0, requested_name_max));
    if (!names_file) return names;
    std::string line;
    int c;
    bool any = false;
    while ((c = std::fgetc(names_file)) != EOF) {
        any = true;
        if (c == '\n') {
            names.push_back(line);
            line.clear();
            any = false;
        } else if (line.size() < requested_name_max) {
            line += static_cast<char>(c);
        }
    }
    // A last line without a newline still counts; an empty line earlier in the file gives an empty
    // name.
    if (any) names.push_back(line);
    return names;
}

std::size_t add_link_targets(std::vector<std::string>& names, bool relative) {
    constexpr std::size_t target_max = 510;
    std::size_t added = 0;
    // The count is fixed before the loop, so appended targets are not looked up themselves: a link
    // to a link is followed one step.
    const std::size_t given = names.size();
    for (std::size_t i = 0; i < given; ++i) {
        const std::string name = names[i];
        char buf[target_max + 1];
        ssize_t n = readlink(name.c_str(), buf, target_max);
        // Names that are missing or are no links fail here and are passed over.
        if (n < 0) continue;
        std::string target(buf, static_cast<std::size_t>(n));
        if (!target.empty() && target[0] == '/') {
            // An absolute target takes the form of the name that led to it: for "./a" the target
            // "/usr/x" becomes "./usr/x", otherwise "usr/x" if relative is set.
            if (name.compare(0, 2, "./") == 0)
                target.insert(0, ".");
            else if (relative)
                target.erase(0, 1);
        } else if (target.compare(0, 3, "../") == 0) {
            // The link's directory's parent is the base of the target.
            std::string base = name;
            // The first cut drops the link's own name, the second its directory: "a/b/link" with
            // target "../x" gives base "a" and "a/x".
            for (int cut = 0; cut < 2; ++cut) {
                std::string::size_type slash = base.rfind('/');
                base = slash == std::string::npos ? std::string() : base.substr(0, slash);
            }
            target = base + "/" + target.substr(3);
            if (target.size() > target_max) target.resize(target_max);
        }
        names.push_back(target);
        ++added;
    }
    return added;
}

bool has_wildcards(const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (n.find_first_of("*?") != std::string::npos) return true;
    return false;
}

void strip_root(std::string& name) {
    if (name.compare(0, 2, "//") == 0)
        name.erase(0, 2);
    else if (!name.empty() && name[0] == '/')
        name.erase(0, 1);
}

void strip_drive(std::string& name) {
    if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
}

void dos_name(std::string& name, bool compressed) {
    for (char& c : name)
        if (c == '\\') c = '/';
    std::string::size_type slash = name.rfind('/');
    // Only the directory part is lower-cased; with compressed set, "DIR\FILE!Z" becomes
    // "dir/FILE.Z".
    if (slash != std::string::npos)
        for (std::string::size_type i = 0; i < slash; ++i)
            name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    if (compressed) {
        std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
        std::string::size_type bang = name.find('!', start);
        if (bang != std::string::npos && bang + 1 < name.size() && name[bang + 1] == 'Z') name[bang] = '.';
    }
}

void base_name(std::string& name) {
    std::string::size_type slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
}

void trim_components(std::string& name, int n) {
    // The limit holds for each component, not for the whole name.
    std::size_t limit = n < 8 ? 14 : static_cast<std::size_t>(n);
    std::string out;
    if (!name.empty() && name[0] == '/') out = "/";
    bool first = true;
    std::string::size_type pos = 0;
    // Empty parts are skipped, so "/usr//lib/" comes out as "/usr/lib". With no slash left, pos
    // ends one past the size and stops the loop.
    while (pos <= name.size()) {
        std::string::size_type slash = name.find('/', pos);
        if (slash == std::string::npos) slash = name.size();
        std::string part = name.substr(pos, slash - pos);
        if (!part.empty()) {
            if (!first) out += '/';
            out += part.substr(0, limit);
            first = false;
        }
        pos = slash + 1;
    }
    name = out;
}

void strip_z_suffix(std::string& name) {
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, ".Z") == 0) name.resize(name.size() - 2);
}

bool dir_part(const std::string& name, std::string& dir) {
    std::string::size_type slash = name.rfind('/');
    if (slash == std::string::npos) return false;
    dir = name.substr(0, slash);
    return true;
}

std::string expand_tilde(const std::string& old_name, const std::string& typed) {
    if (typed.empty() || typed[0] != '~') return typed;
    std::string dir;
    if (!dir_part(old_name, dir)) return "." + typed.substr(1);
    // With old name "a/b", both "~/new" and "~new" give "a/new".
    return dir + "/" + typed.substr(typed.compare(0, 2, "~/") == 0 ? 2 : 1);
}

}  // namespace vorn
