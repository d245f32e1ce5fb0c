// The record registry: entries, lookups and the notifications of records.
#include "config/pcid_mgr.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/base.h"
#include "config/pconfig.h"
#include "config/record_names.h"
#include "runner/unicmd.h"

// Lets the command runner ask the machine variables (vorn_vars.cpp).

namespace {

// Folds every run of '/' into one.
std::string fold_slashes(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '/' || out.empty() || out.back() != '/')
            out += c;
    return out;
}

// Without leading and trailing '/', runs of '/' folded.
std::string normalise_path(const std::string& text)
{
    // After folding there is at most one '/' at each end, so one removal per end is enough:
    // //a//b/ gives a/b.
    std::string out = fold_slashes(text);
    if (!out.empty() && out.front() == '/')
        out.erase(0, 1);
    if (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

// Building a std::string from a null pointer is undefined, and the values and ids of a pconfig may
// be null, so they pass through here first.
std::string value_or_empty(const char* value)
{
    return value != nullptr ? value : "";
}

// For states that the registry's own bookkeeping rules out. It ends the process; errors a caller
// can handle are returned instead.
[[noreturn]] void internal_error(const std::string& message)
{
    fputs(message.c_str(), stderr);
    exit(IXERR_EXIT);
}

}  // namespace

// Splits machine:group/name at the last '/': h:a/b/c gives machine h, group a/b and name c. When
// the split at ':' fails, the local host is the machine. With add_slash the whole text is taken as
// a group, so h:a/b gives group a/b and no name. A null id leaves all parts empty.
pcid::pcid(const char* id, bool add_slash)
{
    if (id == nullptr)
        return;
    std::string rest;
    if (split_at_char(id, machine, rest, ':') != 0)
        machine = get_local_host_name();
    if (add_slash)
        rest += '/';
    if (rest.empty())
        return;
    if (rest.back() == '/') {
        group = rest.substr(0, rest.size() - 1);
    } else {
        const size_t slash = rest.rfind('/');
        if (slash == std::string::npos) {
            name = rest;
        } else {
            group = rest.substr(0, slash);
            name = rest.substr(slash + 1);
        }
    }
    // Also needed for keys that already end in '/': key() gives h:a/b/, add_slash makes it
    // h:a/b//, and cutting one slash leaves a/b/, which becomes a/b here.
    group = normalise_path(group);
    name = normalise_path(name);
}

// The closing '/' makes the text parse back as a group without a name, even for an empty group
// (h:/). full() omits the separator in that case and gives h:name.
std::string pcid::key() const
{
    return machine + ":" + group + "/";
}

std::string pcid::full() const
{
    return machine + ":" + group + (group.empty() ? "" : "/") + name;
}

// Asked by get_file() before the group and name become part of a path.
bool pcid::is_safe() const
{
    return valid_record_group(group) && valid_record_name(name);
}

pcid_mgr& the_pcid_mgr()
{
    // Never destroyed: records may still be given back during exit.
    static pcid_mgr* registry = nullptr;
    if (registry == nullptr)
        registry = new pcid_mgr();
    return *registry;
}

pcid_mgr::pcid_mgr()
{
    init_base_config();
    initialise(get_local_host_name() + ":defaults");
}

pcid_mgr::pcid_mgr(const char* key)
{
    init_base_config();
    initialise(value_or_empty(key));
}

void pcid_mgr::initialise(const std::string& key)
{
    vtrace(TRACE_ALWAYS, "pcid_mgr::pcid_mgr: initializing, buf=='%s'", key.c_str());
    rescan(key.c_str());
}

// A loaded object is compared by its current values, not by the id stored in the entry, because
// its name or group may have been changed since. A listed record without an object is compared by
// that id. Removed entries never match, and neither does one with no object and no id.
bool pcid_mgr::matches(const entry& e, const pcid& id, bool group_only) const
{
    if (e.removed != 0)
        return false;
    std::string machine, group, name;
    if (e.object != nullptr) {
        machine = value_or_empty(e.object->get_value(pconfig::KEY_MACH));
        group = value_or_empty(e.object->get_value(pconfig::KEY_GROUP));
        name = value_or_empty(e.object->get_value(pconfig::KEY_NAME));
    } else if (e.id) {
        machine = e.id->machine;
        group = e.id->group;
        name = e.id->name;
    } else {
        return false;
    }
    return same_host(machine, id.machine) != 0 && group == id.group && (group_only || name == id.name);
}

// Entries are marked removed instead of being erased, so an index stays valid. A reference or
// pointer to an entry does not survive add_entry(), which may move the vector.
int pcid_mgr::find(const char* id)
{
    const pcid wanted(id);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (matches(entries_[i], wanted, false))
            return static_cast<int>(i);
    return -1;
}

// Compares addresses, not names. The object must not be null, since listed records that are not
// loaded hold a null object and would match.
int pcid_mgr::find_object(const pconfig* object)
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].object == object && entries_[i].removed == 0)
            return static_cast<int>(i);
    return -1;
}

