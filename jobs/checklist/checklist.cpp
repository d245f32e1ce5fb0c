/*
 * Keeps a list of files with recorded times as numbered key/value entries of a pconfig record, and
 * compares them with the files on the record's machine. The entry count drives everything: adding
 * a file writes the next entry and then raises the count, and checking walks from 1 up to it.
 * Entries beyond the count are not looked at.
 */
#include "checklist/checklist.h"

#include <sys/stat.h>

#include <cstdlib>

#include "base/base.h"
#include "base/strutil.h"
#include "config/record_lookup.h"
#include "runner/unicmd.h"

namespace {

const char ENTRY_FORMAT[] = "TSF:%ld:%s";
const char ENTRY_PREFIX[] = "TSF:";
const char MISSING[] = "File '%s' Is Missing";
const char CHANGED[] = "File '%s' Has Changed";

}  // namespace

checklist* checklist::get_checklist(const char* id)
{
    vtrace(TRACE_CONFIG, "checklist::get_checklist: searching for '%s'", id != nullptr ? id : "(unset)");
    checklist* found = get_shared_record<checklist>(id, GROUP, "checklist::get_checklist");
    vtrace(TRACE_CONFIG, "checklist::get_checklist: registry gave '%s'%s",
           found->get_id() != nullptr ? found->get_id() : "(unnamed)",
           found->is_persistent() != 0 ? "" : ", a new object");
    return found;
}

checklist* checklist::get_checklist_for(const char* name, const char* machine)
{
    // An empty machine name is treated like a missing one, so both lead to this host's record.
    const std::string host = machine != nullptr && *machine != '\0' ? machine : get_local_host_name();
    return get_checklist(format_text("%s:checklist/%s", host.c_str(), name != nullptr ? name : "").c_str());
}

checklist::checklist(const char* id) : pconfig(id, GROUP)
{
    // Defaults are set only for a checklist without an id. With an id the keys are left alone, and
    // get_count reads an unset count as 0.
    if (id != nullptr)
        return;
    set_value(KEY_NUM_ENTRIES, "0");
    set_value(KEY_VERSION, "1");
}

int checklist::get_count() const
{
    const char* count = get_value(KEY_NUM_ENTRIES);
    return count != nullptr ? atoi(count) : 0;
}

const char* checklist::entry_key(int i)
{
    // The returned pointer holds only until the next call, so use it at once or copy it.
    static std::string key;
    key = format_text("CKLIST_ENTRY%d", i);
    return key.c_str();
}

void checklist::clear()
{
    // Old entries stay stored but are out of reach; add_file overwrites them from number 1 on.
    set_value(KEY_NUM_ENTRIES, "0");
}

int checklist::add_file(const char* path, time_t when)
{
    const int next = get_count() + 1;
    const long recorded = static_cast<long>(when != 0 ? when : time(nullptr));
    // The entry goes in before the count, so a failed store leaves the list as it was.
    if (set_value(entry_key(next), format_text(ENTRY_FORMAT, recorded, path != nullptr ? path : "").c_str()) != 0)
        return 1;
    return set_value(KEY_NUM_ENTRIES, std::to_string(next).c_str());
}

int checklist::check_files(std::string& message)
{
    message.clear();
    const int count = get_count();
    const char* machine = get_machine();
    unicmd runner;
    for (int i = 1; i <= count; ++i) {
        const char* entry = get_value(entry_key(i));
        if (entry == nullptr)
            continue;
        const std::string text = entry;
        const size_t prefix = std::string(ENTRY_PREFIX).size();
        // For "TSF:1000:/a:b" the prefix is 4 long and the second colon is at 8, giving time 1000
        // and path "/a:b". Colons within the path survive.
        const size_t second = text.find(':', prefix);
        if (text.compare(0, prefix, ENTRY_PREFIX) != 0 || second == std::string::npos)
            continue;
        const long recorded = atol(text.c_str() + prefix);
        const std::string path = text.substr(second + 1);
        struct stat st {};
        if (runner.stat(machine, path, &st) != 0) {
            message = format_text(MISSING, path.c_str());
            return 1;
        }
        if (st.st_mtime > recorded) {
            message = format_text(CHANGED, path.c_str());
            return 1;
        }
    }
    return 0;
}
