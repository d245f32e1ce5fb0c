// Configuration records: loading, saving, destroying and backups.
#include "config/pconfig.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/base.h"
#include "base/strutil.h"
#include "config/pcid_mgr.h"
#include "config/record_names.h"
#include "runner/unicmd.h"

namespace {

// Grows by one per new record of this process, so that two names made
// within one clock tick differ.
unsigned new_record_counter = 0;

// Joins the clock ticks, process id, parent process id and counter in hex without separators:
// 0x2710, 0x1a2b, 0x1a00 and 0 give "27101a2b1a000". Hex digits contain no '/' or ':', which a
// record name may not hold.
std::string generated_name()
{
    char name[100];
    snprintf(name, sizeof name, "%lx%x%x%x", static_cast<unsigned long>(clock()), static_cast<unsigned>(getpid()),
             static_cast<unsigned>(getppid()), new_record_counter++);
    return name;
}

std::string lower(std::string text)
{
    return to_lower_in_place(text);
}

// "machine:rest" at the first ':'; the local host without ':'.
void split_id(const std::string& id, std::string& machine, std::string& rest)
{
    if (split_at_char(id, machine, rest, ':') != 0)
        machine = get_local_host_name();
}

bool is_root()
{
    return getuid() == 0 || geteuid() == 0;
}

}  // namespace

// An object registers itself with its registry on both paths. With an id, the three key values are
// set first, because the registry identifies the object by them; "hosta:jobs/nightly" gives
// machine hosta, group jobs and name nightly. Without a '/' the group is empty.
pconfig::pconfig(const char* id, const char* group, pcid_mgr* registry)
    : registry_(registry != nullptr ? registry : &the_pcid_mgr())
{
    if (id == nullptr || *id == '\0') {
        // At this point no name is set, so the registry lists an object without id. Its answer of
        // 1 for such a record is expected and not checked.
        registry_->notify(this, pcid_mgr::NOTIFY_LOAD);
        vars_.set_variable(KEY_MACH, get_local_host_name().c_str());
        if (group != nullptr)
            vars_.set_variable(KEY_GROUP, lower(group).c_str());
        vars_.set_variable(KEY_NAME, generated_name().c_str());
        // Marks the name as generated: get_dispname() then shows "unnamed", restore() does not
        // delete the name, and set_value() clears the mark once a different name is given.
        unnamed_ = 1;
        return;
    }
    vtrace(TRACE_CONFIG, "pconfig::pconfig(%s): 0x%lx", id, reinterpret_cast<unsigned long>(this));
    loaded_id_ = id;
    std::string machine, rest, record_group, name;
    split_id(id, machine, rest);
    if (split_at_char(rest, record_group, name, '/') != 0)
        record_group.clear();
    vars_.set_variable(KEY_MACH, machine.c_str());
    vars_.set_variable(KEY_GROUP, record_group.c_str());
    vars_.set_variable(KEY_NAME, name.c_str());
    // Registration comes before the validity check, so even a rejected id leaves a listed object
    // that can be freed as usual. It merely has no file, and nothing is read for it.
    registry_->notify(this, pcid_mgr::NOTIFY_LOAD);
    if (!valid_record_group(record_group) || !valid_record_name(name)) {
        fprintf(stderr, "pconfig: '%s' is not a valid record id: its group may hold only letters, digits and "
                        "\"_-.+@,\" and no \"..\"; its name must be printable, without '/' and ':'\n", id);
        return;
    }
    if (take_file())
        refresh();
}

// Only the object goes away; a stored record keeps its file and its listing. Removing the file is
// the work of destroy().
pconfig::~pconfig()
{
    vtrace(TRACE_ALWAYS, "pconfig::~pconfig(): deleting 0x%lx", reinterpret_cast<unsigned long>(this));
    registry_->forget(this);
}

// Asks the registry for "machine:path" and points vars_ at it. The machine in vars_ stays empty
// for a local file, which save() relies on. Without a file it returns false and changes nothing.
bool pconfig::take_file()
{
    const std::string file = registry_->get_file(this);
    if (file.empty())
        return false;
    std::string machine, path;
    split_id(file, machine, path);
    file_machine_ = machine;
    vars_.set_machine(is_remote_host(machine) != 0 ? machine : "");
    vars_.set_file(path);
    return true;
}

int pconfig::refresh()
{
    vtrace(TRACE_CONFIG, "pconfig::refresh: '%s'", loaded_id_ ? loaded_id_->c_str() : "(new)");
    if (vars_.get_file().empty())
        return 0;
    vars_.get_variables();
    vtrace(TRACE_CONFIG, "pconfig::refresh: back");
    // The machine is where the file lies, whatever the file says.
    vars_.set_variable(KEY_MACH, lower(file_machine_).c_str());
    return 0;
}

