// What an import may put in place: the names an export writes.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cfgmgr/cfgmgr.h"
#include "cfgmgr/texts.h"
#include "config/get_vars.h"
#include "records/vdomain.h"

using namespace cfgmgr_text;

namespace {

// true when name is dir or lies below it.
bool at_or_below(const std::string& name, const std::string& dir)
{
    return name.compare(0, dir.size(), dir) == 0 && (name.size() == dir.size() || name[dir.size()] == '/');
}

// true when every name on the way from stage to stage + rel is a
// directory of the archive: a symbolic link it brought would lead out.
bool staged_directory(const std::string& stage, const std::string& rel)
{
    for (size_t end = rel.find('/', 1);; end = rel.find('/', end + 1)) {
        struct stat st;
        if (lstat((stage + rel.substr(0, end)).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        if (end == std::string::npos)
            return true;
    }
}

// The domain records the archive brings along for dir: the regular files
// of stage + dir + "/vdomain", read as the registry reads a record file.
void add_staged_domain_files(const std::string& stage, const std::string& dir, config_file_list& list)
{
    const std::string rel = dir + "/" + vdomain::GROUP;
    std::vector<std::string> names;
    if (!staged_directory(stage, rel) || !sorted_entries(stage + rel, names))
        return;
    const std::string domains = stage + rel;
    for (const std::string& name : names) {
        const std::string path = domains + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        get_vars record;
        record.set_file(path);
        if (record.get_variables() < 0)
            continue;
        add_files_of_domain(list, [&record](const char* key) { return record.get_variable(key); });
    }
}

}  // namespace

import_scope::import_scope(const std::string& stage)
{
    for (std::string dir : record_directories()) {
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        record_dirs_.push_back(dir);
    }
    config_file_list files;
    for (const char* fixed : {MACHINE_FILE, DEVICES_FILE, HOST_NAME_FILE})
        files.add(fixed);
    for (const std::string& dir : record_dirs_)
        add_staged_domain_files(stage, dir, files);
    // Only absolute names can be staged names.
    for (const std::string& name : files.names()) {
        if (name.size() > 1 && name[0] == '/' && name.back() != '/')
            files_.push_back(name);
    }
}

import_scope::kind import_scope::classify(const std::string& target) const
{
    for (const std::string& dir : record_dirs_) {
        if (target == dir)
            return kind::records;
        if (at_or_below(target, dir))
            return kind::record;
    }
    if (std::find(files_.begin(), files_.end(), target) != files_.end())
        return kind::file;
    for (const std::string& dir : record_dirs_) {
        if (at_or_below(dir, target))
            return kind::passage;
    }
    for (const std::string& file : files_) {
        if (at_or_below(file, target))
            return kind::passage;
    }
    return kind::outside;
}
