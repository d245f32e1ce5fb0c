#include "acknowledge.h"

#include "base/base.h"
#include "config/pcid_mgr.h"
#include "nexus/async_nexus.h"

namespace {

// How long an answer waits for the job to read it, in seconds: a job that
// died while it waited never will.
constexpr int ANSWER_TIME_LIMIT = 10;

std::string value_of(pconfig* record, const char* key)
{
    const char* v = record->get_value(key);
    return v != nullptr ? v : "";
}

// The ids of this machine's notification records as they are on disk now
// (a job may have started since the last look); read before any is
// loaded, since loading may extend the registry's list.
std::vector<std::string> notification_ids()
{
    const std::string group = get_local_host_name() + ":" + async_nexus::GROUP;
    pcid_mgr& registry = the_pcid_mgr();
    registry.rescan((group + "/").c_str());
    std::vector<std::string> ids;
    const int count = registry.count_group(group.c_str());
    for (int n = 0; n < count; ++n) {
        const char* id = nullptr;
        if (registry.get_nth(group.c_str(), n, &id) != 0 || id == nullptr)
            break;
        ids.emplace_back(id);
    }
    return ids;
}

}  // namespace

std::vector<waiting_question> waiting_questions()
{
    std::vector<waiting_question> found;
    for (const std::string& id : notification_ids()) {
        async_nexus* record = async_nexus::get_async_nexus(id.c_str());
        record->refresh();
        // A question is waiting while it is asked and not yet answered.
        const std::string answer = value_of(record, async_nexus::KEY_NOTIFYVL);
        if (pconfig::is_true(record->get_value(async_nexus::KEY_NOTIFYRQ)) && answer.empty()) {
            waiting_question q;
            q.id = id;
            q.job = value_of(record, pconfig::KEY_DISPNAME);
            if (q.job.empty())
                q.job = value_of(record, pconfig::KEY_NAME);
            q.question = value_of(record, async_nexus::KEY_STATUS);
            q.yes_text = value_of(record, async_nexus::KEY_YESOPTION);
            q.no_text = value_of(record, async_nexus::KEY_NOOPTION);
            found.push_back(q);
        }
        pconfig::free_pconfig(record);
    }
    return found;
}

int acknowledge_all(bool yes, std::string& out, bool& failed)
{
    failed = false;
    int answered = 0;
    for (const waiting_question& q : waiting_questions()) {
        async_nexus* record = async_nexus::get_async_nexus(q.id.c_str());
        const std::string& choice = yes ? q.yes_text : q.no_text;
        const std::string answer = !choice.empty() ? choice : yes ? "Yes" : "No";
        out += q.job + ": " + q.question;
        if (record->answer(yes, ANSWER_TIME_LIMIT) == 0) {
            out += " -- answered: " + answer + "\n";
            ++answered;
        } else {
            out += " -- NOT answered (the job no longer reads its channel)\n";
            failed = true;
        }
        pconfig::free_pconfig(record);
    }
    return answered;
}
