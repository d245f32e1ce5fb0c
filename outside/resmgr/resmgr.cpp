/*
 * Answers the resource manager's command lines from a directory that holds one small key file per
 * resource. resmgr_main picks a handler by the first word; the handlers print their replies or
 * listing lines to out and their messages to err, and return the exit status. The asking commands
 * read the store without a lock. do_update checks its whole command line first, then takes an
 * exclusive lock and loads, changes and writes the description under it. Names from a command line
 * become file paths through path_of alone, which encodes them.
 */
#include "resmgr.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <ostream>

#include "kvfile.h"

namespace vorn_outside {
namespace {

// Accepted as the type of -update and -unique and, beside "archive", as the filter of the two list
// commands.
const char* const TYPE_WORDS[] = {"changer", "tape", "cdrom", "other", "dvd"};

bool is_type_word(const std::string& word) {
    return std::find(std::begin(TYPE_WORDS), std::end(TYPE_WORDS), word) != std::end(TYPE_WORDS);
}

// One-value settings of -update and the reply key each one fills.
struct setting {
    const char* option;
    const char* key;
    // Makes do_update refuse a value that is_decimal rejects. The text is stored as it was given,
    // not as a converted number.
    bool numeric;
};
// Options that do not map one word to one key (-delete, -rename, -assoc and the templates) are
// handled apart in do_update.
const setting SETTINGS[] = {
    {"-eblk", "VM_EBLK", true},
    {"-volsz", "VM_VOLSZ", true},
    {"-dbl", "VM_DBUF", true},
    {"-compr", "VM_COMP", true},
    {"-iface", "VM_IFACE", true},
    {"-ap", "VM_APPENDABLE", true},
    {"-ldly", "VM_LDLY", true},
    {"-ro", "VM_RDONLY", true},
    {"-dd", "VM_DEFER_DP", true},
    {"-nw", "VM_NOWAIT", true},
    {"-dnode", "VM_DNODE", false},
    {"-cnode", "VM_CNODE", false},
    {"-desc", "VM_RDESC", false},
    {"-barcode", "VM_BARCODE", true},
    {"-load", "VM_POSTLOAD", true},
    {"-unload", "VM_PREUNLOAD", true},
    {"-tblk", "VM_TBLK", true},
    {"-part", "VM_PART", true},
    {"-seek", "VM_SEEK", true},
    {"-locth", "VM_LOCTH", true},
    {"-tapealert", "VM_TAPEALERT", true},
    {"-nrnode", "VM_NRNODE", false},
    {"-mnode", "VM_MNODE", false},
    {"-burnproof", "VM_BURNPROOF", true},
    {"-speed", "VM_SPEED", true},
    {"-wd", "VM_WD", true},
    {"-ne", "VM_NE", true},
    {"-use_hdbuf", "VM_USE_HDBUF", true},
    {"-hdbuf_fname", "VM_HDBUF_FNAME", false},
    {"-cdwbuf", "VM_CDWBUF", true},
    {"-rewind", "VM_REWIND", false},
    {"-reten", "VM_RETEN", false},
    {"-settle", "VM_SETTLE", true},
    {"-xport", "VM_XPORT", true},
};

// The result points into the static table, so it stays valid; nullptr makes do_update refuse the
// option as unknown.
const setting* find_setting(const std::string& option) {
    for (const auto& s : SETTINGS)
        if (option == s.option) return &s;
    return nullptr;
}

// Template settings: -wcmd/-rcmd/-fcmd slot template, slots 0 to 14.
const char* template_key_prefix(const std::string& option) {
    // do_update appends the slot number to the prefix, so "-rcmd 3 T" sets VM_READ_CMD3 to T.
    if (option == "-wcmd") return "VM_WRITE_CMD";
    if (option == "-rcmd") return "VM_READ_CMD";
    if (option == "-fcmd") return "VM_FORMAT_CMD";
    return nullptr;
}
constexpr int SLOT_COUNT = 15;

// Readers take a reply value up to its first double quote and line by line,
// so such values could never be read back whole: they are refused.
bool storable(const std::string& value) {
    // NUL needs its own test: the character list given to find_first_of ends at its first NUL and
    // so cannot contain one.
    return value.find_first_of("\"\n\r") == std::string::npos &&
           value.find('\0') == std::string::npos;
}

// Listing lines are split at their first blank, so names hold none.
bool valid_name(const std::string& name) {
    if (name.empty()) return false;
    // Bytes from 0x80 up must compare as large values, so that UTF-8 names pass; as negative chars
    // they would fall under the blank and be refused.
    for (unsigned char c : name)
        if (c <= ' ' || c == 0x7f || c == '"') return false;
    return true;
}

std::string path_of(const std::string& name) {
    return std::string(RESOURCE_DIR) + "/" + encode_file_name(name);
}

// Callers take false to mean that the resource is not registered, whatever kept its file from
// opening.
bool load(const std::string& name, kv_file& out) {
    return read_kv_file(path_of(name), out);
}

// Every stored resource, by name.
std::map<std::string, kv_file> load_all() {
    // The map's ordering is what sorts the listings by name.
    std::map<std::string, kv_file> all;
    DIR* dir = opendir(RESOURCE_DIR);
    // A store that does not exist yet counts as empty: the listings print nothing and still exit
    // with 0.
    if (!dir) return all;
    while (dirent* e = readdir(dir)) {
        // Skips "." and ".." without hiding a resource, as encode_file_name never leaves a leading
        // '.' in a file name.
        if (e->d_name[0] == '.') continue;
        kv_file f;
        if (!read_kv_file(std::string(RESOURCE_DIR) + "/" + e->d_name, f)) continue;
        // The stored name wins; the decoded file name serves only a file without VM_RNAME.
        std::string name = f.get_or("VM_RNAME", decode_file_name(e->d_name));
        // When two files give the same name, emplace keeps the one readdir returned first.
        all.emplace(name, std::move(f));
    }
    closedir(dir);
    return all;
}

// The value is printed without escaping, so it relies on storable having kept quotes and line
// breaks out of what -update stores.
void reply(std::ostream& out, const std::string& name, const std::string& value) {
    out << name << "=\"" << value << "\"\n";
}

int do_terse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "vorn.resmgr: usage: vorn.resmgr -terse name\n";
        return RESMGR_USAGE;
    }
    kv_file f;
    // Tested before the first reply, so a bad or unregistered name prints nothing at all.
    if (!valid_name(args[1]) || !load(args[1], f)) return RESMGR_UNKNOWN;
    reply(out, "VM_VERSION", "1");
    reply(out, "VM_RETCODE", "0");
    for (const auto& e : f.entries) reply(out, e.first, e.second);
    if (f.get_or("VM_RTYPE", "") == "changer") {
        // The drives associated with this changer, by drive element number.
        for (const auto& [drive, desc] : load_all()) {
            std::string chg = desc.get_or("VM_CHGRESC", "");
            std::string dte = desc.get_or("VM_CHGDTE", "");
            // VM_CHGRESC may carry a machine, so only its device part is compared with the name
            // asked for. The size test leaves at least one character after the first two: a
            // VM_CHGDTE of "DT3" gives VM_DT3RESOURCE.
            if (chg.empty() || dte.size() < 3 || device_name_of(chg) != args[1]) continue;
            reply(out, "VM_DT" + dte.substr(2) + "RESOURCE", drive);
        }
    }
    return RESMGR_OK;
}

