// Finding the records of a machine and group: directory reads on the local
// machine, `vorn.uci -pcidmgr` on any other.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/base.h"
#include "base/shellquote.h"
#include "config/pcid_mgr.h"
#include "config/record_names.h"
#include "runner/unicmd.h"

namespace {

const char SCAN_END[] = "//EOF";

// A file name of a scan reply: "machine:/path" without a ".." component.
bool plausible_file(const std::string& file)
{
    const size_t colon = file.find(':');
    if (colon == std::string::npos || colon + 1 >= file.size() || file[colon + 1] != '/')
        return false;
    const std::string path = file.substr(colon) + "/";
    return path.find("/../") == std::string::npos;
}

}  // namespace

int pcid_mgr::scan_dir(const char* machine, const char* dir, const char* group, int system)
{
    if (is_remote_host(machine) != 0) {
        fprintf(stderr, "pcid_mgr::scan_dir: ixerr: '%s' is not this machine\n", machine);
        exit(IXERR_EXIT);
    }
    const std::string group_dir = std::string(dir) + "/" + group;
    DIR* listing = opendir(group_dir.c_str());
    if (listing == nullptr)
        return 1;
    while (const dirent* item = readdir(listing)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        // Only regular files whose names are file names of records are
        // records (a rewrite's ".tmp" copy, a subgroup's directory or a
        // planted name are not).
        std::string record;
        struct stat st;
        if (!record_name_of_file(name, record) || stat((group_dir + "/" + name).c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            continue;
        list_record(std::string(machine) + ":" + group + "/" + record,
                    std::string(machine) + ":" + group_dir + "/" + name, system);
    }
    closedir(listing);
    return 0;
}

int pcid_mgr::scan_remote(const char* machine, const char* key)
{
    unicmd runner;
    runner.set_verbatim();
    if (runner.run(machine, "/usr/lib/vorn/bin/vorn.uci -pcidmgr " + shell_quote(key)) != 0)
        return -1;
    FILE* reply = runner.from_command();
    int result = 0;
    char* line = nullptr;
    size_t capacity = 0;
    for (;;) {
        const ssize_t got = getline(&line, &capacity, reply);
        if (got < 0) {
            if (ferror(reply))
                result = -1;
            break;
        }
        std::string text(line, static_cast<size_t>(got));
        if (text.empty() || text.back() != '\n')
            break;  // an unfinished last line
        text.pop_back();
        if (text == SCAN_END)
            break;
        const size_t first = text.find(' ');
        const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
        if (second == std::string::npos)
            break;
        // The reply names each record by its file name.
        const pcid listed(text.substr(0, first).c_str());
        const std::string file = text.substr(first + 1, second - first - 1);
        const int system = atoi(text.c_str() + second + 1);
        std::string record;
        if (!record_name_of_file(listed.name, record) || !valid_record_group(listed.group) || !plausible_file(file)) {
            vtrace(TRACE_ALWAYS, "pcid_mgr::scan_remote: %s: ignoring '%s'", machine, text.c_str());
            continue;
        }
        list_record(listed.machine + ":" + listed.group + (listed.group.empty() ? "" : "/") + record, file, system);
    }
    free(line);
    runner.wait(0, false);
    return result;
}