// An entry made with an object starts with one use, one for a merely listed record with none. The
// file is folded in the same way as get_file() folds its result, so that the two can be compared
// as text.
int pcid_mgr::add_entry(const char* id, const char* file, pconfig* object, int system, int persistent)
{
    entry e;
    if (id != nullptr)
        e.id = std::make_unique<pcid>(id);
    if (file != nullptr)
        e.file = fold_slashes(file);
    e.object = object;
    e.system = system;
    e.persistent = persistent;
    e.uses = object != nullptr ? 1 : 0;
    entries_.push_back(std::move(e));
    return static_cast<int>(entries_.size() - 1);
}

// Each group is scanned on first need and remembered in scanned_. Records that appear on disk
// later are not noticed through this path; rescan() has to be called for that.
void pcid_mgr::ensure_group(const pcid& id)
{
    for (const pcid& known : scanned_)
        if (same_host(known.machine, id.machine) != 0 && known.group == id.group)
            return;
    rescan(id.key().c_str());
}

// The pointer leads into dirs_ and may dangle once set_dirs() adds a machine, so fetch it again
// after any rescan().
const pcid_mgr::dirs_record* pcid_mgr::dirs_of(const std::string& machine) const
{
    for (const dirs_record& d : dirs_)
        if (same_host(d.machine, machine) != 0)
            return &d;
    return nullptr;
}

void pcid_mgr::set_dirs(const char* machine, const char* system_dir, const char* user_dir)
{
    // A null directory stays unset, which is not the same as empty: only an unset one makes
    // value_or() fall back to another directory.
    dirs_record record{value_or_empty(machine), {}, {}};
    if (system_dir != nullptr)
        record.system_dir = system_dir;
    if (user_dir != nullptr)
        record.user_dir = user_dir;
    for (dirs_record& d : dirs_)
        if (d.machine == record.machine) {
            d = record;
            return;
        }
    dirs_.push_back(record);
}

// Works in two steps: learn the record directories of the machine, once per machine, then scan the
// group in them. A local machine is scanned directory by directory, a remote one by a single
// scan_remote() call.
int pcid_mgr::rescan(const char* key)
{
    init_base_config();
    const pcid scanned(key, true);
    if (dirs_of(scanned.machine) == nullptr) {
        get_vars base;
        base.set_machine(scanned.machine);
        base.set_file("/etc/default/vorn.cfg");
        base.set_basecfg();
        vtrace(TRACE_CONFIG, "pcid_mgr::rescan: before get_vars()");
        // The result is not needed: when the read fails, both variables are null and the machine
        // is still recorded, without directories. The defaults then apply and the file is not read
        // again for this machine.
        base.get_variables();
        vtrace(TRACE_CONFIG, "pcid_mgr::rescan: after get_vars()");
        set_dirs(scanned.machine.c_str(), base.get_variable("VORN_SYS_PCONF"), base.get_variable("VORN_USER_PCONF"));
    }
    const dirs_record* dirs = dirs_of(scanned.machine);
    if (dirs == nullptr)
        return 1;
    if (!valid_record_group(scanned.group)) {
        // A group that could name a directory outside the record
        // directories holds no records.
        vtrace(TRACE_ALWAYS, "pcid_mgr::rescan: '%s' is not a record group", scanned.group.c_str());
    } else if (is_remote_host(scanned.machine) == 0) {
        // Records of a machine that sets no directory lie in the default
        // one, which is scanned as its system directory.
        const std::string system_dir = dirs->system_dir.value_or(DEFAULT_DIR);
        const std::optional<std::string> user_dir = dirs->user_dir;
        scan_dir(scanned.machine.c_str(), system_dir.c_str(), scanned.group.c_str(), 1);
        // When both variables name the same directory it is scanned once, as the system one, and
        // not again with the system flag 0.
        if (user_dir && *user_dir != system_dir)
            scan_dir(scanned.machine.c_str(), user_dir->c_str(), scanned.group.c_str(), 0);
    } else {
        scan_remote(scanned.machine.c_str(), scanned.key().c_str());
    }
    // Remembered even when the group was refused, so ensure_group() does not come back here for it
    // on every lookup.
    scanned_.push_back(scanned);
    return 0;
}