int do_list(const std::vector<std::string>& args, bool with_desc, std::ostream& out,
            std::ostream& err) {
    std::string filter = args.size() > 1 ? args[1] : "";
    if (args.size() > 2 || (!filter.empty() && filter != "archive" && !is_type_word(filter))) {
        err << "vorn.resmgr: usage: vorn.resmgr -list[desc] "
               "[archive|changer|tape|cdrom|other|dvd]\n";
        return RESMGR_USAGE;
    }
    for (const auto& [name, desc] : load_all()) {
        std::string type = desc.get_or("VM_RTYPE", "");
        // "archive" drops the changers, a type word drops every other type, and an empty filter
        // drops nothing. A resource without VM_RTYPE is therefore listed by "archive" but by no
        // type word.
        if (filter == "archive" ? type == "changer" : !filter.empty() && type != filter) continue;
        out << name << " " << type << "\n";
        // Printed even when empty, which keeps the output at two lines per resource.
        if (with_desc) out << desc.get_or("VM_RDESC", "") << "\n";
    }
    return RESMGR_OK;
}

int do_unique(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 3 || !is_type_word(args[1]) || !is_decimal(args[2]) || args[2][0] == '-') {
        err << "vorn.resmgr: usage: vorn.resmgr -unique type n\n";
        return RESMGR_USAGE;
    }
    auto all = load_all();
    // With tape0 and tape1 stored, "-unique tape 0" passes over both and answers tape2. The name
    // is not reserved: asking again before an -update stores it gives the same answer.
    for (long k = std::stol(args[2]);; ++k) {
        std::string name = args[1] + std::to_string(k);
        if (!all.count(name)) {
            reply(out, "VM_NEWNAME", name);
            return RESMGR_OK;
        }
    }
}

