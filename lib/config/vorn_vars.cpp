// Machine variables: the shared object per machine and its fall-backs.
#include "config/vorn_vars.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/base.h"
#include "base/shellquote.h"
#include "config/pcid_mgr.h"

namespace {

// Head of the process-wide list; objects are never given up.
vorn_vars* all_machines = nullptr;
// Hosts whose object is being built.
std::vector<std::string> being_built;

const char* const FALSE_WORDS[] = {"FALSE", "DISABLE", "NO", "N", "OFF"};

// Built-in defaults in the order they are set: each may use the keys above.
struct built_in_default {
    const char* key;
    const char* base;  // key whose value comes first, or nullptr
    const char* text;
};
const built_in_default BUILT_IN_DEFAULTS[] = {
    {"VORNDIR", nullptr, "/usr/lib/vorn"},
    {"VORNBIN", "VORNDIR", "/bin"},
    {"VORNBINLINK", "VORNBIN", "/links"},
    {"VORNHOME", "VORNDIR", ""},
    {"VORNSYS", "VORNDIR", "/system"},
    {"VORNCFG", "VORNDIR", "/cfg"},
    {"VORNPIPE", "VORNSYS", "/pipes"},
    {"VORNLOCK", "VORNSYS", "/locks"},
    {"VORNDBF", "VORNDIR", "/database"},
    {"VORNCAT", "VORNDIR", "/lists"},
    {"TMPDIR", nullptr, "/tmp"},
    {"VORNTMPL", "VORNSYS", "/templates"},
    {"VORNTEXT", "VORNCFG", "/text"},
};

// Real and effective user id must both be 0; init_dirs() treats any other process as a user other
// than root.
bool is_root()
{
    return getuid() == 0 && geteuid() == 0;
}

std::string record_id(const std::string& machine)
{
    return machine + (getuid() == 0 || geteuid() == 0 ? ":defaults/default" : ":defaults/user_default");
}

// Goes by the effective user. A user without a password entry, or with an empty name in it, counts
// as "root", so the result is never empty.
std::string login_name()
{
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr && entry->pw_name != nullptr && *entry->pw_name != '\0' ? entry->pw_name : "root";
}

}  // namespace

vorn_vars::vorn_vars(const char* id) : pconfig(id) {}

vorn_vars::~vorn_vars() = default;

// Looks for the host in the process-wide list first and builds an object only when no entry is the
// same host, so different spellings that same_host() accepts share one object.
vorn_vars* vorn_vars::get_vorn_vars(const char* machine)
{
    const std::string host = machine != nullptr ? machine : get_local_host_name();
    for (vorn_vars* known = all_machines; known != nullptr; known = known->next_) {
        if (same_host(known->host_, host) != 0) {
            the_pcid_mgr();
            known->add_use();
            return known;
        }
    }
    // The host is entered before the constructor runs, because loading the record may already need
    // commands on that machine, and these ask is_being_built(). Builds can nest, an inner one
    // ending before the outer goes on, so pop_back() removes the right entry.
    being_built.push_back(host);
    auto* made = new vorn_vars(record_id(host).c_str());
    // The result is not looked at: an object whose init() failed is listed as well, and later
    // calls hand it out without running init() again.
    made->init(host.c_str());
    being_built.pop_back();
    made->next_ = all_machines;
    all_machines = made;
    // The use the object was made with stays with the list and this one goes to the caller. A
    // caller's free_pconfig() therefore never takes the last use.
    made->add_use();
    return made;
}

int vorn_vars::is_being_built(const char* machine)
{
    const std::string host = machine != nullptr ? machine : get_local_host_name();
    for (const std::string& h : being_built)
        if (same_host(h, host) != 0)
            return 1;
    return 0;
}

int vorn_vars::init(const char* machine)
{
    init_base_config();
    // The host must be known before init_dirs(), which reads that machine's base configuration and
    // names the root record with it.
    host_ = machine != nullptr ? machine : get_local_host_name();
    // On failure the steps below are left out: the configuration file path stays empty and the
    // bin-sleep number 0.
    if (init_dirs() != 0)
        return 1;
    // Asked only after init_dirs(), so a PINGCMD from any of the merged sources wins over this
    // one.
    if (get_value("PINGCMD") == nullptr)
        set_value("PINGCMD", "ping -c 1");
    const char* brsleep = get_value("BRSLEEP");
    brsleep_ = brsleep != nullptr ? atoi(brsleep) : 0;
    if (const char* raw = get_value("VORNMENU_RAW_LIST"))
        raw_list_file_ = raw;
    const char* home = get_vornhome();
    // With VORNHOME "/usr/lib/vorn" and login name "operator" this is
    // "/usr/lib/vorn/config/cfg.operator".
    cfg_file_ = std::string(home != nullptr ? home : "") + "/config/cfg." + login_name();
    return 0;
}

