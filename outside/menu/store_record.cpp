/*
 * Turns KEY=VALUE words into changes on one configuration record and saves it. store_record checks
 * every word before it fetches a record; then the group of the expanded id picks the route. A
 * scheduled job goes to store_schedule, which spreads the keys over its parts, while domains,
 * sequences and jobs go to store_plain. Both helpers take charge of the fetched record and free it
 * on every return path.
 */
#include "store_record.h"

#include <cctype>

#include "config/pcid_mgr.h"
#include "job/vjob.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "schjob/scheduledjob.h"

namespace {

struct setting {
    std::string key, value;
};

// KEY=VALUE with a key of capitals, digits and '_'.
bool parse_setting(const std::string& text, setting& out)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    // The first '=' splits the text, so a value may hold more of them: A=B=C gives the key A and
    // the value B=C. An empty value is accepted.
    out.key = text.substr(0, equals);
    out.value = text.substr(equals + 1);
    for (const char c : out.key)
        if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

int store_schedule(const std::string& id, const std::vector<setting>& settings, std::string& error)
{
    scheduledjob* schedule = scheduledjob::get_scheduledjob(id.c_str());
    int refused = 0;
    for (const setting& s : settings) {
        // Searching backwards from position 0 can match only at the start, which makes rfind a
        // prefix test.
        if (s.key.rfind("SCHJ_", 0) == 0)
            refused |= schedule->set_value(s.key.c_str(), s.value.c_str());
        else if (s.key.rfind("SCHENT_", 0) == 0)
            schedule->set_schent_value(s.key.c_str(), s.value.c_str());
        else
            schedule->set_job_value(s.key.c_str(), s.value.c_str());
    }
    // A refused SCHJ_ value skips save and is reported like a save that failed.
    const int saved = refused == 0 ? schedule->save() : 1;
    pconfig::free_pconfig(schedule);
    if (saved != 0)
        error = "the scheduled job '" + id + "' was not stored completely";
    return saved != 0 ? 1 : 0;
}

// Stops at the first refused setting and returns 2 before save, so settings the record accepted
// earlier in the loop are not saved either.
int store_plain(pconfig* record, const std::string& id, const std::vector<setting>& settings, std::string& error)
{
    for (const setting& s : settings)
        if (record->set_value(s.key.c_str(), s.value.c_str()) != 0) {
            error = "'" + s.key + "=" + s.value + "' is refused";
            pconfig::free_pconfig(record);
            return 2;
        }
    const int saved = record->save();
    pconfig::free_pconfig(record);
    if (saved != 0)
        error = "the record '" + id + "' was not stored";
    return saved != 0 ? 1 : 0;
}

}  // namespace

int store_record(const std::string& id, const std::vector<std::string>& settings, std::string& error)
{
    std::vector<setting> parsed;
    for (const std::string& text : settings) {
        setting s;
        if (!parse_setting(text, s)) {
            error = "'" + text + "' is no KEY=VALUE";
            return 2;
        }
        parsed.push_back(s);
    }
    // Expanded first, so that group/name and machine:group/name are checked and looked up in the
    // same full form.
    const std::string full = pconfig::expand_id(id.c_str(), nullptr);
    const pcid parts(full.c_str());
    if (!parts.is_safe() || parts.name.empty()) {
        error = "'" + id + "' names no record";
        return 2;
    }
    if (parts.group == "schj")
        return store_schedule(full, parsed, error);
    if (parts.group == "vdomain")
        return store_plain(vdomain::get_vdomain(full.c_str()), full, parsed, error);
    if (parts.group == "vsequence")
        return store_plain(vsequence::get_vsequence(full.c_str()), full, parsed, error);
    if (parts.group == "vjob")
        return store_plain(vjob::get_vjob(full.c_str()), full, parsed, error);
    error = "records of group '" + parts.group + "' are made in the menu, not here";
    return 2;
}