// Holds the store's lock for the life of one -update.
struct store_lock {
    int fd = -1;
    bool take() {
        // The store and the system directory above it, on a machine not yet
        // set up.
        std::string dir = RESOURCE_DIR;
        // Creates the parents from the top down, starting at 1 to pass over the root slash.
        // Failures are ignored here because existing parents fail too; a missing parent shows up
        // in the mkdir of the store itself.
        for (size_t slash = 1; (slash = dir.find('/', slash)) != std::string::npos; ++slash)
            mkdir(dir.substr(0, slash).c_str(), 0755);
        if (mkdir(RESOURCE_DIR, 0755) != 0 && errno != EEXIST) return false;
        // Locking the directory itself needs no lock file, which load_all would otherwise have to
        // tell from a resource.
        fd = open(RESOURCE_DIR, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Waits while another -update holds the lock, so updates run one after the other.
        return fd >= 0 && flock(fd, LOCK_EX) == 0;
    }
    ~store_lock() {
        // Closing the descriptor also releases the lock, on whichever path do_update returns.
        if (fd >= 0) close(fd);
    }
};

int do_update(const std::vector<std::string>& args, std::ostream& err) {
    auto usage = [&](const std::string& why) {
        err << "vorn.resmgr: " << why << "\n";
        return RESMGR_USAGE;
    };
    if (args.size() < 3) return usage("usage: vorn.resmgr -update type name settings...");
    const std::string& type = args[1];
    std::string name = args[2];
    if (!is_type_word(type)) return usage("unknown resource type '" + type + "'");
    if (!valid_name(name)) return usage("bad resource name '" + name + "'");

    // Read the whole command line before touching the store: a bad setting
    // changes nothing.
    std::vector<std::pair<std::string, std::string>> changes;  // key, value ("" clears)
    std::string new_name;
    bool remove = false;
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string& opt = args[i];
        // Callers pass ++i, so the word after an option is consumed as its value even when it
        // looks like an option: "-desc -delete" stores "-delete" as the description.
        auto value_at = [&](size_t k, std::string& v) {
            if (k >= args.size()) return false;
            v = args[k];
            return true;
        };
        std::string v, slot;
        if (opt == "-delete") {
            // Parsing goes on, so a bad setting after -delete still refuses the whole command;
            // valid settings beside it have no effect.
            remove = true;
        } else if (opt == "-rename") {
            if (!value_at(++i, new_name) || !valid_name(new_name))
                return usage("-rename needs a valid new name");
        } else if (opt == "-assoc") {
            if (!value_at(++i, v)) return usage("-assoc needs NONE or changer and drive element");
            if (v == "NONE") {
                // Empty values make the loop at the end erase both keys, and the drive then no
                // longer appears in the -terse reply of its changer.
                changes.emplace_back("VM_CHGRESC", "");
                changes.emplace_back("VM_CHGDTE", "");
            } else {
                std::string dte;
                if (!value_at(++i, dte) || dte.empty() || !storable(v) || !storable(dte))
                    return usage("-assoc needs a changer and a drive element");
                changes.emplace_back("VM_CHGRESC", v);
                changes.emplace_back("VM_CHGDTE", dte);
            }
        } else if (const char* prefix = template_key_prefix(opt)) {
            if (!value_at(++i, slot) || !value_at(++i, v))
                return usage(opt + " needs a slot and a template");
            if (!is_decimal(slot) || std::stol(slot) < 0 || std::stol(slot) >= SLOT_COUNT)
                return usage(opt + ": slot '" + slot + "' is not 0 to 14");
            if (!storable(v)) return usage(opt + ": template holds a double quote or a line break");
            // Converting the slot and back drops leading zeros, so "07" and "7" name the same key.
            changes.emplace_back(prefix + std::to_string(std::stol(slot)), v);
        } else if (const setting* s = find_setting(opt)) {
            if (!value_at(++i, v)) return usage(opt + " needs a value");
            if (s->numeric && !is_decimal(v)) return usage(opt + ": '" + v + "' is not a number");
            if (!storable(v)) return usage(opt + ": value holds a double quote or a line break");
            // NONE turns into the empty value that erases the key; an empty word does the same for
            // the other non-numeric settings.
            if (opt == "-hdbuf_fname" && v == "NONE") v.clear();
            changes.emplace_back(s->key, v);
        } else {
            return usage("unknown option '" + opt + "'");
        }
    }