// The order matters: the registry first files the record under its current id, then take_file()
// picks up the resulting path, then the table is written, and only a successful write lets the
// registry drop the old file.
int pconfig::save()
{
    // Without root, a system record can be saved only in group "defaults"; one in group "jobs"
    // returns 1 before anything is touched. The mark is then cleared, so later saves of this
    // object skip the check.
    if (system_ != 0 && !is_root()) {
        const char* group = get_value(KEY_GROUP);
        if (group == nullptr || std::string(group) != "defaults")
            return 1;
        system_ = 0;
    }
    if (registry_->notify(this, pcid_mgr::NOTIFY_SAVE) != 0)
        return 1;
    if (get_id() == nullptr || !take_file())
        return 1;

    // A record that moved is written from its old file, so that comments
    // and other lines stay, and through a copy, so that a failed write
    // leaves the old file as it was.
    std::string stale_machine, stale_path;
    const std::string stale = registry_->stale_file(this);
    if (!stale.empty())
        split_id(stale, stale_machine, stale_path);
    // Reading the old file while writing the new one is done only when both lie on one machine; a
    // move between machines writes the table directly.
    const bool from_stale = !stale.empty() && same_host(stale_machine, file_machine_) != 0;

    int mach_flags = 0;
    const char* mach_value = vars_.get_variable(KEY_MACH, &mach_flags);
    const std::string machine = mach_value != nullptr ? mach_value : "";
    // The machine is taken out during the write, since refresh() derives it from where the file
    // lies. It is put back below with the same flags whether or not the write succeeded.
    vars_.set_variable(KEY_MACH, nullptr, mach_flags);
    int result;
    if (from_stale) {
        // The copy sits beside its target, as in "nightly.tmp" for "nightly", and directory scans
        // skip names with this ending.
        const std::string copy = vars_.get_file() + ".tmp";
        result = vars_.write_out_table(stale_path.c_str(), copy.c_str());
        if (result == 0) {
            unicmd files;
            const char* on = vars_.get_machine().empty() ? nullptr : vars_.get_machine().c_str();
            if (files.rename(on, copy, vars_.get_file()) != 0) {
                fprintf(stderr, "pconfig::save: cannot move '%s' to '%s'\n", copy.c_str(), vars_.get_file().c_str());
                // Dropping the copy leaves the old file as the stored record; the result of 1
                // keeps finish_save() from removing it.
                files.delete_pipe(on, copy);
                result = 1;
            }
        }
    } else {
        result = vars_.write_out_table();
    }
    vars_.set_variable(KEY_MACH, mach_value != nullptr ? machine.c_str() : nullptr, mach_flags);
    if (result == 0)
        registry_->finish_save(this);
    return result;
}

// Returns 1 for a record that was never stored. The caller's use of the object is not given back
// here.
int pconfig::destroy()
{
    vtrace(TRACE_ALWAYS, "pc::destroy: entering");
    if (registry_ == nullptr || registry_->is_persistent(this) == 0)
        return 1;
    vtrace(TRACE_ALWAYS, "pc::destroy: notifying");
    if (registry_->notify(this, pcid_mgr::NOTIFY_DELETE) != 0) {
        vtrace(TRACE_ALWAYS, "pc::destroy: notify failed");
        return 1;
    }
    vtrace(TRACE_ALWAYS, "pc::destroy: notify succeeded");
    vtrace(TRACE_ALWAYS, "pc::destroy: success");
    return 0;
}

// Copies the whole variable table into slot n, replacing an earlier copy there. A slot outside 0
// to BACKUPS - 1 is an internal error.
int pconfig::backup(int n)
{
    if (n < 0 || n >= BACKUPS)
        ixerr("pconfig::backup", "no such backup");
    backups_[n] = std::make_unique<get_vars>(vars_);
    return 0;
}

int pconfig::restore(int n)
{
    if (n < 0 || n >= BACKUPS || !backups_[n]) {
        fprintf(stderr, "pconfig::restore: no %d backup?\n", n);
        exit(IXERR_EXIT);
    }
    // Runs from the last entry down, so that deleting one does not shift those still to be
    // visited.
    for (int i = vars_.get_count() - 1; i >= 0; --i) {
        const std::string name = vars_.get_name_at(i);
        if (unnamed_ != 0 && name == KEY_NAME)
            continue;
        vars_.set_variable(name, nullptr, get_vars::MODE_DELETE);
    }
    const get_vars& saved = *backups_[n];
    for (int i = 0; i < saved.get_count(); ++i) {
        const char *name, *value;
        int flags;
        saved.get_entry(i, &name, &value, &flags);
        vars_.set_variable(name, value, flags);
    }
    return 0;
}