// A known record only gets its file and system flag updated; its object, use count and pending
// stale file stay. A new one is added without an object and as persistent, since it was found on
// disk.
void pcid_mgr::list_record(const std::string& id, const std::string& file, int system)
{
    const int index = find(id.c_str());
    if (index >= 0) {
        entries_[static_cast<size_t>(index)].file = fold_slashes(file);
        entries_[static_cast<size_t>(index)].system = system;
    } else {
        add_entry(id.c_str(), file.c_str(), nullptr, system, 1);
    }
}

// Gives machine:directory/group/file for the object's current id. An empty result means that the
// object has no id, or that its group or name is not acceptable; notify_save() then refuses the
// save.
std::string pcid_mgr::get_file(pconfig* object)
{
    const char* id = object->get_id();
    if (id == nullptr)
        return "";
    const pcid parsed(id);
    if (!parsed.is_safe())
        return "";
    // The directories may be unknown when no group of this machine was scanned yet. rescan()
    // records them, so their absence afterwards is a broken invariant.
    if (dirs_of(parsed.machine) == nullptr) {
        if (rescan(parsed.key().c_str()) != 0)
            internal_error("pcid_mgr::get_file(): ixerr: rescan failed\n");
        if (dirs_of(parsed.machine) == nullptr)
            internal_error("pcid_mgr::get_file(): ixerr: system not cached");
    }
    const dirs_record* dirs = dirs_of(parsed.machine);
    const std::optional<std::string>& chosen = object->is_system() ? dirs->system_dir : dirs->user_dir;
    // A user record goes to the user directory, else to the system directory, else to DEFAULT_DIR.
    // A system record skips the first step.
    const std::string dir = chosen.value_or(dirs->system_dir.value_or(DEFAULT_DIR));
    return fold_slashes(parsed.machine + ":" + dir + "/" + parsed.group + (parsed.group.empty() ? "" : "/") +
                        record_file_name(parsed.name));
}

// Finds only objects that are already loaded and does not create one: a record that is merely
// listed gives nullptr, as an unknown one does. Each object handed out adds a use, which the
// caller gives back with free_pconfig().
pconfig* pcid_mgr::get_pconfig(const char* id)
{
    if (id == nullptr || *id == '\0')
        return nullptr;
    ensure_group(pcid(id));
    const int index = find(id);
    if (index < 0)
        return nullptr;
    entry& e = entries_[static_cast<size_t>(index)];
    if (e.object == nullptr)
        return nullptr;
    vtrace(TRACE_CONFIG, "pcid_mgr::get_pconfig: found '%s' '%s' 0x%lx", id,
           value_or_empty(e.object->get_id()).c_str(), reinterpret_cast<unsigned long>(e.object));
    ++e.uses;
    return e.object;
}

int pcid_mgr::add_use(pconfig* object)
{
    const int index = find_object(object);
    if (index < 0)
        return 1;
    ++entries_[static_cast<size_t>(index)].uses;
    return 0;
}

// The object itself is not deleted here. At zero uses a record without a file leaves the table,
// while a persistent one keeps its entry and its object, so get_pconfig() can hand it out again.
// The count starts at 1 on loading, so one call beyond the uses taken ends the process.
int pcid_mgr::free_pconfig(pconfig* object)
{
    const int index = find_object(object);
    if (index < 0)
        return 1;
    entry& e = entries_[static_cast<size_t>(index)];
    if (--e.uses < 0)
        internal_error("pcid_mgr::free_pconfig: ixerr: nuse < 0!\n");
    if (e.uses == 0 && e.persistent == 0)
        e.removed = 1;
    return 0;
}

int pcid_mgr::is_persistent(const pconfig* object)
{
    const int index = find_object(object);
    if (index < 0) {
        fprintf(stderr, "pcid_mgr::is_persistent: ixerr: unknown pconfig '%s'\n",
                value_or_empty(object->get_loaded_id()).c_str());
        exit(IXERR_EXIT);
    }
    return entries_[static_cast<size_t>(index)].persistent;
}

int pcid_mgr::notify(pconfig* object, int act)
{
    switch (act) {
    case NOTIFY_SAVE:
        return notify_save(object);
    case NOTIFY_LOAD:
        return notify_load(object);
    case NOTIFY_DELETE:
        return notify_delete(object);
    default:
        internal_error("pcid_mgr::notify: ixerr: act == " + std::to_string(act) + "\n");
    }
}

