/*
 * Creates domain records and works out the names a backup covers. get_vdomain() hands out a loaded
 * record or a new object, whose constructor merges the machine's variables in as defaults. The
 * include and exclude lists are built on demand by one helper, from words in the record and names
 * in list files.
 */
#include "records/vdomain.h"

#include <string>

#include "base/base.h"
#include "base/strutil.h"
#include "config/record_lookup.h"
#include "config/vorn_vars.h"
#include "names/stringlist.h"

namespace {

struct own_default {
    const char* key;
    const char* value;  // nullptr: none
};

// In this order a new domain makes these values its own.
const own_default OWN_DEFAULTS[] = {
    {vdomain::KEY_ROOTDIR, "/"},
    {vdomain::KEY_INCLUDE, "/"},
    {vdomain::KEY_VIRTUAL_LIST, "/etc/vorn.virtual"},
    {vdomain::KEY_RAW_LIST, "/etc/vorn.raw"},
    {vdomain::KEY_EXCL_F, nullptr},
    {vdomain::KEY_READLOCK, "UNENFORCED"},
};

}  // namespace

vdomain* vdomain::get_vdomain(const char* id)
{
    vtrace(TRACE_CONFIG, "vdomain::get_vdomain: searching for '%s'", id != nullptr ? id : "(unset)");
    if (vdomain* loaded = find_loaded_record<vdomain>(id, "vdomain::get_vdomain")) {
        vtrace(TRACE_CONFIG, "vdomain::get_vdomain: found loaded '%s'", loaded->get_id());
        return loaded;
    }
    vtrace(TRACE_CONFIG, "vdomain::get_vdomain: not loaded, making a new object");
    // An empty id becomes nullptr, so that the constructor treats the domain as unnamed and gives
    // it the defaults.
    return new vdomain(id != nullptr && *id != '\0' ? id : nullptr);
}

vdomain::vdomain(const char* id) : pconfig(id, GROUP)
{
    if (vorn_vars* machine = vorn_vars::get_vorn_vars(get_machine())) {
        merge(*machine, get_vars::MODE_DEFAULT);
        pconfig::free_pconfig(machine);
    }
    if (id == nullptr)
        take_own_defaults();
}

void vdomain::take_own_defaults()
{
    // VDOM_EXCL_F has a null default: it becomes the domain's own value when the machine sets it
    // and otherwise stays unset.
    for (const own_default& d : OWN_DEFAULTS) {
        const char* current = get_value(d.key);
        if (current != nullptr) {
            // Copied first, because the pointer comes from the very record that set_value() is
            // about to change.
            const std::string value = current;
            set_value(d.key, value.c_str());
        } else if (d.value != nullptr) {
            set_value(d.key, d.value);
        }
    }
}

vdomain::~vdomain() = default;

std::unique_ptr<unixlist> vdomain::build_list(const char* words_key, const char* files_key)
{
    const char* root = get_value(KEY_ROOTDIR);
    auto list = std::make_unique<unixlist>(root != nullptr ? root : "/");
    add_words_to_list(*list, get_value(words_key));
    const char* files = get_value(files_key);
    if (files != nullptr && *files != '\0') {
        filelist names;
        names.read_files(files);
        // The first null name ends the list.
        for (int i = 0; const char* name = names.get(i); ++i)
            list->add(name);
    }
    return list;
}

unixlist* vdomain::get_include_list()
{
    // A list already built is returned as it is, so later changes to the record's keys do not
    // reach it.
    if (!include_list_)
        include_list_ = build_list(KEY_INCLUDE, KEY_INCL_F);
    return include_list_.get();
}

unixlist* vdomain::get_exclude_list()
{
    if (!exclude_list_)
        exclude_list_ = build_list(KEY_EXCLUDE, KEY_EXCL_F);
    return exclude_list_.get();
}

void add_words_to_list(stringlist& list, const char* text)
{
    for (std::string& word : blank_separated_words(text)) {
        // Cuts the loop's own copy of the word; text itself is not changed.
        if (word.size() > VDOMAIN_WORD_MAX)
            word.resize(VDOMAIN_WORD_MAX);
        list.add(word.c_str());
    }
}
