// Configuration records: references, merging, value clean-up and the
// environment script.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "base/base.h"
#include "base/fdio.h"
#include "config/pcid_mgr.h"
#include "config/pconfig.h"
#include "runner/unicmd.h"

namespace {

constexpr long EXPORTS_PERMISSIONS = 0700;

// Keys merge() never copies: they say which record this is.
const char* const IDENTITY_KEYS[] = {pconfig::KEY_NAME, pconfig::KEY_MACH, pconfig::KEY_DESC, pconfig::KEY_GROUP,
                                     pconfig::KEY_DISPNAME};

bool is_identity_key(const char* name)
{
    for (const char* key : IDENTITY_KEYS)
        if (strcmp(name, key) == 0)
            return true;
    return false;
}


}  // namespace

// The stored value is completed at reading time. On machine alpha, "jobs/a" gives "alpha:jobs/a",
// while a value with ':' anywhere in it comes back as it stands. A record without a machine gives
// ":jobs/a".
std::optional<std::string> pconfig::get_ref_value(const char* name) const
{
    const char* value = get_value(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    if (strchr(value, ':') != nullptr)
        return std::string(value);
    const char* machine = get_machine();
    return std::string(machine != nullptr ? machine : "") + ":" + value;
}

int pconfig::set_ref_value(const char* name, const char* id, int mode)
{
    // An empty or null id is no reference to split up, so it goes to set_value() untouched and
    // set_value() decides what it means.
    if (id == nullptr || *id == '\0')
        return set_value(name, id, mode);
    const pcid ref(id);
    const char* machine = get_machine();
    // Group "jobs" and name "a" give "jobs/a"; an empty group gives just "a", without a leading
    // '/'.
    const std::string local_part = ref.group + (ref.group.empty() ? "" : "/") + ref.name;
    // A reference to the record's own machine is stored without it. get_ref_value() puts the
    // current PCONFIG_MACH in front again, so such a reference follows the record when its machine
    // changes.
    if (machine != nullptr && same_host(ref.machine, machine) != 0)
        return set_value(name, local_part.c_str(), mode);
    return set_value(name, (ref.machine + ":" + local_part).c_str(), mode);
}

int pconfig::merge(const pconfig& other, int mode)
{
    for (int i = 0; i < other.get_count(); ++i) {
        const char *name, *value;
        other.get_entry(i, &name, &value);
        if (is_identity_key(name))
            continue;
        // Only nullptr counts as missing here. A variable that is present with an empty string
        // keeps it unless MERGE_REPLACE is given.
        if ((mode & MERGE_REPLACE) == 0 && get_value(name) != nullptr)
            continue;
        // MERGE_REPLACE is a bit of merge() alone and is taken out before the remaining bits reach
        // the table.
        vars_.set_variable(name, value, mode & ~MERGE_REPLACE);
    }
    return 0;
}

int pconfig::squeeze_value(const char* name)
{
    const char* value = get_value(name);
    if (value == nullptr || *value == '\0')
        return 0;
    std::string squeezed;
    bool in_space = false;
    for (const char* c = value; *c != '\0'; ++c) {
        if (isspace(static_cast<unsigned char>(*c))) {
            in_space = true;
            continue;
        }
        // The blank is written only when a further word follows, so runs at either end leave
        // nothing: "  a \t b " becomes "a b", and a value of white space alone becomes "".
        if (in_space && !squeezed.empty())
            squeezed += ' ';
        in_space = false;
        squeezed += *c;
    }
    return set_value(name, squeezed.c_str(), 0);
}

// Walks the value word by word and copies the blanks between words one by one, so the spacing
// stays. With old machine alpha and new machine beta, "alpha:jobs/a  gamma:b" becomes "beta:jobs/a
// gamma:b"; with nullptr it becomes "jobs/a  gamma:b".
int pconfig::replace_machine_ref(const char* name, const char* old_machine, const char* new_machine)
{
    const char* value = get_value(name);
    if (value == nullptr || *value == '\0')
        return 0;
    const std::string text = value;
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            out += text[at++];
            continue;
        }
        const size_t colon = text.find(':', at);
        if (colon != std::string::npos) {
            const std::string machine = text.substr(at, colon - at);
            if (same_host(machine, old_machine, get_local_host_name().c_str()) != 0) {
                vtrace(TRACE_CONFIG, "replacing reference to '%s' in '%s' (%s)", machine.c_str(), name, value);
                if (new_machine != nullptr)
                    out += std::string(new_machine) + ":";
                at = colon + 1;
            }
        }
        // After a replacement the search starts behind the ':', so the rest of the word is copied
        // unchanged and a second ':' in it is not looked at.
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        out += text.substr(at, end - at);
        at = end;
    }
    return set_value(name, out.c_str(), 0);
}

int pconfig::write_exports(const char* target)
{
    std::string machine, path;
    if (split_machine_path(target, machine, path) == 0 && machine.empty())
        path = target;
    unicmd files;
    const int handle = files.Open(machine.empty() ? nullptr : machine.c_str(), path,
                                  UNICMD_WRITE | UNICMD_EXCLUSIVE, EXPORTS_PERMISSIONS);
    if (handle < 0)
        return 1;
    bool ok = true;
    for (int i = 0; i < get_count() && ok; ++i) {
        const char *name, *value;
        get_entry(i, &name, &value);
        const std::string line = std::string(name) + "=" + get_vars::quote_value(value) + "\nexport " + name + "\n";
        ok = write_all(handle, line.data(), line.size());
    }
    // The handle is closed after a failed write too, and a failing close makes the result 1 even
    // when every write went well.
    const int closed = files.Close(handle);
    return ok && closed == 0 ? 0 : 1;
}
