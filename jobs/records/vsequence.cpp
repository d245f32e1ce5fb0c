// The sequence record: lookup, its domain and the entries of its history.
#include "records/vsequence.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/base.h"
#include "config/record_lookup.h"

namespace {

// INCREM with 3 gives INCREM3, MASTER with 0 stays MASTER. A negative n is dropped silently, so
// get_entry() and set_entry() turn -1 into a real number before they build a key.
std::string level_word(const char* level, int n)
{
    return n > 0 ? std::string(level) + std::to_string(n) : std::string(level);
}

// A date value read the way the record has always been read: a leading
// number, 0 when there is none.
time_t date_value(const char* text)
{
    return text != nullptr ? static_cast<time_t>(std::atol(text)) : 0;
}

}  // namespace

std::string vsequence_archid_key(const char* level, int n)
{
    return "VSEQ_BKP_" + level_word(level, n) + "_ARCHID";
}

std::string vsequence_date_key(const char* level, int n)
{
    return "VSEQ_BKP_" + level_word(level, n) + "_DATE";
}

vsequence* vsequence::get_vsequence(const char* id)
{
    vtrace(TRACE_CONFIG, "vsequence::get_vsequence: searching for '%s'", id != nullptr ? id : "(unset)");
    if (vsequence* loaded = find_loaded_record<vsequence>(id, "vsequence::get_vsequence"))
        return loaded;
    // The typed null selects the id constructor; a bare nullptr would fit the one taking a domain
    // as well.
    return new vsequence(id != nullptr && *id != '\0' ? id : static_cast<const char*>(nullptr));
}

vsequence::vsequence(const char* id) : pconfig(id, GROUP) {}

vsequence::vsequence(vdomain* domain) : pconfig(nullptr, GROUP)
{
    set_vdomain(domain);
}

vsequence::~vsequence()
{
    take_record(domain_, static_cast<vdomain*>(nullptr));
}

vdomain* vsequence::get_vdomain()
{
    // Once a domain is held, VSEQ_VDOMAIN is not read again, so a change of the domain has to go
    // through set_vdomain().
    if (domain_ == nullptr) {
        if (std::optional<std::string> id = get_ref_value(KEY_VDOMAIN))
            domain_ = vdomain::get_vdomain(id->c_str());
    }
    return domain_;
}

void vsequence::set_vdomain(vdomain* domain)
{
    hold_record(domain_, domain);
    // The key must follow the held pointer: if an old id stayed here after a null domain, the next
    // get_vdomain() would load that domain again.
    set_ref_value(KEY_VDOMAIN, domain != nullptr ? domain->get_id() : nullptr);
}

int vsequence::get_nincrem()
{
    const char* text = get_value(KEY_NINCREM);
    if (text == nullptr || *text == '\0')
        return 0;
    // strtol reports overflow only through errno and never resets it, so an old error would
    // otherwise spoil a good value.
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // Blanks after the number are allowed: "12 " is 12, while "12x" is damage.
    while (end != nullptr && (*end == ' ' || *end == '\t'))
        ++end;
    // 1000000 still counts; 1000001 is taken as 0.
    if (errno == 0 && end != text && *end == '\0' && n >= 0 && n <= NINCREM_MAX)
        return static_cast<int>(n);
    // Remembers the text, so repeated calls do not repeat the message; a different damaged value
    // is named again.
    if (damaged_nincrem_ != text) {
        damaged_nincrem_ = text;
        const char* id = get_id();
        fprintf(stderr, "vsequence: %s: %s '%s' is not a count of incrementals; taken as 0\n",
                id != nullptr ? id : "(unnamed)", KEY_NINCREM, text);
    }
    return 0;
}

int vsequence::get_entry(const char* level, std::string* id_out, time_t* date_out, int n)
{
    // With a count of 3 this looks at INCREM3 alone; if that entry is missing the result is 1,
    // with no step back to INCREM2.
    if (n == -1) {
        n = get_nincrem();
        if (n == 0)
            return 1;
    }
    // The archive id alone decides whether the entry exists. On this return the outputs keep what
    // they held.
    const char* id = get_value(vsequence_archid_key(level, n).c_str());
    if (id == nullptr || *id == '\0')
        return 1;
    if (id_out != nullptr)
        *id_out = id;
    // Lenient reading: a missing date gives 0 and "12x" gives 12. base_date_damaged() checks the
    // stored text strictly.
    if (date_out != nullptr)
        *date_out = date_value(get_value(vsequence_date_key(level, n).c_str()));
    return 0;
}