// Ties a newly loaded object to its entry. The group is scanned first, so that a record on disk is
// already listed and the object joins that entry instead of getting a second one.
int pcid_mgr::notify_load(pconfig* object)
{
    if (find_object(object) >= 0)
        internal_error("pcid_mgr::notify_load: ixerr: already loaded!\n");
    const char* id = object->get_loaded_id();
    // An object without an id still gets an entry, because later calls find it by address; 1 tells
    // the caller that it has no name yet.
    if (id == nullptr) {
        add_entry(nullptr, nullptr, object, object->is_system(), 0);
        return 1;
    }
    ensure_group(pcid(id));
    const int index = find(id);
    if (index >= 0) {
        entry& e = entries_[static_cast<size_t>(index)];
        // At most one object may stand for a record. A second would keep its own values, and each
        // save would undo the other's.
        if (e.object != nullptr)
            internal_error("pcid_mgr::notify_load: ixerr: pconfig duplicated!\n");
        e.object = object;
        ++e.uses;
        // Where the record was found decides whether it is a system record, so the entry's flag
        // overrides the object's own.
        object->set_system(e.system);
        return 0;
    }
    // Not on disk yet: the entry gets the file it would have but stays non-persistent until
    // notify_save().
    const std::string file = get_file(object);
    add_entry(id, file.empty() ? nullptr : file.c_str(), object, object->is_system(), 0);
    return 0;
}

// Runs before the new file is written: it marks the record persistent and, when the name, group or
// directory changed, switches the entry to the new file and keeps the old one as stale. The caller
// writes the file and then calls finish_save().
int pcid_mgr::notify_save(pconfig* object)
{
    const int index = find_object(object);
    if (index < 0 || object->get_id() == nullptr)
        return 1;
    const std::string file = get_file(object);
    if (file.empty())
        return 1;
    entry& e = entries_[static_cast<size_t>(index)];
    e.persistent = 1;
    e.deleted = 0;
    if (!e.file.empty() && e.file == file)
        return 0;
    // The old file goes only once the new one is written (finish_save). A
    // stale file still pending from a failed save is the one that holds
    // the record, so it is kept.
    if (!e.file.empty() && e.stale_file.empty())
        e.stale_file = e.file;
    e.id = std::make_unique<pcid>(object->get_id());
    e.file = file;
    e.system = object->is_system();
    // The record has moved back to the file that was waiting for removal. Without this,
    // finish_save() would delete the file just written.
    if (e.stale_file == e.file)
        e.stale_file.clear();
    // A listed record the new file replaces is gone.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (i != static_cast<size_t>(index) && entries_[i].object == nullptr && entries_[i].file == file)
            entries_[i].removed = 1;
    return 0;
}

// Empty when the object is unknown or no move is pending; otherwise the file that still holds the
// record's last written state.
std::string pcid_mgr::stale_file(const pconfig* object)
{
    const int index = find_object(object);
    return index < 0 ? "" : entries_[static_cast<size_t>(index)].stale_file;
}

// Call it only after the new file is completely written, because the old one may be the sole copy
// until then. The name is copied and cleared first, so the same file is not removed twice.
void pcid_mgr::finish_save(pconfig* object)
{
    const int index = find_object(object);
    if (index < 0 || entries_[static_cast<size_t>(index)].stale_file.empty())
        return;
    const std::string stale = entries_[static_cast<size_t>(index)].stale_file;
    entries_[static_cast<size_t>(index)].stale_file.clear();
    remove_file(stale, object->get_machine());
}

// A machine named in the file text wins; default_machine fills in only when the split succeeds
// without one. An empty machine is passed as null, meaning the local one. The outcome of the
// removal is not reported.
void pcid_mgr::remove_file(const std::string& file, const char* default_machine)
{
    std::string machine, path;
    if (split_machine_path(file, machine, path) == 0 && machine.empty())
        machine = value_or_empty(default_machine);
    unicmd runner;
    runner.delete_pipe(machine.empty() ? nullptr : machine.c_str(), path);
}

// Removes the files of a record but keeps the entry and its object, which may still be in use. The
// entry is no longer persistent, so it disappears when the last use is given back. A later save
// makes it persistent again, with no stale file since the names were cleared.
int pcid_mgr::notify_delete(pconfig* object)
{
    vtrace(TRACE_ALWAYS, "pcid_mgr::nd: entering");
    const int index = find_object(object);
    if (index < 0)
        internal_error("pcid_mgr::notify_delete: ixerr: unknown pconfig!\n");
    vtrace(TRACE_ALWAYS, "pcid_mgr::nd: found entry");
    entry& e = entries_[static_cast<size_t>(index)];
    // Set before the persistence check, so a record that was never saved is marked deleted too,
    // although the result is 1.
    e.deleted = 1;
    if (e.persistent == 0) {
        vtrace(TRACE_ALWAYS, "pcid_mgr::nd: not persistent");
        return 1;
    }
    if (e.file.empty())
        internal_error("pcid_mgr::notify_delete: ixerr: !fname?\n");
    vtrace(TRACE_ALWAYS, "pcid_mgr::nd: getting vars");
    const std::string file = e.file;
    const std::string stale = e.stale_file;
    e.file.clear();
    e.stale_file.clear();
    e.persistent = 0;
    vtrace(TRACE_ALWAYS, "pcid_mgr::nd: running command");
    remove_file(file, object->get_machine());
    // After a failed move the record may lie in the old file as well, and would reappear at the
    // next scan if only the new one were removed.
    if (!stale.empty())
        remove_file(stale, object->get_machine());
    vtrace(TRACE_ALWAYS, "pcid_mgr::nd: freeing filename");
    vtrace(TRACE_ALWAYS, "pcid_mgr::nd: success");
    return 0;
}

