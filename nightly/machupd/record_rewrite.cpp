// The record rewrite of the host rename: every record of this machine,
// group by group, loaded through its own class, renamed by that class's
// operation and saved by that class's save.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/base.h"
#include "checklist/checklist.h"
#include "config/pconfig.h"
#include "job/vjob.h"
#include "machupd/machupd.h"
#include "machupd/texts.h"
#include "nexus/async_nexus.h"
#include "notify/notifier.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "schedule/action.h"
#include "schedule/sched_ent.h"
#include "schjob/scheduledjob.h"

using namespace machupd_text;

namespace {

// Each group with the lookup of its class, in the order they are
// rewritten. The lookup decides which rename and which save run: a record
// is never renamed through the operations of another class.
struct record_group {
    const char* group;
    pconfig* (*load)(const char* id);
};

template <class T, T* (*lookup)(const char*)>
pconfig* load_as(const char* id)
{
    return lookup(id);
}

const record_group GROUPS[] = {
    {"defaults", pconfig::get_pconfig},
    {"incoming", pconfig::get_pconfig},
    {"original", pconfig::get_pconfig},
    {vdomain::GROUP, load_as<vdomain, vdomain::get_vdomain>},
    {vsequence::GROUP, load_as<vsequence, vsequence::get_vsequence>},
    {scheduledjob::GROUP, load_as<scheduledjob, scheduledjob::get_scheduledjob>},
    {sched_ent::GROUP, load_as<sched_ent, sched_ent::get_sched_ent>},
    {action::GROUP, load_as<action, action::get_action>},
    {async_nexus::GROUP, load_as<async_nexus, async_nexus::get_async_nexus>},
    {notifier::GROUP, load_as<notifier, notifier::get_notifier>},
    {vjob::GROUP, load_as<vjob, vjob::get_vjob>},
    {checklist::GROUP, load_as<checklist, checklist::get_checklist>},
};

// Whether the record's file can be read here: a record whose file cannot
// be read would be saved with nothing but its rename.
bool file_readable(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

// Renames and saves one record: 0, or 1 (named on standard error).
int rewrite_record(const record_group& group, const listed_record& listed, const std::string& old_host)
{
    const std::string& id = listed.id;
    pconfig* record = file_readable(listed.path) ? group.load(id.c_str()) : nullptr;
    if (record == nullptr || record->is_persistent() == 0) {
        fprintf(stderr, NOT_INSTANTIATED, id.c_str());
        if (record != nullptr)
            pconfig::free_pconfig(record);
        return 1;
    }
    fprintf(stderr, UPDATING_RECORD, id.c_str());
    record->replace_machine_refs(old_host.c_str(), get_local_host_name().c_str());
    const int saved = record->save();
    pconfig::free_pconfig(record);
    if (saved != 0) {
        fprintf(stderr, NOT_SAVED, id.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int rewrite_records(const std::string& old_host)
{
    for (const record_group& group : GROUPS) {
        fprintf(stderr, UPDATING_GROUP, group.group);
        for (const listed_record& listed : stored_records(group.group)) {
            if (rewrite_record(group, listed, old_host) != 0)
                return 1;
        }
    }
    return 0;
}
