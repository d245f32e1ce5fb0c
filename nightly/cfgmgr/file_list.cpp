// The names an export archives, and the files the backup domains name.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "base/base.h"
#include "base/strutil.h"
#include "cfgmgr/cfgmgr.h"
#include "cfgmgr/texts.h"
#include "config/vorn_vars.h"
#include "machupd/machupd.h"
#include "records/vdomain.h"

using namespace cfgmgr_text;

// Collects the names an export archives, in order of first appearance and without duplicates or
// empty names. record_directories yields the record directories, and add_domain_files goes through
// the stored domain records, gathers each one's file names with add_files_of_domain and passes on
// those that exist. add_files_of_domain gets its values through a callback, so an import can run
// the same key table over staged record files that are not loaded as domains.
void config_file_list::add(const std::string& name)
{
    if (name.empty() || std::find(names_.begin(), names_.end(), name) != names_.end())
        return;
    names_.push_back(name);
}

void config_file_list::add_words(const char* text)
{
    for (const std::string& word : blank_separated_words(text))
        add(word);
}

std::vector<std::string> record_directories()
{
    vorn_vars* vars = vorn_vars::get_vorn_vars(nullptr);
    const char* system_dir = vars != nullptr ? vars->get_value("VORN_SYS_PCONF") : nullptr;
    const char* user_dir = vars != nullptr ? vars->get_value("VORN_USER_PCONF") : nullptr;
    // An unset or empty value falls back to RECORD_DIR, so the result holds one or two
    // directories, the system one first.
    std::vector<std::string> dirs{system_dir != nullptr && *system_dir != '\0' ? system_dir : RECORD_DIR};
    struct stat st;
    // The comparison is by text, not by inode: with "/a" as the system directory, "/a/" would be
    // added as a second entry.
    if (user_dir != nullptr && stat(user_dir, &st) == 0 && S_ISDIR(st.st_mode) && dirs[0] != user_dir)
        dirs.push_back(user_dir);
    // Comes after the last use of system_dir and user_dir, which were obtained from vars; dirs
    // holds its own copies.
    pconfig::free_pconfig(vars);
    return dirs;
}

namespace {

// A domain's values that name files: word lists, or one name each.
struct domain_key {
    const char* key;
    bool words;
};

const domain_key DOMAIN_FILES[] = {
    {vdomain::KEY_INCL_F, true},       {vdomain::KEY_EXCL_F, true},   {vdomain::KEY_DOMAIN_SCRIPT, false},
    {vdomain::KEY_VIRTUAL_LIST, true}, {vdomain::KEY_RAW_LIST, true}, {vdomain::KEY_RAW_SCRIPT, false},
    {vdomain::KEY_BENOCHECK, true},
};

// Adds what a domain names to list; a name that does not exist is left
// out (the archiver would fail the whole export for it) and named once.
void add_existing(config_file_list& list, const config_file_list& named, std::set<std::string>& missing)
{
    for (const std::string& name : named.names()) {
        struct stat st;
        // lstat looks at the name itself, so a symbolic link counts as existing even when its
        // target is gone.
        if (lstat(name.c_str(), &st) == 0) {
            list.add(name);
        } else if (missing.insert(name).second) {
            fprintf(stderr, NOT_THERE, name.c_str());
        }
    }
}

}  // namespace

void add_files_of_domain(config_file_list& list, const std::function<const char*(const char* key)>& value_of)
{
    for (const domain_key& file : DOMAIN_FILES) {
        const char* value = value_of(file.key);
        if (value == nullptr || *value == '\0')
            continue;
        if (file.words) {
            vtrace(TRACE_ALWAYS, TRACE_FILES, value);
            list.add_words(value);
        } else {
            // Added whole, so a blank in the value stays part of the one name, where a word list
            // would be split there.
            list.add(value);
        }
    }
}

void add_domain_files(config_file_list& list)
{
    fputs(SCANNING_DOMAINS, stderr);
    // Shared by all domains, so a missing file named by two of them is reported once.
    std::set<std::string> missing;
    for (const listed_record& listed : stored_records(vdomain::GROUP)) {
        const std::string& id = listed.id;
        fprintf(stderr, SCANNING, id.c_str());
        vdomain* domain = vdomain::get_vdomain(id.c_str());
        if (domain == nullptr || domain->is_persistent() == 0) {
            fprintf(stderr, DOMAIN_NOT_INSTANTIATED, id.c_str());
            if (domain != nullptr)
                pconfig::free_pconfig(domain);
            // One unusable record does not stop the export; the scan goes on with the next domain.
            continue;
        }
        config_file_list named;
        add_files_of_domain(named, [domain](const char* key) { return domain->get_value(key); });
        add_existing(list, named, missing);
        // Freed after its values were copied into named, since the callback above reads from
        // domain.
        pconfig::free_pconfig(domain);
    }
    fputs(DONE_SCANNING, stderr);
}
