// A backup domain (record group "vdomain"): what a backup covers. A root
// directory, the names to include and exclude (given in the record and in
// list files), the lists of virtual files and raw devices, and the scripts
// and switches the backup operation hands to the archiver.
//
// Domains are shared records: get_vdomain() hands out the registry's one
// object of an id with one more use; give it back with
// pconfig::free_pconfig().
#pragma once

#include <memory>

#include "config/pconfig.h"
#include "names/namelist.h"

class vdomain : public pconfig {
public:
    static constexpr const char* GROUP = "vdomain";

    // Keys of the record.
    static constexpr const char* KEY_ROOTDIR = "VDOM_ROOTDIR";
    static constexpr const char* KEY_INCLUDE = "VDOM_INCLUDE";
    static constexpr const char* KEY_INCL_F = "VDOM_INCL_F";
    static constexpr const char* KEY_EXCLUDE = "VDOM_EXCLUDE";
    static constexpr const char* KEY_EXCL_F = "VDOM_EXCL_F";
    static constexpr const char* KEY_VIRTUAL_LIST = "VDOM_VIRTUAL_LIST";
    static constexpr const char* KEY_RAW_LIST = "VDOM_RAW_LIST";
    static constexpr const char* KEY_READLOCK = "VDOM_READLOCK";
    static constexpr const char* KEY_DOMAIN_SCRIPT = "VDOM_DOMAIN_SCRIPT";
    static constexpr const char* KEY_RAW_SCRIPT = "VDOM_RAW_SCRIPT";
    static constexpr const char* KEY_BENOCHECK = "VDOM_BENOCHECK";

    // The loaded domain of id (one more use), else a new object for it;
    // nullptr or "" makes a new unnamed domain. The id is taken as given
    // (callers pass full ids).
    static vdomain* get_vdomain(const char* id);

    // Loads the record of id, or makes a new unnamed one (id nullptr). The
    // machine variables of the domain's machine are merged in as default
    // values; a new domain takes its root, include, list files and read-lock
    // policy as values of its own: from the machine's variables when they
    // set them, else "/", "/", "/etc/vorn.virtual", "/etc/vorn.raw" and
    // "UNENFORCED" (VDOM_EXCL_F has no default).
    explicit vdomain(const char* id = nullptr);
    ~vdomain() override;

    // Takes the root, include, list files and read-lock policy as values of
    // its own, as a new domain does: from the machine's variables when they
    // set them, else the defaults above. For a record made under an id that
    // is not stored yet.
    void take_own_defaults();

    // The names to back up: a unixlist rooted at VDOM_ROOTDIR ("/" when
    // unset) of the words of VDOM_INCLUDE and the lines of the files named
    // in VDOM_INCL_F (read on this machine; a file that cannot be read adds
    // nothing). Built on the first call and kept; owned by the domain.
    unixlist* get_include_list();
    // The same for VDOM_EXCLUDE and VDOM_EXCL_F.
    unixlist* get_exclude_list();

private:
    std::unique_ptr<unixlist> build_list(const char* words_key, const char* files_key);

    std::unique_ptr<unixlist> include_list_;
    std::unique_ptr<unixlist> exclude_list_;
};

// Adds a copy of each white-space separated word of text to list; nothing
// for nullptr or an empty text. Words longer than VDOMAIN_WORD_MAX characters
// are cut there.
constexpr size_t VDOMAIN_WORD_MAX = 5023;
void add_words_to_list(stringlist& list, const char* text);
