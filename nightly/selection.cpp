// The job of the weekday, the media list of the run, and giving the
// records back.
#include <cstring>
#include <string>

#include "job/vjob.h"
#include "logger/logger.h"
#include "nightly_state.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "schjob/scheduledjob.h"
#include "texts.h"

using namespace nightly_text;

// Gives back the previous job before choosing, so a failure leaves state.job empty rather than
// stale. A 0 does not promise a job: besides N, the schedule may have none for its letter, so
// callers test state.job.
int pick_scheduled_type(nightly_state& state)
{
    if (state.job != nullptr) {
        pconfig::free_pconfig(state.job);
        state.job = nullptr;
    }
    if (state.scheduled_job == nullptr)
        return 1;
    const char* types = state.scheduled_job->get_value(scheduledjob::KEY_BTYPES);
    const char letter = state.scheduled_job->get_day_letter(state.weekday);
    if (letter == '\0') {
        the_logger.log(5, BAD_TYPE_STRING, types != nullptr ? types : "");
        return 1;
    }
    switch (letter) {
    case 'M':
        state.current_type = BACKUP_MASTER;
        state.job = state.scheduled_job->get_master_job();
        break;
    case 'D':
        state.current_type = BACKUP_DIFFERENTIAL;
        state.job = state.scheduled_job->get_differential_job();
        break;
    case 'I':
        state.current_type = BACKUP_INCREMENTAL;
        state.job = state.scheduled_job->get_incremental_job();
        break;
    case 'N':
        the_logger.log(5, NO_BACKUP_DAY);
        return 0;
    default:
        the_logger.log(5, BAD_TYPE_CHAR, letter);
        return 1;
    }
    // state.job needs a use of its own, because free_pconfig() gives one back at the next call
    // here and in release_nightly_state().
    if (state.job != nullptr)
        state.job->add_use();
    return 0;
}

void apply_media_list(nightly_state& state)
{
    vjob* job = state.job;
    if (job == nullptr)
        return;
    the_logger.log(2, CHECKING_MEDIA_LIST);
    // A list from the command line wins over the job's own weekday lists and turns the changer on.
    if (state.media_list != nullptr) {
        job->set_value(KEY_USE_CHANGER, YES);
        job->set_value(KEY_JML_TYPE, WEEKDAY);
        job->set_value(KEY_MEDIALIST, state.media_list);
        return;
    }
    const char* type = job->get_value(KEY_JML_TYPE);
    const char* lists = job->get_value(KEY_JMEDIALIST);
    if (type == nullptr || strcmp(type, WEEKDAY) != 0 || lists == nullptr || *lists == '\0')
        return;
    the_logger.log(2, EXTRACTING_MEDIA_LIST);
    const std::string all = lists;
    size_t begin = 0;
    // Steps over one semicolon for each day since Sunday: for "a;b;c" on weekday 2, begin goes 0,
    // 2, 4 and the list is "c". With too few fields KEY_MEDIALIST keeps its old value; an empty
    // field is written as an empty list.
    for (int field = 0; field < state.weekday; ++field) {
        const size_t semicolon = all.find(';', begin);
        if (semicolon == std::string::npos)
            return;
        begin = semicolon + 1;
    }
    const size_t end = all.find(';', begin);
    job->set_value(KEY_MEDIALIST, all.substr(begin, end == std::string::npos ? std::string::npos : end - begin).c_str());
}

void release_nightly_state(nightly_state& state)
{
    pconfig::free_pconfig(state.job);
    pconfig::free_pconfig(state.scheduled_job);
    pconfig::free_pconfig(state.sequence);
    pconfig::free_pconfig(state.domain);
    // Emptied because parse_nightly_args() wants a state without references, and a second release
    // must not give the same use back twice.
    state.job = nullptr;
    state.scheduled_job = nullptr;
    state.sequence = nullptr;
    state.domain = nullptr;
}