// Fills the table from the strongest source to the weakest, on top of what the constructor loaded
// from the record's file. The order of the blocks is therefore the precedence of the values, and
// host_ must be set before the call.
int vorn_vars::init_dirs()
{
    if (dirs_read_ != 0)
        return 0;
    get_vars base;
    base.set_machine(host_);
    base.set_file("/etc/default/vorn.cfg");
    base.set_basecfg();
    vtrace(TRACE_CONFIG, "ev::init_dirs: calling get_variables");
    if (base.get_variables() < 0) {
        vtrace(TRACE_ALWAYS, "ev::init_dirs: failed to get VORN_CFG");
        return 1;
    }
    vtrace(TRACE_CONFIG, "ev::init_dirs: back");
    // Set only once the base configuration has been read, so a call after a failure tries again
    // while a call after success does nothing.
    dirs_read_ = 1;
    for (int i = 0; i < base.get_count(); ++i) {
        const char *name, *value;
        base.get_entry(i, &name, &value);
        if (value != nullptr)
            variables().set_variable(name, value, get_vars::MODE_DEFAULT);
    }
    // The root record comes before the built-ins, or it could never lend
    // a directory the built-ins name.
    if (!is_root()) {
        pconfig* root = pconfig::get_pconfig((host_ + ":defaults/default").c_str());
        // Without MERGE_REPLACE the root record fills only keys that have no value yet, so the
        // user's record and the base configuration stay ahead of it.
        merge(*root, get_vars::MODE_DEFAULT);
        pconfig::free_pconfig(root);
    }
    for (const built_in_default& d : BUILT_IN_DEFAULTS) {
        if (get_value(d.key) != nullptr)
            continue;
        // The base is looked up in the table and not in the built-ins, so a configured directory
        // carries through. With VORNDIR "/opt/vorn", VORNBIN becomes "/opt/vorn/bin" and then
        // VORNBINLINK "/opt/vorn/bin/links". An entry moved above its base would lose that prefix.
        const char* base_value = d.base != nullptr ? get_value(d.base) : nullptr;
        const std::string value = std::string(base_value != nullptr ? base_value : "") + d.text;
        variables().set_variable(d.key, value.c_str(), get_vars::MODE_DEFAULT);
    }
    // Comes last so that each source could supply the two directories. The built-ins have no entry
    // for them, so nullptr is passed when no source sets them.
    the_pcid_mgr().set_dirs(host_.c_str(), get_value("VORN_SYS_PCONF"), get_value("VORN_USER_PCONF"));
    return 0;
}

const char* vorn_vars::get_pingcmd() const
{
    const char* value = get_value("PINGCMD");
    return value != nullptr ? value : "";
}

const char* vorn_vars::get_pingend() const
{
    const char* value = get_value("PINGEND");
    return value != nullptr ? value : "";
}

const char* vorn_vars::get_cfg_opsys() const
{
    const char* value = get_value("VORNCFG_OPSYS");
    return value != nullptr && *value != '\0' ? value : "OpenServer 5";
}

// True words are tried first, then "0" and the false words in any case: "off" gives SWITCH_OFF,
// "external" gives SWITCH_OTHER.
int vorn_vars::switch_word(const char* value)
{
    if (value == nullptr)
        return SWITCH_OFF;
    if (get_vars::is_true(value) != 0)
        return SWITCH_ON;
    if (strcmp(value, "0") == 0)
        return SWITCH_OFF;
    for (const char* word : FALSE_WORDS)
        if (strcasecmp(value, word) == 0)
            return SWITCH_OFF;
    return SWITCH_OTHER;
}

int vorn_vars::has_obdr_support() const
{
    return switch_word(get_value("OBDR_SUPPORT"));
}

int vorn_vars::has_floppy_support() const
{
    return switch_word(get_value("FLOPPY_SUPPORT"));
}

int vorn_vars::has_cdr_support() const
{
    return switch_word(get_value("CDR_SUPPORT"));
}

int vorn_vars::has_rescue_support() const
{
    // Comparing with 0 makes SWITCH_OTHER count as on, and the answer is reduced to 1 or 0.
    return has_floppy_support() != 0 || has_cdr_support() != 0 || has_obdr_support() != 0 ? 1 : 0;
}

int vorn_vars::has_bootable_support() const
{
    return has_cdr_support() != 0 || has_obdr_support() != 0 ? 1 : 0;
}

int vorn_vars::get_preserve_atime() const
{
    return get_vars::is_true(get_value("PRESERVE_ATIME"));
}

int vorn_vars::get_local_dom_only() const
{
    return get_vars::is_true(get_value("LOCAL_DOM_ONLY"));
}

// No value means the file could not be opened; an empty list means it was read but named no
// device.
std::optional<std::vector<std::string>> vorn_vars::get_raw_list() const
{
    FILE* list = fopen(raw_list_file_ ? raw_list_file_->c_str() : "/etc/vorn.raw", "r");
    if (list == nullptr)
        return std::nullopt;
    std::vector<std::string> devices;
    char line[1024];
    while (fgets(line, sizeof line, list) != nullptr) {
        const char* const delimiters = " \t\r\n";
        const size_t start = strspn(line, delimiters);
        const size_t length = strcspn(line + start, delimiters);
        // Only the first token counts: "  /dev/tape0 spare" gives "/dev/tape0". A blank line has
        // length 0, and "# note" is dropped for its '#'.
        if (length > 0 && line[start] != '#')
            devices.emplace_back(line + start, length);
    }
    fclose(list);
    return devices;
}

std::string vorn_vars::make_rcmd(const char* machine, const std::string& command) const
{
    const char* configured = get_value("VORN_RCMD");
    const std::string format = configured != nullptr ? configured : "rcmd %s";
    // No placeholder is filled here, so the built-in format with command "ls" gives "rcmd %s ls".
    if (machine == nullptr)
        return format + " " + command;
    std::string line;
    int filled = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            // The first "%s" takes the machine and each later one "none": "rsh %s -l %s" ends in
            // "-l none". The inserted text is not scanned again, so a '%' in it stays as it is.
            line += filled++ == 0 ? shell_quote(machine) : "none";
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            line += '%';
            ++i;
        } else {
            // A '%' before another character, or at the end of the format, is copied like ordinary
            // text.
            line += format[i];
        }
    }
    // The command is appended as given, so quoting within it is up to the caller.
    return line + " " + command;
}
