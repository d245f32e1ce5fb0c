// Rescheduling: every line of the action runner out of this machine's
// crontab, then every schedule entry saved again.
#include <string>

#include "base/base.h"
#include "config/pconfig.h"
#include "machupd/machupd.h"
#include "machupd/texts.h"
#include "schedule/sched_ent.h"
#include "schedule/scheduler.h"

using namespace machupd_text;

int reschedule_entries()
{
    init_base_config(nullptr);
    bool failed = false;

    fputs(REMOVING, stderr);
    if (scheduler::get_scheduler(nullptr)->remove_entry(nullptr) != 0) {
        fputs(OLD_NOT_REMOVED, stderr);
        failed = true;
    }

    fputs(READDING, stderr);
    for (const listed_record& listed : stored_records(sched_ent::GROUP)) {
        const std::string& id = listed.id;
        fprintf(stderr, RESCHEDULING, id.c_str());
        sched_ent* entry = sched_ent::get_sched_ent(id.c_str());
        if (entry == nullptr || entry->is_persistent() == 0) {
            fprintf(stderr, ENTRY_NOT_INSTANTIATED, id.c_str());
            failed = true;
        } else if (entry->save() != 0) {
            // The cron scheduler has said why; the entry is then in no
            // crontab, and the run must not report success.
            fprintf(stderr, ENTRY_NOT_SAVED, id.c_str());
            failed = true;
        }
        if (entry != nullptr)
            pconfig::free_pconfig(entry);
    }
    fprintf(stderr, DONE, failed ? FAILURE : SUCCESS);
    return failed ? 1 : 0;
}