    store_lock lock;
    if (!lock.take()) {
        err << "vorn.resmgr: cannot use " << RESOURCE_DIR << ": " << strerror(errno) << "\n";
        return RESMGR_STORE;
    }
    kv_file desc;
    // An unknown name is no error for a plain update, which creates the resource from an empty
    // description; only -delete and a real rename insist on a known one.
    bool known = load(name, desc);
    if (remove) {
        if (!known) return RESMGR_UNKNOWN;
        if (unlink(path_of(name).c_str()) != 0) {
            err << "vorn.resmgr: cannot delete '" << name << "': " << strerror(errno) << "\n";
            return RESMGR_STORE;
        }
        return RESMGR_OK;
    }
    // A rename to the current name counts as no rename; otherwise the test below would find the
    // resource itself and report the name as taken.
    if (!new_name.empty() && new_name != name) {
        if (!known) return RESMGR_UNKNOWN;
        kv_file other;
        if (load(new_name, other)) {
            err << "vorn.resmgr: resource '" << new_name << "' exists already\n";
            return RESMGR_TAKEN;
        }
    }
    std::string final_name = new_name.empty() ? name : new_name;
    desc.set("VM_RNAME", final_name);
    // Set on each update, so naming another type word changes the type of an existing resource.
    desc.set("VM_RTYPE", type);
    // Applied in command-line order, so the last of several settings of one key wins: "-ro 1 -ro
    // 0" leaves VM_RDONLY at 0.
    for (const auto& [key, value] : changes) {
        if (value.empty())
            desc.erase(key);
        else
            desc.set(key, value);
    }
    // Written under the new name first: the old file goes only once the
    // description is safe.
    if (!write_kv_file(path_of(final_name), desc)) {
        err << "vorn.resmgr: cannot write '" << final_name << "': " << strerror(errno) << "\n";
        return RESMGR_STORE;
    }
    if (final_name != name) unlink(path_of(name).c_str());
    return RESMGR_OK;
}

}  // namespace

int resmgr_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // An empty command line gives an empty word, which matches no command and ends in the usage
    // message.
    const std::string cmd = args.empty() ? "" : args[0];
    if (cmd == "-terse") return do_terse(args, out, err);
    if (cmd == "-list") return do_list(args, false, out, err);
    if (cmd == "-listdesc") return do_list(args, true, out, err);
    if (cmd == "-unique") return do_unique(args, out, err);
    if (cmd == "-update") return do_update(args, err);
    err << "usage: vorn.resmgr -terse name | -list[desc] [filter] | -unique type n |"
           " -update type name settings...\n";
    return RESMGR_USAGE;
}

}  // namespace vorn_outside
