// -pcidmgr MACHINE:GROUP/: the records of one group of this machine.
//
// Prints "id file number" per record, the number 1 for a record of the
// system directory and 0 for one of the user directory, then "//EOF".
// The directories are VORN_SYS_PCONF and VORN_USER_PCONF of the base
// configuration (the system directory "/usr/lib/vorn/system/pconfig" when
// unset); the user directory comes last, so its records win. Only regular
// files whose names are record file names are listed (safe names, with
// "%XX" for the other bytes of a record name).
#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "assignments.h"
#include "uci.h"

namespace {

const char BASE_CONFIGURATION[] = "/etc/default/vorn.cfg";
const char DEFAULT_DIR[] = "/usr/lib/vorn/system/pconfig";

bool safe_name(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name[0] == '.' || name[0] == '-')
        return false;
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && strchr("_-.+@,", c) == nullptr)
            return false;
    return true;
}

// A record's file name: a safe name in which "%XX" (two upper-case
// hexadecimal digits) stands for a byte of the record name; the registry
// checks what the name stands for.
bool record_file(const std::string& name)
{
    std::string plain;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') {
            plain += name[i];
            continue;
        }
        if (i + 2 >= name.size() || !isxdigit(static_cast<unsigned char>(name[i + 1])) ||
            !isxdigit(static_cast<unsigned char>(name[i + 2])) || islower(static_cast<unsigned char>(name[i + 1])) ||
            islower(static_cast<unsigned char>(name[i + 2])))
            return false;
        plain += 'x';
        i += 2;
    }
    return name.size() <= 255 && safe_name(plain);
}

// The group of the key: runs of '/' folded, no leading or trailing '/',
// each part a safe name. false when it is not such a group.
bool group_of(const std::string& text, std::string& group)
{
    group.clear();
    std::string part;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '/') {
            part += text[i];
            continue;
        }
        if (part.empty())
            continue;
        if (!safe_name(part))
            return false;
        group += (group.empty() ? "" : "/") + part;
        part.clear();
    }
    return true;
}

void base_directories(std::string& system_dir, std::string& user_dir)
{
    std::ifstream in(BASE_CONFIGURATION);
    std::string line, name, value;
    while (std::getline(in, line)) {
        if (parse_assignment(line, name, value) != line_kind::assignment)
            continue;
        if (name == "VORN_SYS_PCONF")
            system_dir = value;
        else if (name == "VORN_USER_PCONF")
            user_dir = value;
    }
}

void list_directory(const std::string& machine, const std::string& dir, const std::string& group, int system)
{
    const std::string group_dir = dir + "/" + group;
    DIR* listing = opendir(group_dir.c_str());
    if (listing == nullptr)
        return;
    while (const dirent* item = readdir(listing)) {
        const std::string name = item->d_name;
        struct stat st;
        if (!record_file(name) || (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) ||
            stat((group_dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        printf("%s:%s/%s %s:%s/%s %d\n", machine.c_str(), group.c_str(), name.c_str(), machine.c_str(),
               group_dir.c_str(), name.c_str(), system);
    }
    closedir(listing);
}

}  // namespace

int uci_pcidmgr(char** args, int)
{
    const std::string key = args[0];
    const size_t colon = key.find(':');
    if (colon == std::string::npos || colon == 0) {
        fprintf(stderr, "vorn.uci: -pcidmgr: '%s' is not MACHINE:GROUP/\n", args[0]);
        return UCI_USAGE;
    }
    std::string machine = key.substr(0, colon), group;
    for (char& c : machine)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (!group_of(key.substr(colon + 1), group) || group.empty()) {
        fprintf(stderr, "vorn.uci: -pcidmgr: '%s' names no record group\n", args[0]);
        printf("//EOF\n");
        return UCI_FAILED;
    }
    std::string system_dir, user_dir;
    base_directories(system_dir, user_dir);
    if (system_dir.empty())
        system_dir = DEFAULT_DIR;
    list_directory(machine, system_dir, group, 1);
    if (!user_dir.empty() && user_dir != system_dir)
        list_directory(machine, user_dir, group, 0);
    printf("//EOF\n");
    return UCI_OK;
}