// A set display name wins. Otherwise description "Night run" and name "nightly" on hosta.dom, seen
// from the same domain, give "Night run (hosta:nightly)". That text lives in a member buffer and
// is overwritten by the next such call.
const char* pconfig::get_dispname()
{
    const char* dispname = get_value(KEY_DISPNAME);
    if (dispname != nullptr && *dispname != '\0')
        return dispname;
    dispname_buffer_.clear();
    const char* desc = get_value(KEY_DESC);
    if (desc != nullptr && *desc != '\0')
        dispname_buffer_ = std::string(desc) + " ";
    const char* mach = get_machine();
    std::string machine = mach != nullptr ? mach : get_local_host_name();
    if (same_domain(machine, get_local_host_name()) != 0)
        machine = machine.substr(0, machine.find('.'));
    const char* name = get_value(KEY_NAME);
    dispname_buffer_ += "(" + machine + ":" + (unnamed_ != 0 ? "unnamed" : name != nullptr ? name : "") + ")";
    return dispname_buffer_.c_str();
}

int pconfig::replace_machine_refs(const char*, const char*)
{
    return 0;
}

// The registry is asked first because loading a record twice ends the process. The caller holds
// one use either way and returns it with free_pconfig().
pconfig* pconfig::get_pconfig(const char* id)
{
    if (id == nullptr || *id == '\0')
        return new pconfig();
    if (pconfig* loaded = the_pcid_mgr().get_pconfig(id))
        return loaded;
    return new pconfig(id);
}

void pconfig::free_pconfig(pconfig* record)
{
    if (record != nullptr)
        record->registry_->free_pconfig(record);
}

void pconfig::add_use()
{
    registry_->add_use(this);
}

// Fills in missing parts: on hosta, "nightly" with default group "Jobs" becomes
// "hosta:jobs/nightly". Unlike get_id(), it keeps the '/' when the group is empty.
std::string pconfig::expand_id(const char* id, const char* default_group)
{
    std::string machine, rest, group, name;
    split_id(id != nullptr ? id : "", machine, rest);
    if (split_at_char(rest, group, name, '/') != 0)
        group = default_group != nullptr ? lower(default_group) : "";
    return machine + ":" + group + "/" + name;
}

// When host is the record's own machine, the machine part is left out: "jobs/nightly" instead of
// "hosta:jobs/nightly". Returns nullptr without a name or when the text exceeds ID_MAX. The result
// is valid until the next call.
const char* pconfig::get_id(const char* host)
{
    const char* name = get_value(KEY_NAME);
    if (name == nullptr || *name == '\0')
        return nullptr;
    const char* mach = get_machine();
    const std::string machine = mach != nullptr && *mach != '\0' ? mach : get_local_host_name();
    const char* group = get_value(KEY_GROUP);
    const std::string group_text = group != nullptr ? group : "";
    id_buffer_.clear();
    if (host == nullptr || same_host(host, machine, machine.c_str()) == 0)
        id_buffer_ = machine + ":";
    id_buffer_ += group_text + (group_text.empty() ? "" : "/") + name;
    return id_buffer_.size() <= ID_MAX ? id_buffer_.c_str() : nullptr;
}

int pconfig::set_value(const char* name, const char* value, int mode)
{
    const std::string key = name;
    if (key == KEY_NAME) {
        // A generated name cannot be removed; the request is ignored and reported as success.
        if (value == nullptr && unnamed_ != 0)
            return 0;
        if (value != nullptr && !valid_record_name(value)) {
            fprintf(stderr, "pconfig::set_value: '%s' is not a valid record name (printable, without '/' and "
                            "':', at most %zu bytes as a file name)\n", value, RECORD_NAME_MAX);
            return 1;
        }
        const char* current = get_value(KEY_NAME);
        // Writing the generated name back unchanged keeps the record unnamed. A null value never
        // reaches the comparison, as it returned above when unnamed_ was set.
        if (unnamed_ != 0 && (current == nullptr || std::string(current) != value))
            unnamed_ = 0;
    } else if (key == KEY_GROUP && value != nullptr && !valid_record_group(lower(value))) {
        fprintf(stderr, "pconfig::set_value: '%s' is not a valid record group\n", value);
        return 1;
    }
    return vars_.set_variable(key, value, mode);
}

int pconfig::is_persistent() const
{
    return registry_ != nullptr ? registry_->is_persistent(this) : 0;
}
