/*
 * Finds or makes the scheduler of a host, using a linked list that lasts as long as the process.
 */
#include "schedule/scheduler.h"

#include "base/base.h"

namespace {

// The process's schedulers, newest first.
scheduler* all_schedulers = nullptr;

}  // namespace

scheduler* scheduler::get_scheduler(const char* machine)
{
    init_base_config();
    // An empty name means the local host, just as nullptr does.
    const std::string host = machine != nullptr && *machine != '\0' ? machine : get_local_host_name();
    for (scheduler* s = all_schedulers; s != nullptr; s = s->next_) {
        if (same_host(host, s->machine_) != 0)
            return s;
    }
    scheduler* made = new unix_scheduler(host);
    made->next_ = all_schedulers;
    all_schedulers = made;
    return made;
}

scheduler::~scheduler() = default;
