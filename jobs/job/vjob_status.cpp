// The job's status record: publishing the job's state, and the job's save
// and destroy, which keep the record in step.
#include "base/strutil.h"
#include "job/job_texts.h"
#include "job/vjob.h"
#include "nexus/async_nexus.h"

using namespace job_text;

namespace {

// Puts a status that is no question and saves the record.
void publish(async_nexus* nexus, const char* display_name, const char* status)
{
    nexus->set_value(pconfig::KEY_DISPNAME, display_name);
    nexus->publish_status(status);
}

}  // namespace

async_nexus* vjob::get_nexus()
{
    const char* name = get_name();
    if (is_unnamed() != 0 || name == nullptr || *name == '\0')
        return nullptr;
    const char* machine = get_machine();
    return async_nexus::get_async_nexus(format_text(NEXUS_ID, machine != nullptr ? machine : "", name).c_str());
}

void vjob::set_final_status(int code)
{
    async_nexus* nexus = get_nexus();
    if (nexus == nullptr)
        return;
    const std::string status = code == 0 ? std::string(COMPLETED) : format_text(FAILED_WITH, code);
    publish(nexus, get_dispname(), status.c_str());
    pconfig::free_pconfig(nexus);
}

int vjob::save()
{
    if (async_nexus* nexus = get_nexus()) {
        publish(nexus, get_dispname(), NOT_RUNNING);
        pconfig::free_pconfig(nexus);
    }
    return pconfig::save();
}

int vjob::destroy()
{
    if (async_nexus* nexus = get_nexus()) {
        if (nexus->is_persistent())
            nexus->destroy();
        pconfig::free_pconfig(nexus);
    }
    return pconfig::destroy();
}