int vsequence::set_entry(const char* level, const archive_label* label, int n)
{
    if (n == -1)
        n = get_nincrem() + 1;
    // Each key is tried even after an earlier one failed, so a failure can leave the entry partly
    // set.
    int failed = 0;
    const std::string archid_key = vsequence_archid_key(level, n);
    const std::string date_key = vsequence_date_key(level, n);
    // Clearing keeps both keys, with an empty id and the date "0"; get_entry() takes the empty id
    // as no entry.
    failed |= set_value(archid_key.c_str(), label != nullptr ? label->catalog_id.c_str() : "");
    failed |= set_value(date_key.c_str(), std::to_string(label != nullptr ? static_cast<long>(label->date) : 0L).c_str());
    // Clearing an entry also drops the later ones: with a count of 5, clearing 3 sets the count to
    // 2, and INCREM4 and INCREM5 are ignored though their keys remain. Clearing 1 sets it to 0.
    if (n != 0)
        failed |= set_value(KEY_NINCREM, std::to_string(label != nullptr ? n : n - 1).c_str());
    if (failed != 0) {
        const char* id = get_id();
        fprintf(stderr, "vsequence: %s: the %s entry could not be set\n", id != nullptr ? id : "(unnamed)",
                level_word(level, n).c_str());
    }
    return failed != 0 ? 1 : 0;
}

std::vector<int> vsequence::recorded_incrementals()
{
    // Walks the record rather than counting up to VSEQ_NINCREM, so that a
    // large count costs no more than the entries there are.
    const int last = get_nincrem();
    const std::string prefix = std::string("VSEQ_BKP_") + LEVEL_INCREM;
    const std::string suffix = "_ARCHID";
    std::vector<int> found;
    for (int i = 0; i < get_count(); ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        // The pconfig:: is needed, as the get_entry() of this class hides the inherited one.
        if (pconfig::get_entry(i, &name, &value) != 0 || value == nullptr || *value == '\0')
            continue;
        const std::string key = name;
        // The key must be longer than prefix and suffix together, so at least one character is
        // left between them for digits[0].
        if (key.size() <= prefix.size() + suffix.size() || key.compare(0, prefix.size(), prefix) != 0 ||
            key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
        // set_entry() writes no leading zeros, so such keys are not its entries. Nine digits at
        // most keep atoi within an int.
        if (digits[0] == '0' || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int n = std::atoi(digits.c_str());
        // Leaves out entries of an earlier chain: with a count of 2, a remaining INCREM3 is
        // skipped.
        if (n >= 1 && n <= last)
            found.push_back(n);
    }
    std::sort(found.begin(), found.end());
    // unique() removes only neighbouring duplicates, so the sort has to come first.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::string vsequence::time_text(time_t when)
{
    if (when == 0)
        return "NEVER";
    struct tm parts;
    char text[64];
    // Either call can fail, the first on a time whose year does not fit; text is then unset and
    // must not be returned.
    if (localtime_r(&when, &parts) == nullptr || strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts) == 0)
        return "NEVER";
    return text;
}

std::string vsequence::entry_text(const char* level, int n)
{
    time_t date = 0;
    if (get_entry(level, nullptr, &date, n) != 0)
        return "NEVER";
    return time_text(date);
}

std::string vsequence::last_master_text()
{
    return entry_text(LEVEL_MASTER, 0);
}

std::string vsequence::last_differential_text()
{
    return entry_text(LEVEL_DIFFER, 0);
}

std::string vsequence::last_incremental_text()
{
    return entry_text(LEVEL_INCREM, -1);
}

int vsequence::replace_machine_refs(const char* old_machine, const char* new_machine)
{
    replace_machine_ref(KEY_VDOMAIN, old_machine, new_machine);
    return pconfig::replace_machine_refs(old_machine, new_machine);
}