// For an object that is going away: no entry may keep its address. The use count is dropped
// whatever its value. A persistent record stays listed and is matched from then on by its stored
// id, so a rename that was never saved is no longer seen.
void pcid_mgr::forget(pconfig* object)
{
    const int index = find_object(object);
    if (index < 0)
        return;
    entry& e = entries_[static_cast<size_t>(index)];
    e.object = nullptr;
    e.uses = 0;
    if (e.persistent == 0)
        e.removed = 1;
}

// Counts loaded and merely listed records alike, and scans the group if needed. That makes it the
// call to make before walking the group with get_nth().
int pcid_mgr::count_group(const char* machine_group)
{
    const pcid wanted(machine_group, true);
    ensure_group(wanted);
    int count = 0;
    for (const entry& e : entries_)
        if (matches(e, wanted, true))
            ++count;
    return count;
}

// n counts from 0 in table order. The group is not scanned here, so one that was never scanned may
// give nothing. The id lies in nth_buffer_ and is overwritten by the next successful call; copy it
// to keep it.
int pcid_mgr::get_nth(const char* machine_group, int n, const char** id_out, std::string* file_out,
                      int* system_out)
{
    const pcid wanted(machine_group, true);
    if (id_out != nullptr)
        *id_out = nullptr;
    if (file_out != nullptr)
        file_out->clear();
    if (system_out != nullptr)
        *system_out = 0;
    int seen = 0;
    for (const entry& e : entries_) {
        // The counter moves only for matching entries, since || stops at a mismatch. For n = 1 the
        // first match compares 0 with 1 and is passed over, the second compares 1 with 1 and is
        // taken.
        if (!matches(e, wanted, true) || seen++ != n)
            continue;
        if (e.object != nullptr)
            nth_buffer_ = value_or_empty(e.object->get_id());
        else
            nth_buffer_ = e.id->full();
        if (id_out != nullptr)
            *id_out = nth_buffer_.c_str();
        if (file_out != nullptr)
            *file_out = e.file;
        if (system_out != nullptr)
            *system_out = e.system;
        return 0;
    }
    return 1;
}

// The object itself takes the new name and group and is saved there, so afterwards it stands for
// the new id. The machine part of new_id is not applied: the record stays on its machine.
int pcid_mgr::copy_as_file(pconfig* object, const char* new_id)
{
    const int index = find_object(object);
    if (index < 0) {
        fprintf(stderr, "pcid_mgr::copy_as_file: ixerr: can't find '%s'\n", value_or_empty(object->get_id()).c_str());
        exit(IXERR_EXIT);
    }
    std::string old_machine, old_path, new_machine, new_path;
    split_machine_path(entries_[static_cast<size_t>(index)].file, old_machine, old_path);
    const pcid target(new_id);
    const std::string old_name = value_or_empty(object->get_value(pconfig::KEY_NAME));
    const std::string old_group = value_or_empty(object->get_value(pconfig::KEY_GROUP));
    if (object->set_value(pconfig::KEY_NAME, target.name.c_str()) == 0 &&
        object->set_value(pconfig::KEY_GROUP, target.group.c_str()) == 0) {
        // get_file() works from the current values, so it gives the new path only after both have
        // been set. The paths serve the error message alone.
        split_machine_path(get_file(object), new_machine, new_path);
        // save() writes the new file from the old one and then removes it.
        if (object->save() == 0)
            return 0;
    }
    fprintf(stderr, "Unable to copy '%s' => '%s'\n", old_path.c_str(), new_path.c_str());
    // Both values are put back even if only the first was changed, so that the object again
    // answers to its old id.
    object->set_value(pconfig::KEY_NAME, old_name.c_str());
    object->set_value(pconfig::KEY_GROUP, old_group.c_str());
    return 1;
}
