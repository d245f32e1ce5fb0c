/*
 * Turns the registry's listing of one group of the local host into pairs of id and file path,
 * which the record rewrite and the rescheduling then walk.
 */
#include <sys/stat.h>

#include <cerrno>

#include "base/base.h"
#include "base/strutil.h"
#include "config/pcid_mgr.h"
#include "machupd/machupd.h"
#include "machupd/texts.h"

std::vector<listed_record> stored_records(const char* group)
{
    pcid_mgr& registry = the_pcid_mgr();
    const std::string key = format_text(machupd_text::GROUP_OF_HOST, get_local_host_name().c_str(), group);
    registry.count_group(key.c_str());
    std::vector<listed_record> records;
    const char* id = nullptr;
    std::string file;
    for (int n = 0; registry.get_nth(key.c_str(), n, &id, &file) == 0; ++n) {
        std::string machine, path;
        split_machine_path(file, machine, path);
        struct stat st;
        // Only ENOENT drops a record; after another lstat error it stays listed, so it is not
        // silently passed over.
        if (id == nullptr || (lstat(path.c_str(), &st) != 0 && errno == ENOENT))
            continue;
        records.push_back({id, path});
    }
    return records;
}
